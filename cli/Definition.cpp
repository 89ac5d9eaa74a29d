/*
 * Turns the text of a TOML definition into a list of resources with their bytes ready, and a list
 * of the files it names. Definition::ReadFile loads the text and hands it to Definition::ReadText,
 * which runs a DefinitionReader over it. The reader goes down the parsed tree from resource to
 * message to field to single value, each step appending little-endian bytes to a string its caller
 * passes in. The first fault stops the whole read: Refuse stores one message with its place and
 * returns false, and each caller passes that false up. After a failure the resource list is
 * emptied, while the error and the files named so far stay.
 */
#include "Definition.h"

#include "ResourceTool.h"

#include <app/Message.h>
#include <support/TypeConstants.h>

#include <toml++/toml.h>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace {

// Pairs a type constant's spelling in a definition with its value, so that a type can be given by
// name as well as by its four characters.
struct TypeName {
	const char* name;
	type_code type;
};

// Searched from the top by exact, case-sensitive match in TypeForName. A name left out here is
// refused by ReadType unless it happens to be four printable characters long.
const TypeName kTypeNames[] = {
	{"B_ANY_TYPE", B_ANY_TYPE}, {"B_BOOL_TYPE", B_BOOL_TYPE}, {"B_CHAR_TYPE", B_CHAR_TYPE},
	{"B_COLOR_8_BIT_TYPE", B_COLOR_8_BIT_TYPE}, {"B_DOUBLE_TYPE", B_DOUBLE_TYPE},
	{"B_FLOAT_TYPE", B_FLOAT_TYPE}, {"B_GRAYSCALE_8_BIT_TYPE", B_GRAYSCALE_8_BIT_TYPE},
	{"B_INT16_TYPE", B_INT16_TYPE}, {"B_INT32_TYPE", B_INT32_TYPE},
	{"B_INT64_TYPE", B_INT64_TYPE}, {"B_INT8_TYPE", B_INT8_TYPE},
	{"B_MESSAGE_TYPE", B_MESSAGE_TYPE}, {"B_MESSENGER_TYPE", B_MESSENGER_TYPE},
	{"B_MIME_TYPE", B_MIME_TYPE}, {"B_MONOCHROME_1_BIT_TYPE", B_MONOCHROME_1_BIT_TYPE},
	{"B_OBJECT_TYPE", B_OBJECT_TYPE}, {"B_OFF_T_TYPE", B_OFF_T_TYPE},
	{"B_PATTERN_TYPE", B_PATTERN_TYPE}, {"B_POINTER_TYPE", B_POINTER_TYPE},
	{"B_POINT_TYPE", B_POINT_TYPE}, {"B_RAW_TYPE", B_RAW_TYPE}, {"B_RECT_TYPE", B_RECT_TYPE},
	{"B_REF_TYPE", B_REF_TYPE}, {"B_RGB_32_BIT_TYPE", B_RGB_32_BIT_TYPE},
	{"B_RGB_COLOR_TYPE", B_RGB_COLOR_TYPE}, {"B_SIZE_T_TYPE", B_SIZE_T_TYPE},
	{"B_SSIZE_T_TYPE", B_SSIZE_T_TYPE}, {"B_STRING_TYPE", B_STRING_TYPE},
	{"B_TIME_TYPE", B_TIME_TYPE}, {"B_UINT16_TYPE", B_UINT16_TYPE},
	{"B_UINT32_TYPE", B_UINT32_TYPE}, {"B_UINT64_TYPE", B_UINT64_TYPE},
	{"B_UINT8_TYPE", B_UINT8_TYPE}, {"B_ASCII_TYPE", B_ASCII_TYPE},
};

using app_resource::kFlagsType;
using app_resource::kLongInfoSize;
using app_resource::kShortInfoSize;
using app_resource::kSignatureType;
using app_resource::kVarieties;
using app_resource::kVersionType;
constexpr size_t kSignatureSize = 256;   // with its NUL, as a MIME type
constexpr int kDeepest = 32;             // messages within messages

// One number kind: its name in a definition, its type and size, its range.
struct NumberKind {
	// The name is both the key a definition uses and the word error messages print, so changing it
	// changes the format that is read.
	const char* name;
	type_code type;
	// Counted in bytes. ReadInteger derives the allowed range from it, and ReadNumber uses it to
	// tell float (4) from double (8).
	size_t size;
	bool isFloat;
	bool isSigned;
};

// ReadVersion, ReadColor and the app_flags case look up uint32 and uint8 here and use the result
// without a null test, so those two entries must stay.
const NumberKind kNumbers[] = {
	{"int8", B_INT8_TYPE, 1, false, true}, {"int16", B_INT16_TYPE, 2, false, true},
	{"int32", B_INT32_TYPE, 4, false, true}, {"int64", B_INT64_TYPE, 8, false, true},
	{"uint8", B_UINT8_TYPE, 1, false, false}, {"uint16", B_UINT16_TYPE, 2, false, false},
	{"uint32", B_UINT32_TYPE, 4, false, false}, {"uint64", B_UINT64_TYPE, 8, false, false},
	{"float", B_FLOAT_TYPE, 4, true, true}, {"double", B_DOUBLE_TYPE, 8, true, true},
};

// Null means that the kind is not a number. ReadField and ReadResource rely on this to choose
// between ReadNumber and the other readers.
const NumberKind* FindNumber(const std::string& name)
{
	for (const NumberKind& kind : kNumbers) {
		if (name == kind.name)
			return &kind;
	}
	return nullptr;
}

// The resource kinds, and the type each stands for when none is given.
const char* const kResourceKinds[] = {"image", "file", "string", "int8", "int16", "int32",
	"int64", "uint8", "uint16", "uint32", "uint64", "float", "double", "bool", "message",
	"app_signature", "app_flags", "app_version"};
// What a message field may hold. It differs from the resource kinds: point, rect and color exist
// only here, image and the app_ kinds only there. A word added here also needs a branch in
// ReadField, whose last else treats what is left as a file.
const char* const kFieldKinds[] = {"string", "int8", "int16", "int32", "int64", "uint8",
	"uint16", "uint32", "uint64", "float", "double", "bool", "point", "rect", "color",
	"message", "file"};

// The array's length is part of the template, so a list can grow without a count to keep in step.
template <size_t N>
bool IsOneOf(const std::string& word, const char* const (&words)[N])
{
	for (const char* candidate : words) {
		if (word == candidate)
			return true;
	}
	return false;
}

// Joins the words for an error message: x, y and z give "x, y or z", and a single word stands
// alone. The test for the first place comes before the one for the last, so a list of one gets no
// "or".
template <size_t N>
std::string Listed(const char* const (&words)[N])
{
	std::string text;
	for (size_t i = 0; i < N; i++)
		text += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(words[i]);
	return text;
}

// Shifts the value instead of copying its memory, so the order of bytes does not depend on the
// machine. 0x01020304 with size 4 gives 04 03 02 01. A negative number arrives in two's
// complement, so -2 as int16 gives fe ff. The size must not pass 8, the width of the value.
void AppendLittle(std::string* bytes, uint64 value, size_t size)
{
	for (size_t i = 0; i < size; i++)
		bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Copies the bit pattern, not the number: 1.0 is 0x3f800000 and is written 00 00 80 3f. memcpy is
// the way to do this without breaking the aliasing rules.
void AppendFloat(std::string* bytes, float value)
{
	uint32 bits;
	memcpy(&bits, &value, sizeof bits);
	AppendLittle(bytes, bits, 4);
}

void AppendDouble(std::string* bytes, double value)
{
	uint64 bits;
	memcpy(&bits, &value, sizeof bits);
	AppendLittle(bytes, bits, 8);
}

// Needed because a toml++ table hands out its keys sorted by name, not in file order. Comparing
// positions is how the later of two clashing keys is found, so that the error can point at it.
bool Before(const toml::source_position& a, const toml::source_position& b)
{
	return a.line < b.line || (a.line == b.line && a.column < b.column);
}

}  // namespace

// Leaves *type untouched when the name is unknown, which lets ReadType go on to try the word as
// four characters.
bool TypeForName(const std::string& name, type_code* type)
{
	for (const TypeName& entry : kTypeNames) {
		if (name == entry.name) {
			*type = entry.type;
			return true;
		}
	}
	return false;
}

namespace {

// The whole of a regular file in *bytes; otherwise why not, in a few words.
const char* ReadWholeFile(const std::string& path, std::string* bytes)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return "no such file";
	// Tested before opening, because opening a FIFO could block and a directory has no bytes to
	// give. stat follows symbolic links, so a link to a regular file passes.
	if (!S_ISREG(info.st_mode))
		return "not a regular file";
	std::ifstream in(path, std::ios::binary);
	std::stringstream whole;
	// An empty file inserts nothing and sets the fail bit on the string stream, not on the input.
	// The test below looks at the input alone, so an empty file is read as zero bytes, while a
	// file that could not be opened is refused.
	whole << in.rdbuf();
	if (!in.good() && !in.eof())
		return "cannot be read";
	*bytes = whole.str();
	return nullptr;
}

}  // namespace

// Serves for one read: fNamed and fSeen gather what has been met so far and are not reset. It
// writes straight into the Definition it is given, which must outlive it, as must the pending map.
class DefinitionReader {
public:
	DefinitionReader(Definition* definition, std::string source, std::string folder,
		const Definition::Pending* pending)
		: fDefinition(definition),
		  fSource(std::move(source)),
		  fFolder(std::move(folder)),
		  fPending(pending)
	{
	}

	bool Read(const std::string& text)
	{
		// Owns the nodes that the readers below point into. What is kept is copied into the
		// Definition, so nothing refers to the tree once Read returns.
		toml::table document;
		try {
			// The source name is passed for the parser's own use. toml++ reports a syntax error by
			// throwing, and the catch turns it into the same form of message as the other
			// refusals.
			document = toml::parse(text, fSource);
		} catch (const toml::parse_error& error) {
			return Refuse(error.source().begin, std::string(error.description()));
		}
		// Unknown keys are refused and not skipped, so a misspelt table name cannot make resources
		// silently disappear.
		for (auto&& [key, node] : document) {
			if (key.str() != "resource")
				return Refuse(key.source().begin, "unknown key '" + std::string(key.str())
					+ "' (a definition holds [[resource]] tables)");
		}
		const toml::node* resources = document.get("resource");
		// A definition without resources is valid and gives an empty list.
		if (resources == nullptr)
			return true;
		const toml::array* list = resources->as_array();
		// Once this has passed, each entry is known to be a table, which is why as_table() below
		// is used without a null test.
		if (list == nullptr || !list->is_array_of_tables())
			return Refuse(*resources, "'resource' must be [[resource]] tables");
		for (const toml::node& entry : *list) {
			if (!ReadResource(*entry.as_table()))
				return false;
		}
		return true;
	}

private:
	std::string Where(const toml::source_position& position) const
	{
		return fSource + ":" + std::to_string(position.line) + ":"
			+ std::to_string(position.column);
	}

	// Returns false so that a caller can write "return Refuse(...)". It overwrites the message
	// already there, which lets an outer reader replace an inner one's wording, as ReadWhat does
	// after ReadType.
	bool Refuse(const toml::source_position& position, const std::string& what)
	{
		fDefinition->fError = Where(position) + ": " + what;
		return false;
	}

	bool Refuse(const toml::node& node, const std::string& what)
	{
		return Refuse(node.source().begin, what);
	}

	// The path a definition's file name is opened by.
	std::string Opened(const std::string& relative) const
	{
		std::filesystem::path path(relative);
		// An absolute name is used as it stands. With folder "res", "icon.png" becomes
		// "res/icon.png"; with no folder it stays "icon.png" and is found from the current
		// directory.
		if (path.is_absolute() || fFolder.empty())
			return relative;
		return (std::filesystem::path(fFolder) / path).string();
	}

	// Keeps the list in order of first mention and free of repeats; the set is there to spot a
	// path already listed. Paths are compared as text, so "a.png" and "./a.png" count as two.
	void Named(const std::string& path)
	{
		if (fNamed.insert(path).second)
			fDefinition->fFiles.push_back(path);
	}

	// The bytes of a file the definition names.
	bool ReadNamedFile(const toml::node& node, std::string* bytes)
	{
		const toml::value<std::string>* text = node.as_string();
		if (text == nullptr || text->get().empty())
			return Refuse(node, "a file name must be a non-empty string");
		std::string path = Opened(text->get());
		// Listed before the file is opened, so one that cannot be read is still in the list after
		// the failure.
		Named(path);
		// Pending bytes stand in for the file on disk, which is then not looked at and need not
		// exist. The key must be spelled exactly as Opened returns it, folder included.
		if (fPending != nullptr) {
			auto found = fPending->find(path);
			if (found != fPending->end()) {
				*bytes = found->second;
				return true;
			}
		}
		// The parentheses make the right side a std::string first, since two C strings cannot be
		// added. The message shows the name as the definition has it, not the path it was opened
		// by.
		if (const char* reason = ReadWholeFile(path, bytes))
			return Refuse(node, reason + (": " + text->get()));
		return true;
	}

	// Records where the image is and does not open it, so a missing or unreadable image is no
	// error at this stage. The place is kept as text because the parsed tree is gone by the time
	// the image is used.
	bool ReadImage(const toml::node& node, DefinedResource* resource)
	{
		const toml::value<std::string>* text = node.as_string();
		if (text == nullptr || text->get().empty())
			return Refuse(node, "an image must be a file name");
		resource->imageText = text->get();
		resource->image = Opened(text->get());
		resource->imageWhere = Where(node.source().begin);
		Named(resource->image);
		return true;
	}

	// Takes a number, a constant's name or four characters, and tries names before characters.
	// *type is set only on success, so a caller's default survives a refusal.
	bool ReadType(const toml::node& node, type_code* type)
	{
		if (const toml::value<int64>* number = node.as_integer()) {
			if (number->get() < 0 || number->get() > int64(UINT32_MAX))
				return Refuse(node, "type not valid: out of range");
			*type = static_cast<type_code>(number->get());
			return true;
		}
		const toml::value<std::string>* text = node.as_string();
		if (text == nullptr)
			return Refuse(node, "type not valid: give four characters or a name such as "
				"B_RAW_TYPE");
		const std::string& word = text->get();
		if (TypeForName(word, type))
			return true;
		// Exactly four bytes are needed, not four letters: a character that takes two bytes in
		// UTF-8 fails the range test, whether char is signed or not.
		bool printable = word.size() == 4;
		for (char c : word)
			printable = printable && c >= 0x20 && c <= 0x7e;
		if (!printable)
			return Refuse(node, "type not valid: '" + word + "' (four characters, or a name "
				"such as B_RAW_TYPE)");
		*type = 0;
		// The first character ends up in the highest byte, so "ABCD" becomes 0x41424344.
		for (char c : word)
			*type = *type << 8 | static_cast<uint8>(c);
		return true;
	}

	bool ReadId(const toml::node& node, int32* id)
	{
		if (const toml::value<int64>* number = node.as_integer()) {
			if (number->get() < INT32_MIN || number->get() > INT32_MAX)
				return Refuse(node, "ID not valid: " + std::to_string(number->get())
					+ " is out of range");
			*id = static_cast<int32>(number->get());
			return true;
		}
		// The leading :: is needed, since this method hides the function of the same name that
		// reads an ID from text.
		const toml::value<std::string>* text = node.as_string();
		if (text == nullptr || !::ReadId(text->get().c_str(), id))
			return Refuse(node, "ID not valid: give a number, or up to four characters");
		return true;
	}

	bool ReadInteger(const toml::node& node, const NumberKind& kind, std::string* bytes)
	{
		const toml::value<int64>* number = node.as_integer();
		if (number == nullptr)
			return Refuse(node, std::string(kind.name) + " takes a whole number");
		int64 value = number->get();
		int bits = int(kind.size * 8);
		bool fits;
		if (kind.isSigned) {
			// For a signed kind of n bits the range is -2^(n-1) to 2^(n-1)-1, so int8 takes -128
			// to 127. At 64 bits the test is skipped: a TOML integer is itself an int64, and the
			// shift would overflow.
			fits = bits == 64 || (value >= -(int64(1) << (bits - 1))
				&& value < (int64(1) << (bits - 1)));
		} else {
			// uint8 takes 0 to 255. For uint64 only the sign is tested, as a shift by 64 is
			// undefined; the largest value that can be given is therefore the largest int64.
			fits = value >= 0 && (bits == 64 || value < (int64(1) << bits));
		}
		if (!fits)
			return Refuse(node, "value out of range: " + std::to_string(value)
				+ " does not fit in " + kind.name);
		AppendLittle(bytes, static_cast<uint64>(value), kind.size);
		return true;
	}

	bool ReadReal(const toml::node& node, const char* what, double* value)
	{
		if (const toml::value<double>* real = node.as_floating_point()) {
			*value = real->get();
			return true;
		}
		// Lets a whole number stand for a real one, so "float = 1" works. Beyond 2^53 the
		// conversion may round.
		if (const toml::value<int64>* number = node.as_integer()) {
			*value = static_cast<double>(number->get());
			return true;
		}
		return Refuse(node, std::string(what) + " takes a number");
	}

	bool ReadFloat(const toml::node& node, const char* what, std::string* bytes)
	{
		double value = 0;
		if (!ReadReal(node, what, &value))
			return false;
		// Converting a finite double outside a float's range is undefined, so 1e39 is refused here
		// before the cast. Infinity and NaN have float forms and go through.
		if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
			return Refuse(node, "value out of range: does not fit in a float");
		AppendFloat(bytes, static_cast<float>(value));
		return true;
	}

	bool ReadNumber(const toml::node& node, const NumberKind& kind, std::string* bytes)
	{
		if (!kind.isFloat)
			return ReadInteger(node, kind, bytes);
		if (kind.size == 4)
			return ReadFloat(node, kind.name, bytes);
		double value = 0;
		if (!ReadReal(node, kind.name, &value))
			return false;
		AppendDouble(bytes, value);
		return true;
	}

	bool ReadBool(const toml::node& node, std::string* bytes)
	{
		const toml::value<bool>* value = node.as_boolean();
		if (value == nullptr)
			return Refuse(node, "bool takes true or false");
		bytes->push_back(value->get() ? 1 : 0);
		return true;
	}

	bool ReadText(const toml::node& node, const char* what, std::string* text)
	{
		const toml::value<std::string>* value = node.as_string();
		if (value == nullptr)
			return Refuse(node, std::string(what) + " takes a string");
		*text = value->get();
		return true;
	}

	// A string that lives in a field of a fixed size, NUL-padded.
	bool ReadPadded(const toml::node& node, const char* what, size_t size, std::string* bytes)
	{
		std::string text;
		if (!ReadText(node, what, &text))
			return false;
		// The one extra byte is for the closing NUL: a field of 64 bytes holds at most 63 bytes of
		// text.
		if (text.size() + 1 > size)
			return Refuse(node, "string too long for its field: " + std::string(what)
				+ " holds at most " + std::to_string(size - 1) + " bytes, this is "
				+ std::to_string(text.size()));
		// A NUL inside would end the text early for a reader that stops at the first one, and the
		// rest would be lost without notice.
		if (text.find('\0') != std::string::npos)
			return Refuse(node, std::string(what) + " holds a NUL");
		text.resize(size, '\0');
		bytes->append(text);
		return true;
	}

	bool ReadVersion(const toml::node& node, std::string* bytes)
	{
		const toml::table* table = node.as_table();
		if (table == nullptr)
			return Refuse(node, "app_version takes a table: { major = 1, middle = 0, ... }");
		// The order here is the order in which the five numbers are written, whatever order the
		// definition gives them in. Moving an entry changes the layout of the resource.
		const char* const numbers[] = {"major", "middle", "minor", "variety", "internal"};
		for (auto&& [key, value] : *table) {
			std::string word(key.str());
			if (!IsOneOf(word, numbers) && word != "short_info" && word != "long_info")
				return Refuse(key.source().begin, "unknown key '" + word + "' in app_version");
		}
		const NumberKind& uint32Kind = *FindNumber("uint32");
		for (const char* number : numbers) {
			const toml::node* value = table->get(number);
			if (value == nullptr) {
				// A number left out still takes its four bytes, or the ones after it would move. {
				// major = 1 } gives 01 00 00 00 and then sixteen zero bytes.
				AppendLittle(bytes, 0, 4);
				continue;
			}
			// A variety may be given by name, and its place in kVarieties is the number stored. A
			// variety given as a number goes on to ReadInteger like the other four.
			if (strcmp(number, "variety") == 0 && value->is_string()) {
				const std::string& word = value->as_string()->get();
				size_t found = 0;
				while (found < std::size(kVarieties) && word != kVarieties[found])
					found++;
				if (found == std::size(kVarieties))
					return Refuse(*value, "variety not valid: give 0 to 5 or one of "
						+ Listed(kVarieties));
				AppendLittle(bytes, found, 4);
				continue;
			}
			if (!ReadInteger(*value, uint32Kind, bytes))
				return false;
		}
		const struct {
			const char* name;
			size_t size;
		} infos[] = {{"short_info", kShortInfoSize}, {"long_info", kLongInfoSize}};
		// The two strings follow the numbers, each filling its whole field with zeros, given or
		// not, so the resource has the same size for every version.
		for (const auto& info : infos) {
			const toml::node* value = table->get(info.name);
			if (value == nullptr) {
				bytes->append(info.size, '\0');
				continue;
			}
			if (!ReadPadded(*value, info.name, info.size, bytes))
				return false;
		}
		return true;
	}

	bool ReadWhat(const toml::node& node, uint32* what)
	{
		if (const toml::value<int64>* number = node.as_integer()) {
			// Accepts both signed and unsigned spellings of a 32-bit code: -1 and 4294967295 both
			// become 0xffffffff.
			if (number->get() < INT32_MIN || number->get() > int64(UINT32_MAX))
				return Refuse(node, "what not valid: out of range");
			*what = static_cast<uint32>(number->get());
			return true;
		}
		type_code code;
		// ReadType also takes the names of type constants, so those work here too. Its message
		// speaks of a type, and the Refuse here replaces it with one about what.
		if (!node.is_string() || !ReadType(node, &code))
			return Refuse(node, "what not valid: give four characters or a number");
		*what = code;
		return true;
	}

	// The items of a field: one value, or an array of them. A value that is
	// itself an array (a point, a rect, a colour) is one item unless its
	// first element is an array too.
	std::vector<const toml::node*> Items(const toml::node& node, bool itemIsArray)
	{
		std::vector<const toml::node*> items;
		const toml::array* array = node.as_array();
		// For a point, [1, 2] is one item and [[1, 2], [3, 4]] is two. For int32, [1, 2] is two
		// items. An empty array counts as one item for a point, which ReadFloats then refuses, and
		// as no items for int32, which ReadField refuses.
		bool several = array != nullptr
			&& (!itemIsArray || (!array->empty() && (*array)[0].is_array()));
		if (!several) {
			items.push_back(&node);
			return items;
		}
		for (const toml::node& item : *array)
			items.push_back(&item);
		return items;
	}

	bool ReadFloats(const toml::node& node, const char* what, size_t count, std::string* bytes)
	{
		const toml::array* array = node.as_array();
		if (array == nullptr || array->size() != count)
			return Refuse(node, std::string(what) + " takes " + std::to_string(count)
				+ " numbers");
		for (const toml::node& value : *array) {
			if (!ReadFloat(value, what, bytes))
				return false;
		}
		return true;
	}

	bool ReadColor(const toml::node& node, std::string* bytes)
	{
		const toml::array* array = node.as_array();
		if (array == nullptr || (array->size() != 4 && array->size() != 3))
			return Refuse(node, "color takes [red, green, blue, alpha]");
		const NumberKind& uint8Kind = *FindNumber("uint8");
		for (const toml::node& value : *array) {
			if (!ReadInteger(value, uint8Kind, bytes))
				return false;
		}
		// With three numbers the alpha is left out and 255, fully opaque, is added, so a colour is
		// four bytes either way.
		if (array->size() == 3)
			bytes->push_back(static_cast<char>(255));
		return true;
	}

	// Adds one field, with its items, to the message. It first sorts the keys into name, options
	// and data, then settles the type, then reads the items. The depth is passed through for
	// messages held in the field.
	bool ReadField(const toml::table& table, BMessage* message, int depth)
	{
		const toml::node* nameNode = table.get("name");
		if (nameNode == nullptr)
			return Refuse(table, "a field needs a name");
		std::string name;
		if (!ReadText(*nameNode, "name", &name))
			return false;
		if (name.size() > 255 || name.find('\0') != std::string::npos)
			return Refuse(*nameNode, "field name not valid: at most 255 bytes and no NUL");
		// B_ANY_TYPE matches data of whatever type under this name. Several values for a field
		// must be given as one array, not as several tables with one name.
		if (message->HasData(name.c_str(), B_ANY_TYPE))
			return Refuse(*nameNode, "field '" + name + "' is given twice");

		const toml::node* kindNode = nullptr;
		std::string kind;
		const toml::node* typeNode = nullptr;
		const toml::node* fixedNode = nullptr;
		for (auto&& [key, value] : table) {
			std::string word(key.str());
			if (word == "name")
				continue;
			if (word == "type") {
				typeNode = &value;
				continue;
			}
			if (word == "fixed") {
				fixedNode = &value;
				continue;
			}
			if (!IsOneOf(word, kFieldKinds))
				return Refuse(key.source().begin, "unknown kind '" + word + "' (a field holds "
					+ Listed(kFieldKinds) + ")");
			if (kindNode != nullptr) {
				bool later = Before(kindNode->source().begin, value.source().begin);
				return Refuse(later ? value : *kindNode, "two kinds of data in one field: '"
					+ kind + "' and '" + word + "'");
			}
			kindNode = &value;
			kind = word;
		}
		if (kindNode == nullptr)
			return Refuse(table, "field '" + name + "' holds no data (give one of "
				+ Listed(kFieldKinds) + ")");
		if (fixedNode != nullptr && kind != "file")
			return Refuse(*fixedNode, "'fixed' goes with 'file' only");

		// Raw data of a fixed size is the default, and the one kind that keeps both is file.
		// Strings and messages vary in length, so they turn fixed off.
		type_code type = B_RAW_TYPE;
		bool fixed = true;
		const NumberKind* number = FindNumber(kind);
		if (number != nullptr)
			type = number->type;
		else if (kind == "string")
			type = B_STRING_TYPE, fixed = false;
		else if (kind == "bool")
			type = B_BOOL_TYPE;
		else if (kind == "point")
			type = B_POINT_TYPE;
		else if (kind == "rect")
			type = B_RECT_TYPE;
		else if (kind == "color")
			type = B_RGB_COLOR_TYPE;
		else if (kind == "message")
			type = B_MESSAGE_TYPE, fixed = false;
		// A given type changes the code the data is stored under, not how it is read: int32 = 1
		// with another type is still four bytes.
		if (typeNode != nullptr && !ReadType(*typeNode, &type))
			return false;
		// None of the defaults above is B_ANY_TYPE, so reaching this line's refusal means that a
		// type was given and typeNode is not null.
		if (type == B_ANY_TYPE)
			return Refuse(*typeNode, "B_ANY_TYPE is no field's type");
		if (fixedNode != nullptr) {
			if (!fixedNode->is_boolean())
				return Refuse(*fixedNode, "fixed takes true or false");
			fixed = fixedNode->as_boolean()->get();
		}

		bool itemIsArray = kind == "point" || kind == "rect" || kind == "color";
		std::vector<const toml::node*> items = Items(*kindNode, itemIsArray);
		if (items.empty())
			return Refuse(*kindNode, "field '" + name + "' needs at least one value");
		size_t firstSize = 0;
		for (size_t i = 0; i < items.size(); i++) {
			const toml::node& item = *items[i];
			std::string bytes;
			bool read = true;
			if (number != nullptr) {
				read = ReadNumber(item, *number, &bytes);
			} else if (kind == "string") {
				read = ReadText(item, "string", &bytes);
				// The closing NUL is part of a string's data, so "hi" is stored as three bytes.
				bytes.push_back('\0');
			} else if (kind == "bool") {
				read = ReadBool(item, &bytes);
			} else if (kind == "point") {
				read = ReadFloats(item, "point", 2, &bytes);
			} else if (kind == "rect") {
				read = ReadFloats(item, "rect", 4, &bytes);
			} else if (kind == "color") {
				read = ReadColor(item, &bytes);
			} else if (kind == "message") {
				read = ReadMessage(item, depth + 1, &bytes);
			} else {
				read = ReadNamedFile(item, &bytes);
			}
			if (!read)
				return false;
			// The first item sets the size for a fixed field. Files of 10 and 12 bytes in one
			// field are refused unless the definition says fixed = false.
			if (fixed && i == 0)
				firstSize = bytes.size();
			if (fixed && bytes.size() != firstSize)
				return Refuse(item, "the items of a fixed-size field must be of one size");
			if (message->AddData(name.c_str(), type, bytes.data(), ssize_t(bytes.size()), fixed)
				!= B_OK)
				return Refuse(item, "this item cannot go in field '" + name + "'");
		}
		return true;
	}

	bool ReadMessage(const toml::node& node, int depth, std::string* bytes)
	{
		// Counts from 0 for the outermost message, so 32 levels may lie within it and the next is
		// refused. This bounds the recursion between ReadMessage and ReadField.
		if (depth > kDeepest)
			return Refuse(node, "messages nested too deep");
		const toml::table* table = node.as_table();
		if (table == nullptr)
			return Refuse(node, "a message is a table: { what = \"ABCD\", fields = [...] }");
		for (auto&& [key, value] : *table) {
			if (key.str() != "what" && key.str() != "fields")
				return Refuse(key.source().begin, "unknown key '" + std::string(key.str())
					+ "' in a message (it holds what and fields)");
		}
		// A message without a what gets 0.
		uint32 what = 0;
		if (const toml::node* whatNode = table->get("what"); whatNode != nullptr
			&& !ReadWhat(*whatNode, &what))
			return false;
		BMessage message(what);
		if (const toml::node* fields = table->get("fields")) {
			const toml::array* list = fields->as_array();
			if (list == nullptr)
				return Refuse(*fields, "fields is an array of tables");
			for (const toml::node& field : *list) {
				if (!field.is_table())
					return Refuse(field, "a field is a table: { name = \"...\", int32 = 1 }");
				if (!ReadField(*field.as_table(), &message, depth))
					return false;
			}
		}
		ssize_t size = message.FlattenedSize();
		if (size <= 0)
			return Refuse(node, "the message cannot be flattened");
		// Replaces what the string held, where the other readers append. The callers pass an empty
		// string, so the flattened message is all it contains.
		bytes->resize(size_t(size));
		if (message.Flatten(bytes->data(), size) != B_OK)
			return Refuse(node, "the message cannot be flattened");
		return true;
	}

	// Works in a fixed order: sort the keys, set the kind's defaults, let type, id and name
	// override them, check for a duplicate, and then read the data. The resource joins the list as
	// the last step, so a failure leaves no half-read entry.
	bool ReadResource(const toml::table& table)
	{
		DefinedResource resource;
		resource.where = Where(table.source().begin);
		const toml::node* kindNode = nullptr;
		std::string kind;
		const toml::node* typeNode = nullptr;
		const toml::node* idNode = nullptr;
		const toml::node* nameNode = nullptr;
		const toml::node* modeNode = nullptr;
		for (auto&& [key, value] : table) {
			std::string word(key.str());
			if (word == "type")
				typeNode = &value;
			else if (word == "id")
				idNode = &value;
			else if (word == "name")
				nameNode = &value;
			else if (word == "mode")
				modeNode = &value;
			else if (!IsOneOf(word, kResourceKinds))
				return Refuse(key.source().begin, "unknown kind '" + word + "' (give one of "
					+ Listed(kResourceKinds) + ")");
			else if (kindNode != nullptr) {
				bool later = Before(kindNode->source().begin, value.source().begin);
				return Refuse(later ? value : *kindNode, "two kinds of data in one resource: '"
					+ (later ? kind : word) + "' and '" + (later ? word : kind) + "'");
			} else {
				kindNode = &value;
				kind = word;
			}
		}
		if (kindNode == nullptr)
			return Refuse(table, "the resource holds no data (give one of "
				+ Listed(kResourceKinds) + ")");
		if (modeNode != nullptr && kind != "image")
			return Refuse(*modeNode, "'mode' goes with 'image' only");

		// The kind's usual type, and for the application's own resources
		// their usual ID and name.
		bool shorthand = kind.rfind("app_", 0) == 0;
		const NumberKind* number = FindNumber(kind);
		resource.type = number != nullptr ? number->type
			: kind == "string" ? type_code(B_STRING_TYPE)
			: kind == "bool" ? type_code(B_BOOL_TYPE)
			: kind == "message" ? type_code(B_MESSAGE_TYPE)
			: kind == "app_signature" ? kSignatureType
			: kind == "app_flags" ? kFlagsType
			: kind == "app_version" ? kVersionType
			: type_code(B_RAW_TYPE);
		// These three kinds bring their own ID and name, so { app_flags = 1 } is complete by
		// itself. An id or name key given beside them still takes precedence.
		if (shorthand) {
			resource.id = app_resource::kId;
			resource.named = true;
			resource.name = kind == "app_signature" ? app_resource::kSignatureName
				: kind == "app_flags" ? app_resource::kFlagsName : app_resource::kVersionName;
		}
		if (typeNode != nullptr && !ReadType(*typeNode, &resource.type))
			return false;
		if (idNode == nullptr && !shorthand)
			return Refuse(table, "the resource needs an id");
		if (idNode != nullptr && !ReadId(*idNode, &resource.id))
			return false;
		if (nameNode != nullptr) {
			if (!ReadText(*nameNode, "name", &resource.name))
				return false;
			if (resource.name.find('\0') != std::string::npos)
				return Refuse(*nameNode, "a name holds no NUL");
			// The length with its NUL must fit in 16 bits, which allows at most 65534 bytes of
			// name.
			if (resource.name.size() + 1 > UINT16_MAX)
				return Refuse(*nameNode, "name too long");
			// Set for an empty name too, so a resource named "" is told apart from one given no
			// name.
			resource.named = true;
		}
		// Keyed by the final type and ID, after any overrides: a string and an int32 may both have
		// ID 1, two strings may not. The position stored is the one this resource will take when
		// it is appended, so nothing may be added to the list in between.
		auto [earlier, first] = fSeen.emplace(std::make_pair(resource.type, resource.id),
			fDefinition->fResources.size());
		if (!first)
			return Refuse(idNode != nullptr ? *idNode : static_cast<const toml::node&>(table),
				"resource " + CodeText(resource.type) + " " + std::to_string(resource.id)
				+ " is given twice (first at " + fDefinition->fResources[earlier->second].where
				+ ")");

		bool read = true;
		if (kind == "image") {
			resource.isImage = true;
			if (modeNode != nullptr) {
				std::string mode;
				if (!ReadText(*modeNode, "mode", &mode))
					return false;
				if (mode != "bitmap" && mode != "picture")
					return Refuse(*modeNode, "mode is \"bitmap\" or \"picture\"");
				resource.picture = mode == "picture";
			}
			read = ReadImage(*kindNode, &resource);
		} else if (kind == "file") {
			read = ReadNamedFile(*kindNode, &resource.data);
		} else if (kind == "string") {
			read = ReadText(*kindNode, "string", &resource.data);
			resource.data.push_back('\0');
		} else if (number != nullptr) {
			read = ReadNumber(*kindNode, *number, &resource.data);
		} else if (kind == "bool") {
			read = ReadBool(*kindNode, &resource.data);
		} else if (kind == "message") {
			read = ReadMessage(*kindNode, 0, &resource.data);
		} else if (kind == "app_signature") {
			read = ReadText(*kindNode, "app_signature", &resource.data);
			// The limit counts the NUL that is added below: 255 bytes pass, 256 do not.
			if (read && resource.data.size() + 1 > kSignatureSize)
				return Refuse(*kindNode, "string too long for its field: a signature holds at "
					"most " + std::to_string(kSignatureSize - 1) + " bytes");
			resource.data.push_back('\0');
		} else if (kind == "app_flags") {
			read = ReadInteger(*kindNode, *FindNumber("uint32"), &resource.data);
		} else {
			read = ReadVersion(*kindNode, &resource.data);
		}
		if (!read)
			return false;
		// Moves the resource out, so it must not be used after this line.
		fDefinition->fResources.push_back(std::move(resource));
		return true;
	}

	Definition* fDefinition;
	std::string fSource;
	std::string fFolder;
	// Null when the files are to be read from disk, as ReadFile asks. The map belongs to the
	// caller.
	const Definition::Pending* fPending;
	std::set<std::string> fNamed;
	std::map<std::pair<type_code, int32>, size_t> fSeen;   // -> the first's position
};

bool Definition::ReadFile(const std::string& path)
{
	// Cleared here as well as in ReadText, because a file that cannot be read returns before
	// ReadText runs and would leave the results of an earlier read.
	fResources.clear();
	fFiles.clear();
	fError.clear();
	std::string text;
	if (const char* reason = ReadWholeFile(path, &text)) {
		fError = path + ": " + reason;
		return false;
	}
	// File names in a definition are relative to the definition's own folder: "res/app.toml" gives
	// "res", and a bare "app.toml" gives an empty folder.
	std::string folder = std::filesystem::path(path).parent_path().string();
	return ReadText(text, path, folder, nullptr);
}

bool Definition::ReadText(const std::string& text, const std::string& source,
	const std::string& folder, const Pending* pending)
{
	fResources.clear();
	fFiles.clear();
	fError.clear();
	DefinitionReader reader(this, source, folder, pending);
	if (reader.Read(text))
		return true;
	// A failed read leaves no partial list to be used by mistake. The files stay listed, up to and
	// including the one that failed, if a file was the cause.
	fResources.clear();
	return false;
}
