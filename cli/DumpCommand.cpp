// dump: a resource file as a definition that builds it again. Each resource
// is written in the most readable kind that gives back exactly its bytes,
// and every kind is tried by building it before it is chosen.
#include "CommandLine.h"
#include "Commands.h"
#include "Definition.h"
#include "PictureRecorder.h"
#include "ResourceTool.h"
#include "RgbaImage.h"

#include <app/Message.h>
#include <import/ImageImport.h>
#include <interface/Bitmap.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/MemoryIO.h>
#include <support/TypeConstants.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Pending = Definition::Pending;

// Decodes one code point at a time and refuses the text at the first bad one; empty text passes.
// Names and strings taken from a resource go through here before Quoted, which copies bytes from
// 0x80 up unchanged.
bool IsUtf8(const std::string& text)
{
	size_t i = 0;
	while (i < text.size()) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		// The lead byte tells how many bytes follow it. 4 marks a byte that cannot lead: a stray
		// continuation byte (0x80 to 0xbf) or 0xf8 and above.
		size_t more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2
			: (c >> 3) == 0x1e ? 3 : 4;
		// The last byte of the sequence must lie inside the text. A two-byte lead at index 4 of a
		// 5-byte text gives 4 + 1 >= 5 and is refused. The added 1 keeps a plain ASCII byte from
		// failing this test.
		if (more == 4 || i + more >= text.size() + (more == 0 ? 1 : 0))
			return false;
		// The mask keeps the lead byte's payload bits: 0x1f for one following byte, 0x0f for two,
		// 0x07 for three.
		uint32 point = more == 0 ? c : c & (0x3f >> more);
		for (size_t k = 1; k <= more; k++) {
			unsigned char next = static_cast<unsigned char>(text[i + k]);
			if ((next >> 6) != 0x2)
				return false;
			point = point << 6 | (next & 0x3f);
		}
		// Overlong forms, surrogates and what lies past the last code point
		// are no text that TOML holds.
		static const uint32 kLeast[] = {0, 0x80, 0x800, 0x10000};
		// The bytes c0 80, for instance, decode to 0 with one following byte, which is below 0x80
		// and so overlong.
		if (point < kLeast[more] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
			return false;
		i += more + 1;
	}
	return true;
}

// A TOML basic string; the text must be UTF-8.
std::string Quoted(const std::string& text)
{
	std::string out = "\"";
	for (char c : text) {
		unsigned char u = static_cast<unsigned char>(c);
		if (c == '"')
			out += "\\\"";
		else if (c == '\\')
			out += "\\\\";
		else if (c == '\n')
			out += "\\n";
		else if (c == '\t')
			out += "\\t";
		else if (u < 0x20 || u == 0x7f) {
			char escape[8];
			snprintf(escape, sizeof escape, "\\u%04X", u);
			out += escape;
		} else
			out += c;
	}
	return out + "\"";
}

// Text that holds a string's bytes without its NUL, when they are text.
bool AsText(const void* data, size_t size, std::string* text)
{
	const char* bytes = static_cast<const char*>(data);
	// The size is tested first, since an empty block has no last byte to look at. A lone NUL
	// passes and gives empty text.
	if (size == 0 || bytes[size - 1] != '\0')
		return false;
	// A NUL before the last byte would make the text end early for a reader of C strings, so such
	// data is left to another kind.
	if (memchr(bytes, '\0', size - 1) != nullptr)
		return false;
	*text = std::string(bytes, size - 1);
	return IsUtf8(*text);
}

// Spells a 32-bit code as its four characters, high byte first: 0x4D494D53 gives MIMS. The result
// is empty when one of them is not printable ASCII or would need escaping in quotes, so callers
// can take empty to mean "write the number".
std::string CodeWord(uint32 code)
{
	std::string word;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = static_cast<char>((code >> shift) & 0xff);
		if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
			return "";
		word += c;
	}
	return word;
}

// Both forms stand for the same 32 bits: a code of four printable characters becomes a quoted
// word, another one a bare hexadecimal number such as 0x00000001.
std::string TypeText(type_code type)
{
	std::string word = CodeWord(type);
	if (!word.empty())
		return Quoted(word);
	char hex[16];
	snprintf(hex, sizeof hex, "0x%08X", type);
	return hex;
}

// Callers pass 9 digits for a float and 17 for a double, the counts that bring back the same
// binary value when read. Of a NaN only the sign is written, so one with unusual payload bits
// relies on the comparison in RunDump to send it to a later kind.
std::string RealText(double value, int digits)
{
	if (std::isnan(value))
		return std::signbit(value) ? "-nan" : "nan";
	if (std::isinf(value))
		return value < 0 ? "-inf" : "inf";
	char text[40];
	snprintf(text, sizeof text, "%.*g", digits, value);
	std::string out = text;
	// TOML reads a number with neither point nor exponent as an integer, so 1 becomes 1.0 while
	// 1e+10 stays as it is.
	if (out.find_first_of(".en") == std::string::npos)
		out += ".0";
	return out;
}

// Copies the value out because the pointer may not be aligned for T, as with a field inside a
// string's bytes. The caller must have made sure that sizeof(T) bytes are there.
template <typename T>
T Read(const void* data)
{
	T value;
	memcpy(&value, data, sizeof value);
	return value;
}

// A numeric kind: the key that a definition uses for it, the type code it stands for and the exact
// byte count one value must have.
struct NumberKind {
	const char* name;
	type_code type;
	size_t size;
};

const NumberKind kNumbers[] = {
	{"int8", B_INT8_TYPE, 1}, {"int16", B_INT16_TYPE, 2}, {"int32", B_INT32_TYPE, 4},
	{"int64", B_INT64_TYPE, 8}, {"uint8", B_UINT8_TYPE, 1}, {"uint16", B_UINT16_TYPE, 2},
	{"uint32", B_UINT32_TYPE, 4}, {"uint64", B_UINT64_TYPE, 8}, {"float", B_FLOAT_TYPE, 4},
	{"double", B_DOUBLE_TYPE, 8}, {"bool", B_BOOL_TYPE, 1},
};

// Returns null for a type that is not numeric, which callers use to pass on to the next kind. A
// match says nothing of the data's size; they compare that with the entry's size themselves.
const NumberKind* NumberOf(type_code type)
{
	for (const NumberKind& kind : kNumbers) {
		if (kind.type == type)
			return &kind;
	}
	return nullptr;
}

// One value of a number kind as TOML writes it.
std::string NumberText(const NumberKind& kind, const void* data)
{
	switch (kind.type) {
		// The 8-bit value is promoted to int here, so it comes out as a number and not as a
		// character.
		case B_INT8_TYPE: return std::to_string(Read<int8>(data));
		case B_INT16_TYPE: return std::to_string(Read<int16>(data));
		case B_INT32_TYPE: return std::to_string(Read<int32>(data));
		case B_INT64_TYPE: return std::to_string(Read<int64>(data));
		case B_UINT8_TYPE: return std::to_string(Read<uint8>(data));
		case B_UINT16_TYPE: return std::to_string(Read<uint16>(data));
		case B_UINT32_TYPE: return std::to_string(Read<uint32>(data));
		case B_UINT64_TYPE: return std::to_string(Read<uint64>(data));
		case B_FLOAT_TYPE: return RealText(Read<float>(data), 9);
		case B_DOUBLE_TYPE: return RealText(Read<double>(data), 17);
		// Bool is the one entry of kNumbers without a case above. A byte of 2 also reads as true;
		// whether that text gives the byte back is settled when RunDump compares the built data.
		default: return Read<uint8>(data) == 0 ? "false" : "true";
	}
}

// Writes count floats lying 4 bytes apart as one array; a point passes 2 and a rect 4. The data
// must hold 4 * count bytes.
std::string Floats(const void* data, size_t count)
{
	std::string text = "[";
	for (size_t i = 0; i < count; i++) {
		text += (i == 0 ? "" : ", ")
			+ RealText(Read<float>(static_cast<const char*>(data) + 4 * i), 9);
	}
	return text + "]";
}

// Takes the four bytes in the order they lie in memory, so byte order plays no part. The caller
// has checked that there are four.
std::string Color(const void* data)
{
	const uint8* c = static_cast<const uint8*>(data);
	return "[" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", "
		+ std::to_string(c[2]) + ", " + std::to_string(c[3]) + "]";
}

// Whether the message flattens to exactly these bytes: what it was read
// from holds nothing (padding, flags, another form) that it drops.
bool SameBytes(const BMessage& message, const void* data, size_t size)
{
	// A negative size is an error code. Comparing sizes first also makes sure that the buffer and
	// the comparison below cover the same range.
	ssize_t flattened = message.FlattenedSize();
	if (flattened < 0 || size_t(flattened) != size)
		return false;
	std::string bytes(size, '\0');
	return message.Flatten(bytes.data(), flattened) == B_OK
		&& memcmp(bytes.data(), data, size) == 0;
}

// Writes resources as definition text, naming the data files it needs.
class Writer {
public:
	// The map stays the caller's and must outlive the writer, which adds the data files to it as
	// the text comes to name them.
	Writer(std::string stem, Pending* files) : fStem(std::move(stem)), fFiles(files) {}

	// Stores the bytes under a new name and returns that name for the text. With stem app and
	// resource 3, the first .bin piece is app-3.bin, the next app-3-1.bin, then app-3-2.bin. The
	// resource's index in the name keeps files of different resources apart when RunDump merges
	// their maps.
	std::string DataFile(const std::string& bytes, const char* extension)
	{
		std::string name = fStem + "-" + std::to_string(fResource);
		if (fPiece > 0)
			name += "-" + std::to_string(fPiece);
		fPiece++;
		name += extension;
		(*fFiles)[name] = bytes;
		return name;
	}

	// Must come before the resource's first DataFile call: it sets the index that names are made
	// from and starts the pieces again at 0.
	void StartResource(int32 index)
	{
		fResource = index;
		fPiece = 0;
	}

	// A message as an inline table, its fields one a line.
	bool MessageText(const BMessage& message, int depth, std::string* text)
	{
		std::string what = CodeWord(message.what);
		*text = "{ what = " + (what.empty() ? std::to_string(message.what) : Quoted(what));
		// Fields sit one tab deeper than the line that closes their message. A nested message is
		// written with depth + 1, so its own fields move in by one more.
		std::string indent(size_t(depth + 1), '\t');
		std::string fields;
		char* name;
		type_code type;
		int32 count;
		// Asking for B_ANY_TYPE with a rising index walks the fields in the message's own order
		// until the index runs out. That order must be kept, since the rebuilt message is compared
		// byte by byte.
		for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
			std::string field;
			// A field that cannot be written fails the whole message, because leaving it out would
			// change the bytes.
			if (!FieldText(message, name, type, count, depth, &field))
				return false;
			fields += indent + field + ",\n";
		}
		// A message without fields is only its what code, as in { what = "PING" }.
		if (!fields.empty())
			*text += ", fields = [\n" + fields + std::string(size_t(depth), '\t') + "]";
		*text += " }";
		return true;
	}

private:
	// Picks one kind that suits all the field's items, or stores each item in a data file when
	// none does. It fails only when the name is not UTF-8 or an item cannot be fetched. Nested
	// messages go back through MessageText.
	bool FieldText(const BMessage& message, const char* name, type_code type, int32 count,
		int depth, std::string* text)
	{
		std::string fieldName = name;
		if (!IsUtf8(fieldName))
			return false;
		bool fixed = true;
		// The call is made for the fixed flag: whether the field was added as holding items of one
		// fixed size. The flag is part of the flattened form, so it has to come back the same.
		message.GetInfo(name, &type, &fixed);
		std::vector<std::pair<const void*, size_t>> items;
		for (int32 i = 0; i < count; i++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, i, &data, &size) != B_OK)
				return false;
			// Only pointers into the message are kept, so the message must stay unchanged while
			// the items are in use.
			items.emplace_back(data, size_t(size));
		}
		*text = "{ name = " + Quoted(fieldName) + ", ";
		std::vector<std::string> values;
		std::string kind;
		const NumberKind* number = NumberOf(type);
		// True when the items all have the given size and the field is a fixed-size one. An int32
		// field added as variable-size fails here and is written as files with fixed = false.
		auto sized = [&](size_t size) {
			for (auto& item : items) {
				if (item.second != size)
					return false;
			}
			return fixed;
		};
		if (type == B_STRING_TYPE && !fixed) {
			kind = "string";
			for (auto& item : items) {
				std::string value;
				if (!AsText(item.first, item.second, &value)) {
					// One item that is not clean text undoes the kind for the whole field, since
					// its values share a single key.
					kind.clear();
					break;
				}
				values.push_back(Quoted(value));
			}
		} else if (number != nullptr && sized(number->size)) {
			kind = number->name;
			for (auto& item : items)
				values.push_back(NumberText(*number, item.first));
		} else if (type == B_POINT_TYPE && sized(8)) {
			kind = "point";
			for (auto& item : items)
				values.push_back(Floats(item.first, 2));
		} else if (type == B_RECT_TYPE && sized(16)) {
			kind = "rect";
			for (auto& item : items)
				values.push_back(Floats(item.first, 4));
		} else if (type == B_RGB_COLOR_TYPE && sized(4)) {
			kind = "color";
			for (auto& item : items)
				values.push_back(Color(item.first));
		} else if (type == B_MESSAGE_TYPE && !fixed) {
			kind = "message";
			for (auto& item : items) {
				BMessage nested;
				std::string value;
				// The nested bytes must flatten back unchanged too; otherwise writing them as a
				// message would alter the outer one, and they are kept as files instead.
				if (nested.Unflatten(static_cast<const char*>(item.first), item.second) != B_OK
					|| !SameBytes(nested, item.first, item.second)
					|| !MessageText(nested, depth + 1, &value)) {
					kind.clear();
					break;
				}
				values.push_back(value);
			}
		}
		if (kind.empty()) {
			kind = "file";
			// Values gathered before a kind was given up must go, or they would stand beside the
			// file names.
			values.clear();
			for (auto& item : items) {
				values.push_back(Quoted(DataFile(
					std::string(static_cast<const char*>(item.first), item.second), ".bin")));
			}
			if (type != B_RAW_TYPE)
				*text += "type = " + TypeText(type) + ", ";
			if (!fixed)
				*text += "fixed = false, ";
		}
		*text += kind + " = ";
		// A single value stands bare and several go into an array: one point is [1.0, 2.0], two
		// are [[1.0, 2.0], [3.0, 4.0]].
		if (values.size() == 1) {
			*text += values[0];
		} else {
			*text += "[";
			for (size_t i = 0; i < values.size(); i++)
				*text += (i == 0 ? "" : ", ") + values[i];
			*text += "]";
		}
		*text += " }";
		return true;
	}

	std::string fStem;
	Pending* fFiles;
	int32 fResource = 0;
	int32 fPiece = 0;
};


// One resource as read from the file, with its own copy of the bytes. Candidates and Built work on
// this and not on the open file.
struct Resource {
	type_code type;
	int32 id;
	std::string name;
	std::string data;
};

// What building this one resource's text gives, or nothing when it does
// not build.
std::optional<std::string> Built(const std::string& text, const Pending& files,
	const Resource& wanted, std::unique_ptr<PictureRecorder>* recorder)
{
	// The text is read by the same Definition that reads a user's file. The folder is empty so
	// that the names in the text match the keys of files.
	Definition definition;
	if (!definition.ReadText("[[resource]]\n" + text, "dump", "", &files))
		return std::nullopt;
	if (definition.Resources().size() != 1)
		return std::nullopt;
	const DefinedResource& resource = definition.Resources()[0];
	// The heading leaves out what a kind fills in, so this confirms that the filled-in type, ID
	// and name are really this resource's.
	if (resource.type != wanted.type || resource.id != wanted.id || resource.name != wanted.name)
		return std::nullopt;
	if (!resource.isImage)
		return resource.data;
	// An image has no bytes in the definition, so the steps from here build them: translate the
	// PNG, record it as a picture if asked, and flatten the archive.
	auto found = files.find(resource.image);
	if (found == files.end())
		return std::nullopt;
	BMemoryIO source(found->second.data(), found->second.size());
	BMessage archive(kImportArchive);
	if (TranslateImage(&source, &archive) != B_OK)
		return std::nullopt;
	if (resource.picture) {
		// Made at the first picture and left with the caller, so a file without pictures needs
		// none and later pictures reuse it.
		if (*recorder == nullptr)
			*recorder = std::make_unique<PictureRecorder>();
		if ((*recorder)->Record(&archive) != B_OK)
			return std::nullopt;
	}
	std::unique_ptr<char[]> flattened;
	size_t size = 0;
	if (FlattenArchive(&archive, &flattened, &size) != B_OK)
		return std::nullopt;
	return std::string(flattened.get(), size);
}

// The image an archive holds as PNGs the translators read back to it: with
// its alpha, and for an image that covers everything, also without, which
// is what a bitmap with no alpha channel comes from.
std::vector<std::string> PngsOf(const BMessage& archive)
{
	std::vector<std::string> pngs;
	RgbaImage image;
	std::string reason;
	// An archive that gives no image, or one with no pixels, yields an empty list, and the
	// resource moves on to the message kind.
	if (!RgbaImage::FromArchive(archive, &image, &reason) || image.Width() <= 0
		|| image.Height() <= 0)
		return pngs;
	bool opaque = true;
	for (int32 y = 0; y < image.Height() && opaque; y++) {
		const uint8* row = image.Row(y);
		for (int32 x = 0; x < image.Width() && opaque; x++)
			opaque = row[x * 4 + 3] == 255;
	}
	// An opaque image runs for 0 and 1, giving the PNG without alpha first, so that it is tried
	// first. Another image runs for 1 only, as dropping its alpha would lose data.
	for (int alpha = opaque ? 0 : 1; alpha < 2; alpha++) {
		png_image png;
		memset(&png, 0, sizeof png);
		png.version = PNG_IMAGE_VERSION;
		png.width = png_uint_32(image.Width());
		png.height = png_uint_32(image.Height());
		png.format = PNG_FORMAT_RGBA;
		const uint8* pixels = image.Row(0);   // the rows lie one after another
		std::vector<uint8> rgb;
		if (alpha == 0) {
			// Alpha dropped: rows of red, green, blue.
			size_t count = size_t(image.Width()) * size_t(image.Height());
			rgb.resize(count * 3);
			// Each pixel gives its first three bytes of four, so pixel 2 goes from offset 8 to
			// offset 6.
			for (size_t i = 0; i < count; i++)
				memcpy(rgb.data() + i * 3, pixels + i * 4, 3);
			pixels = rgb.data();
			png.format = PNG_FORMAT_RGB;
		}
		// Written once into room for the largest PNG these rows can make.
		png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
		std::string bytes(size, '\0');
		// The size goes in as the room there is and comes back as the length written, which the
		// string is then cut to. A PNG that cannot be written is left out of the list.
		if (png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels, 0, nullptr)) {
			bytes.resize(size);
			bytes.shrink_to_fit();
			pngs.push_back(std::move(bytes));
		}
		png_image_free(&png);
	}
	return pngs;
}

// The lines that give the resource's type, ID and name where they are not
// those its kind fills in.
std::string Heading(const Resource& resource, type_code usualType, int32 usualId,
	const char* usualName)
{
	// A null usualName means that the kind fills in neither ID nor name, so both are written.
	// Flags with ID 1 and the usual name get no heading at all; with ID 2 they get the line id =
	// 2.
	std::string text;
	if (resource.type != usualType)
		text += "type = " + TypeText(resource.type) + "\n";
	if (usualName == nullptr || resource.id != usualId)
		text += "id = " + std::to_string(resource.id) + "\n";
	if (usualName == nullptr || resource.name != usualName)
		text += "name = " + Quoted(resource.name) + "\n";
	return text;
}

// The kinds a resource could be written in, most readable first.
std::vector<std::pair<std::string, Pending>> Candidates(const Resource& resource,
	const std::string& stem, int32 index)
{
	// The order counts, as RunDump takes the first candidate that builds back to the same bytes.
	// Each one carries its own map of data files, so those of a rejected candidate are dropped
	// with it.
	std::vector<std::pair<std::string, Pending>> candidates;
	const std::string& data = resource.data;
	std::string text;
	bool isText = AsText(data.data(), data.size(), &text);

	namespace app = app_resource;
	if (resource.type == app::kSignatureType && isText && resource.id == app::kId
		&& resource.name == app::kSignatureName) {
		candidates.push_back({Heading(resource, app::kSignatureType, app::kId,
			app::kSignatureName) + "app_signature = " + Quoted(text) + "\n", {}});
	}
	if (resource.type == app::kFlagsType && data.size() == 4) {
		char hex[16];
		snprintf(hex, sizeof hex, "0x%08X", Read<uint32>(data.data()));
		candidates.push_back({Heading(resource, app::kFlagsType, app::kId, app::kFlagsName)
			+ "app_flags = " + hex + "\n", {}});
	}
	// The size must be exactly 340: five numbers in bytes 0 to 19, the short text from 20 and the
	// long text from 84. This makes the fixed offsets below valid.
	if (resource.type == app::kVersionType && data.size() == app::kVersionSize) {
		const char* bytes = data.data();
		uint32 variety = Read<uint32>(bytes + 12);
		const char* shortStart = bytes + app::kShortInfoOffset;
		const char* longStart = bytes + app::kLongInfoOffset;
		// The length is bounded because a text that fills its field has no NUL. Bytes after the
		// first NUL are not written, so leftovers there make the built data differ and a later
		// kind is used.
		std::string shortInfo(shortStart, strnlen(shortStart, app::kShortInfoSize));
		std::string longInfo(longStart, strnlen(longStart, app::kLongInfoSize));
		if (IsUtf8(shortInfo) && IsUtf8(longInfo)) {
			std::string version = "app_version = { major = "
				+ std::to_string(Read<uint32>(bytes)) + ", middle = "
				+ std::to_string(Read<uint32>(bytes + 4)) + ", minor = "
				+ std::to_string(Read<uint32>(bytes + 8)) + ", variety = "
				+ (variety < std::size(app::kVarieties) ? Quoted(app::kVarieties[variety])
					: std::to_string(variety))
				+ ", internal = " + std::to_string(Read<uint32>(bytes + 16))
				+ ", short_info = " + Quoted(shortInfo)
				+ ", long_info = " + Quoted(longInfo) + " }\n";
			candidates.push_back({Heading(resource, app::kVersionType, app::kId,
				app::kVersionName) + version, {}});
		}
	}

	BMessage message;
	// The checks run from cheap to costly and each needs the one before: four bytes to compare,
	// then a message that can be read, then one that flattens back to the same data.
	bool isMessage = data.size() >= 4 && memcmp(data.data(), "1BOF", 4) == 0
		&& message.Unflatten(data.data(), data.size()) == B_OK
		&& SameBytes(message, data.data(), data.size());
	if (isMessage) {
		const char* className = message.FindString("class");
		bool bitmap = className != nullptr && strcmp(className, "BBitmap") == 0;
		bool picture = className != nullptr && strcmp(className, "BPicture") == 0;
		// Only archives of these two classes are tried as images. Each PNG gets a writer and a map
		// of its own, so the two forms can share one file name.
		for (const std::string& png : (bitmap || picture) ? PngsOf(message)
				: std::vector<std::string>()) {
			Pending files;
			Writer writer(stem, &files);
			writer.StartResource(index);
			std::string image = writer.DataFile(png, ".png");
			candidates.push_back({Heading(resource, B_RAW_TYPE, 0, nullptr) + "image = "
				+ Quoted(image) + (picture ? "\nmode = \"picture\"\n" : "\n"), files});
		}
		// The message kind starts from an empty map and a new writer, so no PNG from the image
		// candidates is carried into it.
		Pending files;
		Writer writer(stem, &files);
		writer.StartResource(index);
		std::string body;
		if (writer.MessageText(message, 0, &body)) {
			candidates.push_back({Heading(resource, B_MESSAGE_TYPE, 0, nullptr)
				+ "message = " + body + "\n", files});
		}
	}

	// Text under another type is not offered as a string and goes on to the kinds below.
	if (isText && (resource.type == B_STRING_TYPE || resource.type == app_resource::kSignatureType
			|| resource.type == B_MIME_TYPE)) {
		candidates.push_back({Heading(resource, B_STRING_TYPE, 0, nullptr) + "string = "
			+ Quoted(text) + "\n", {}});
	}
	// The entry's own type is passed as the usual one, so the heading never needs a type line
	// here.
	if (const NumberKind* number = NumberOf(resource.type);
		number != nullptr && data.size() == number->size) {
		candidates.push_back({Heading(resource, number->type, 0, nullptr) + number->name
			+ " = " + NumberText(*number, data.data()) + "\n", {}});
	}
	// The last resort takes whatever bytes there are, even none, and is added for each resource,
	// so the list is never empty.
	Pending files;
	Writer writer(stem, &files);
	writer.StartResource(index);
	std::string file = writer.DataFile(data, ".bin");
	candidates.push_back({Heading(resource, B_RAW_TYPE, 0, nullptr) + "file = " + Quoted(file)
		+ "\n", files});
	return candidates;
}

// Replaces a file that is already there. The stream is closed before its state is read, so that a
// failure while flushing the last bytes counts; a failed open is reported the same way.
bool WriteFile(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	out.close();
	return bool(out);
}

}  // namespace

int RunDump(const Command& command, int argc, char** argv)
{
	CommandLine line({"-o"}, {});
	// -1 means that the arguments were read and the command goes on; another value is the exit
	// status to end with.
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	const std::vector<std::string>& words = line.Words();
	if (words.size() != 1)
		return UsageError(command.usage, words.empty() ? "no file given" : "one file at a time");
	const std::string& path = words[0];
	std::string folder = line.Has("-o") ? line.Value("-o") : ".";
	if (folder.empty())
		return UsageError(command.usage, "-o takes a folder");

	BFile file;
	BResources resources;
	status_t status = OpenForReading(path.c_str(), &file, &resources);
	if (status != B_OK)
		return Fail(path, ReasonFor(status));
	// Standard input is named as add names an image read from it.
	std::string stem = path == "-" ? "stdin" : std::filesystem::path(path).stem().string();
	if (stem.empty())
		stem = "resources";

	// Everything is read and written as text in memory first: a resource
	// that cannot be dumped leaves nothing behind.
	std::vector<Resource> all;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		Resource resource{type, id, name != nullptr ? name : "", {}};
		// Compares with each resource read so far, since type and ID together must be unique in a
		// definition. The name plays no part.
		for (size_t k = 0; k < all.size(); k++) {
			if (all[k].type == type && all[k].id == id)
				return Fail(path, "resources " + std::to_string(k) + " and " + std::to_string(i)
					+ " are both " + CodeText(type) + " " + std::to_string(id)
					+ ", which a definition cannot hold");
		}
		if (!IsUtf8(resource.name))
			return Fail(path, "the name of resource " + std::to_string(i) + " is not UTF-8 text");
		std::string reason;
		const void* data = LoadAt(&resources, i, &length, &reason);
		// No data with a length of 0 is an empty resource and is kept; only a missing block that
		// should hold bytes is an error.
		if (data == nullptr && length > 0)
			return Fail(path, "resource " + std::to_string(i) + ": " + reason);
		if (data != nullptr)
			resource.data.assign(static_cast<const char*>(data), length);
		all.push_back(std::move(resource));
	}

	std::string leaf = path == "-" ? "standard input"
		: std::filesystem::path(path).filename().string();
	std::string text = "# " + leaf + " as text; tamsel-res build " + stem
		+ ".toml makes it again.\n";
	Pending files;
	std::unique_ptr<PictureRecorder> recorder;
	for (size_t i = 0; i < all.size(); i++) {
		const Resource& resource = all[i];
		bool chosen = false;
		// Builds the candidates in turn and stops at the first whose bytes equal the original.
		// Only then do its text and data files join the output.
		for (auto& [candidate, pieces] : Candidates(resource, stem, int32(i))) {
			std::optional<std::string> built = Built(candidate, pieces, resource, &recorder);
			if (!built || *built != resource.data)
				continue;
			text += "\n[[resource]]\n" + candidate;
			files.insert(pieces.begin(), pieces.end());
			chosen = true;
			break;
		}
		if (!chosen)
			return Fail(path, "resource " + std::to_string(i) + " cannot be written as text");
	}

	std::error_code error;
	// A folder that already exists is no error here; missing parents are made as well.
	std::filesystem::create_directories(folder, error);
	if (error)
		return Fail(folder, "cannot make the folder: " + error.message());
	// Data files go first, so the definition is written only once the files it names are in place.
	for (const auto& [leafName, bytes] : files) {
		std::string target = (std::filesystem::path(folder) / leafName).string();
		if (!WriteFile(target, bytes))
			return Fail(target, "cannot be written");
	}
	std::string definition = (std::filesystem::path(folder) / (stem + ".toml")).string();
	if (!WriteFile(definition, text))
		return Fail(definition, "cannot be written");
	return 0;
}
