// A resource file written as text: a TOML document with one [[resource]]
// table per resource, each giving its type, ID, name and one kind of data.
// Reading one checks everything that can be checked without opening an
// image, and gives every resource's bytes but those of images, which take
// the add road when the file is built (and are found missing there, as
// add finds them, rather than each looked for once more beforehand).
#pragma once

#include <support/SupportDefs.h>

#include <map>
#include <string>
#include <vector>

// The application's own resources, which a definition names by shorthands
// (app_signature, app_flags, app_version): their types, ID and names, and
// the version's layout, five 32-bit numbers and two NUL-padded texts.
namespace app_resource {
inline constexpr type_code kSignatureType = 'MIMS';
inline constexpr type_code kFlagsType = 'APPF';
inline constexpr type_code kVersionType = 'APPV';
inline constexpr int32 kId = 1;
inline constexpr const char* kSignatureName = "BEOS:APP_SIG";
inline constexpr const char* kFlagsName = "BEOS:APP_FLAGS";
inline constexpr const char* kVersionName = "BEOS:APP_VERSION";
inline constexpr size_t kShortInfoOffset = 20;
inline constexpr size_t kShortInfoSize = 64;
inline constexpr size_t kLongInfoOffset = kShortInfoOffset + kShortInfoSize;
inline constexpr size_t kLongInfoSize = 256;
inline constexpr size_t kVersionSize = kLongInfoOffset + kLongInfoSize;
// The version's variety, by its number.
inline constexpr const char* kVarieties[] = {"development", "alpha", "beta", "gamma",
	"golden_master", "final"};
}  // namespace app_resource

struct DefinedResource {
	type_code type = 0;
	int32 id = 0;
	bool named = false;
	std::string name;
	bool isImage = false;
	std::string data;      // the resource's bytes, but for an image
	std::string image;     // an image's path, as opened
	std::string imageText; // and as the definition gives it
	std::string imageWhere;   // where it is given
	bool picture = false;  // an image stored as an archived picture
	std::string where;     // "definition:line:column" of its table
};

class Definition {
public:
	// Files the definition may name that are not on disk (yet): path as
	// opened -> bytes. A dump checks what it writes with these.
	using Pending = std::map<std::string, std::string>;

	// False, with the reason in Error() ("file:line:column: what"), when
	// the definition cannot be read or says something that cannot be built.
	bool ReadFile(const std::string& path);
	// The same from text; paths are relative to folder. Files in pending
	// are taken from it rather than from disk.
	bool ReadText(const std::string& text, const std::string& source, const std::string& folder,
		const Pending* pending = nullptr);

	const std::vector<DefinedResource>& Resources() const { return fResources; }
	// Every file the definition names, as opened, in order, once each.
	const std::vector<std::string>& Files() const { return fFiles; }
	const std::string& Error() const { return fError; }

private:
	friend class DefinitionReader;

	std::vector<DefinedResource> fResources;
	std::vector<std::string> fFiles;
	std::string fError;
};

// The names a type may be given by in a definition (B_RAW_TYPE ...).
bool TypeForName(const std::string& name, type_code* type);
