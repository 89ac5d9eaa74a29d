// tamsel-res build and dump: a resource file written as a TOML definition,
// built into the very bytes add writes, and dumped back into a definition
// that builds the same file again.
#include "CliSupport.h"

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <regex>

using namespace cli;

namespace {

// Builds expected resource bytes by hand and checks the build and dump commands against them,
// running the program on files in temporary folders. The byte helpers feed the table of kinds; its
// rows, like those of the table of errors, each become one parameterized test that goes through
// Build. The round-trip tests go the other way: they make or take a resource file, send it through
// DumpAndBuild and compare the result with the start. EveryField and kEveryFieldText describe one
// message twice, in code and as a definition, so the two must change together.
std::string Little(uint64 value, size_t size)
{
	std::string bytes;
	// Lowest byte first whatever the host's own order: 0x12345678 in 4 bytes gives 78 56 34 12.
	for (size_t i = 0; i < size; i++)
		bytes.push_back(char((value >> (8 * i)) & 0xff));
	return bytes;
}

// Copies the bits out with memcpy, since reading a float through an integer pointer is undefined;
// 1.5 has the bits 0x3fc00000 and gives 00 00 c0 3f.
std::string FloatBytes(float value)
{
	uint32 bits;
	memcpy(&bits, &value, 4);
	return Little(bits, 4);
}

std::string DoubleBytes(double value)
{
	uint64 bits;
	memcpy(&bits, &value, 8);
	return Little(bits, 8);
}

// Fills up with NULs, so "Short" in 64 becomes 5 characters and 59 NULs. A text longer than size
// is cut, and one exactly as long gets no NUL.
std::string Padded(const std::string& text, size_t size)
{
	std::string bytes = text;
	bytes.resize(size, '\0');
	return bytes;
}

// Five 4-byte numbers, then two fixed text fields: 20 + 64 + 256 = 340 bytes, whatever the texts'
// lengths.
std::string Version(uint32 major, uint32 middle, uint32 minor, uint32 variety, uint32 internal,
	const std::string& shortInfo, const std::string& longInfo)
{
	return Little(major, 4) + Little(middle, 4) + Little(minor, 4) + Little(variety, 4)
		+ Little(internal, 4) + Padded(shortInfo, 64) + Padded(longInfo, 256);
}

// The message every field type goes into, as a definition writes it and as
// the message kit makes it.
const char* const kEveryFieldText = R"(message = { what = "TEST", fields = [
	{ name = "s", string = ["one", "two", ""] },
	{ name = "i8", int8 = -8 },
	{ name = "i16", int16 = [-16, 16] },
	{ name = "i32", int32 = 2147483647 },
	{ name = "i64", int64 = -9223372036854775808 },
	{ name = "u8", uint8 = 255 },
	{ name = "u16", uint16 = 65535 },
	{ name = "u32", uint32 = 4294967295 },
	{ name = "u64", uint64 = 9223372036854775807 },
	{ name = "f", float = [1.5, -0.25] },
	{ name = "d", double = 3.141592653589793 },
	{ name = "b", bool = [true, false] },
	{ name = "p", point = [[1, 2], [3.5, 4.5]] },
	{ name = "r", rect = [0, 0, 15, 31] },
	{ name = "c", color = [10, 20, 30, 40] },
	{ name = "raw", file = "raw.bin" },
	{ name = "var", type = "ABCD", fixed = false, file = ["raw.bin", "other.bin"] },
	{ name = "m", message = { what = 7, fields = [ { name = "x", int32 = 1 } ] } },
	{ name = "empty", message = [{ what = "NONE" }, { what = 0 }] },
] }
)";

// Adds the fields of kEveryFieldText in the same order, with the same types and values, because
// the tests compare the flattened bytes as a whole. A field added to one must go to the same place
// in the other.
BMessage EveryField()
{
	BMessage message('TEST');
	message.AddString("s", "one");
	message.AddString("s", "two");
	message.AddString("s", "");
	message.AddInt8("i8", -8);
	message.AddInt16("i16", -16);
	message.AddInt16("i16", 16);
	message.AddInt32("i32", INT32_MAX);
	message.AddInt64("i64", INT64_MIN);
	uint8 u8 = 255;
	message.AddData("u8", B_UINT8_TYPE, &u8, 1);
	uint16 u16 = 65535;
	message.AddData("u16", B_UINT16_TYPE, &u16, 2);
	uint32 u32 = UINT32_MAX;
	message.AddData("u32", B_UINT32_TYPE, &u32, 4);
	// The largest number a TOML integer, which is signed and 64 bits wide, can write; UINT64_MAX
	// would not fit.
	uint64 u64 = INT64_MAX;
	message.AddData("u64", B_UINT64_TYPE, &u64, 8);
	message.AddFloat("f", 1.5f);
	message.AddFloat("f", -0.25f);
	message.AddDouble("d", 3.141592653589793);
	message.AddBool("b", true);
	message.AddBool("b", false);
	message.AddPoint("p", BPoint(1, 2));
	message.AddPoint("p", BPoint(3.5f, 4.5f));
	message.AddRect("r", BRect(0, 0, 15, 31));
	message.AddColor("c", rgb_color{10, 20, 30, 40});
	message.AddData("raw", B_RAW_TYPE, "\x01\x02\x03", 3);
	// The last argument marks the field as not of fixed size, matching fixed = false in the text,
	// as its two items are 3 and 4 bytes long.
	message.AddData("var", 'ABCD', "\x01\x02\x03", 3, false);
	message.AddData("var", 'ABCD', "four", 4, false);
	BMessage nested(7);
	nested.AddInt32("x", 1);
	message.AddMessage("m", &nested);
	BMessage none('NONE');
	BMessage zero(0);
	message.AddMessage("empty", &none);
	message.AddMessage("empty", &zero);
	return message;
}

// The static string lives until the program ends, so the c_str() that KindCases keeps in a row
// stays valid after the table is returned.
const std::string& EveryFieldBody()
{
	static const std::string body = std::string("id = 0\n") + kEveryFieldText;
	return body;
}

struct KindCase {
	const char* label;
	const char* body;       // the lines of one [[resource]] table
	type_code type;
	int32 id;
	const char* name;
	// A std::string, as the bytes may hold NULs. The message_every_field row leaves it empty and
	// the test fills in the expected bytes.
	std::string data;
};

// Rows without a type show the one their kind brings along, such as B_RAW_TYPE for file. The app_
// kinds also bring id 1 and a BEOS: name, unless the table gives its own, as
// app_version_numbers_given_id does with id 4 and name v.
std::vector<KindCase> KindCases()
{
	// A literal turned into a string without a length ends at its first NUL, so "text/x\0" is
	// given as 7 bytes. The 5 letters of héllo take 6 bytes in UTF-8, and the closing NUL is added
	// after them.
	return {
		{"string", "id = 5\nname = \"s\"\nstring = \"h\u00e9llo\"", B_STRING_TYPE, 5, "s",
			std::string("h\xc3\xa9llo", 6) + std::string(1, '\0')},
		{"string_typed", "type = \"MIMS\"\nid = 2\nname = \"BEOS:TYPE\"\nstring = \"text/x\"",
			'MIMS', 2, "BEOS:TYPE", std::string("text/x\0", 7)},
		{"int8", "id = 1\nint8 = -5", B_INT8_TYPE, 1, "", Little(uint8(-5), 1)},
		{"int16", "id = 1\nint16 = -2", B_INT16_TYPE, 1, "", Little(uint16(-2), 2)},
		{"int32", "id = 1\nint32 = 305419896", B_INT32_TYPE, 1, "", "\x78\x56\x34\x12"},
		{"int64", "id = 1\nint64 = -1", B_INT64_TYPE, 1, "", std::string(8, '\xff')},
		{"uint8", "id = 1\nuint8 = 255", B_UINT8_TYPE, 1, "", "\xff"},
		{"uint16", "id = 1\nuint16 = 65535", B_UINT16_TYPE, 1, "", "\xff\xff"},
		{"uint32", "id = 1\nuint32 = 4294967295", B_UINT32_TYPE, 1, "", std::string(4, '\xff')},
		{"uint64", "id = 1\nuint64 = 9223372036854775807", B_UINT64_TYPE, 1, "",
			Little(uint64(INT64_MAX), 8)},
		{"float", "id = 1\nfloat = 1.5", B_FLOAT_TYPE, 1, "", FloatBytes(1.5f)},
		{"double", "id = 1\ndouble = 0.1", B_DOUBLE_TYPE, 1, "", DoubleBytes(0.1)},
		{"bool", "id = 1\nbool = true", B_BOOL_TYPE, 1, "", "\x01"},
		{"file", "id = 9\nname = \"blob\"\nfile = \"raw.bin\"", B_RAW_TYPE, 9, "blob",
			"\x01\x02\x03"},
		{"file_typed_by_name", "type = \"B_ASCII_TYPE\"\nid = 1\nfile = \"other.bin\"",
			B_ASCII_TYPE, 1, "", "four"},
		{"id_characters", "type = \"ICON\"\nid = \"'ABCD'\"\nfile = \"raw.bin\"", 'ICON', 'ABCD',
			"", "\x01\x02\x03"},
		{"negative_id", "id = -7\nint32 = 0", B_INT32_TYPE, -7, "", Little(0, 4)},
		{"app_signature", "app_signature = \"application/x-vnd.test\"", 'MIMS', 1,
			"BEOS:APP_SIG", std::string("application/x-vnd.test\0", 23)},
		{"app_flags", "app_flags = 0x00000005", 'APPF', 1, "BEOS:APP_FLAGS", Little(5, 4)},
		{"app_version",
			"app_version = { major = 2, middle = 1, minor = 3, variety = \"gamma\", "
			"internal = 9, short_info = \"Short\", long_info = \"Long info\" }",
			'APPV', 1, "BEOS:APP_VERSION", Version(2, 1, 3, 3, 9, "Short", "Long info")},
		{"app_version_numbers_given_id",
			"id = 4\nname = \"v\"\napp_version = { major = 1, variety = 5 }", 'APPV', 4, "v",
			Version(1, 0, 0, 5, 0, "", "")},
		{"message_every_field", EveryFieldBody().c_str(), B_MESSAGE_TYPE, 0, "", ""},
	};
}

// Holds the data that EveryField and KindCases expect from raw.bin and other.bin. A failed ASSERT
// leaves only this function, and the calling test goes on.
void WriteDataFiles(const TempFolder& folder)
{
	ASSERT_TRUE(WriteWhole(folder / "raw.bin", "\x01\x02\x03"));
	ASSERT_TRUE(WriteWhole(folder / "other.bin", "four"));
}

// Builds text as def.toml in folder into out.rsrc.
Result Build(const TempFolder& folder, const std::string& text,
	const std::vector<std::string>& more = {})
{
	// The run starts in folder and is given bare names, so messages begin with def.toml and not
	// with a temporary path that differs each time.
	WriteWhole(folder / "def.toml", text);
	std::vector<std::string> args = {"build", "def.toml", "-o", "out.rsrc"};
	args.insert(args.end(), more.begin(), more.end());
	return cli::Run(args, {folder.Path()});
}

// Sorted, as a directory is read in no fixed order, so that listings from before and after a run
// can be compared. Names only: changed contents do not show here.
std::vector<std::string> FolderListing(const std::string& path)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(path))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// The images of the fixtures that add reads: every suite file but those
// made to be refused.
std::vector<std::string> ImageFixtures()
{
	std::vector<std::string> images;
	const char* const folders[] = {"png", "bmp", "jpeg", "webp", "other"};
	const char* const extensions[] = {".png", ".bmp", ".jpg", ".webp", ".pam", ".pgm", ".ppm",
		".tiff"};
	for (const char* folder : folders) {
		std::string path = Fixture(std::string("images/") + folder);
		for (const auto& entry : std::filesystem::directory_iterator(path)) {
			std::string leaf = entry.path().filename().string();
			std::string extension = entry.path().extension().string();
			if (std::find(std::begin(extensions), std::end(extensions), extension)
				== std::end(extensions))
				continue;
			// rfind from position 0 can match only at the start, which makes it a prefix test. A
			// leading x marks the refused files in the png folder alone; bad- does so in each
			// folder.
			if ((strcmp(folder, "png") == 0 && leaf[0] == 'x') || leaf.rfind("bad-", 0) == 0)
				continue;
			if (strcmp(folder, "jpeg") == 0 && extension != ".jpg")
				continue;
			images.push_back(entry.path().string());
		}
	}
	// Directories are read in no fixed order, so sorting keeps the order in which the images reach
	// add the same everywhere.
	std::sort(images.begin(), images.end());
	return images;
}

// Dumps file into folder/dump and builds that into folder/rebuilt.rsrc.
std::string DumpAndBuild(const TempFolder& folder, const std::string& file)
{
	// EXPECT and not ASSERT, as ASSERT can only return from a function without a result. The path
	// is returned even when a step failed.
	Result dumped = cli::Run({"dump", file, "-o", folder / "dump"});
	EXPECT_EQ(dumped.status, 0) << dumped.err;
	std::string stem = std::filesystem::path(file).stem().string();
	Result built = cli::Run({"build", folder / ("dump/" + stem + ".toml"), "-o",
		folder / "rebuilt.rsrc"});
	EXPECT_EQ(built.status, 0) << built.err;
	return folder / "rebuilt.rsrc";
}

// A fenced block of README.md: the one of this language after the line
// that holds marker.
std::string ReadmeBlock(const std::string& marker, const std::string& language)
{
	std::string readme = ReadWhole(TAMSEL_SOURCE_DIR "/README.md");
	size_t at = readme.find(marker);
	if (at == std::string::npos)
		return "";
	size_t start = readme.find("```" + language + "\n", at);
	if (start == std::string::npos)
		return "";
	// Three backticks and a newline make 4, so for toml the block starts 8 characters on.
	start += 4 + language.size();
	size_t end = readme.find("```\n", start);
	// The newline before the closing fence stays in, so that the block can equal a whole file. Not
	// found gives an empty string, which the calling test does not accept.
	return end == std::string::npos ? "" : readme.substr(start, end - start);
}

}  // namespace

TEST(BuildDefinition, ReadmeExampleBuildsAndListsAsDocumented)
{
	const std::string example = TAMSEL_SOURCE_DIR "/data/example";
	std::string definition = ReadWhole(example + "/app.toml");
	ASSERT_FALSE(definition.empty());
	EXPECT_EQ(ReadmeBlock("data/example/app.toml", "toml"), definition)
		<< "README.md shows another definition than data/example/app.toml";
	std::string listing = ReadmeBlock("tamsel-res list app.rsrc", "text");
	ASSERT_FALSE(listing.empty());

	TempFolder folder;
	Result built = cli::Run({"build", example + "/app.toml", "-o", folder / "app.rsrc"});
	ASSERT_EQ(built.status, 0) << built.err;
	Result listed = cli::Run({"list", folder / "app.rsrc"});
	ASSERT_EQ(listed.status, 0) << listed.err;
	EXPECT_EQ(listed.out, listing);

	std::vector<Stored> stored = ReadResources(folder / "app.rsrc");
	ASSERT_EQ(stored.size(), 6u);
	EXPECT_EQ(stored[0].data, std::string("application/x-vnd.example-clock\0", 32));
	EXPECT_EQ(stored[1].data, Little(1, 4));
	EXPECT_EQ(stored[2].data, Version(1, 2, 0, 5, 3, "Clock 1.2",
		"Clock 1.2: the time, and nothing else"));
	EXPECT_EQ(stored[4].data, std::string("Good morning\0", 13));
	BMessage types(0);
	types.AddString("types", "text/plain");
	types.AddString("types", "image/png");
	EXPECT_EQ(stored[5].data, Flattened(types));

	// The image is what add stores.
	Result added = cli::Run({"add", folder / "added.rsrc", example + "/icon.png", "--id", "1",
		"--name", "face"});
	ASSERT_EQ(added.status, 0) << added.err;
	std::vector<Stored> byAdd = ReadResources(folder / "added.rsrc");
	ASSERT_EQ(byAdd.size(), 1u);
	EXPECT_EQ(stored[3].type, B_RAW_TYPE);
	EXPECT_EQ(stored[3].data, byAdd[0].data);
}

class BuildKind : public testing::TestWithParam<KindCase> {};

// Wraps the row's lines in one [[resource]] table and checks type, id, name and bytes of the
// single resource that comes out, with nothing on the error output even for rows that leave out
// the type.
TEST_P(BuildKind, GivesTheBytesOfItsKind)
{
	const KindCase& kind = GetParam();
	TempFolder folder;
	WriteDataFiles(folder);
	Result built = Build(folder, std::string("[[resource]]\n") + kind.body + "\n");
	ASSERT_EQ(built.status, 0) << built.err;
	EXPECT_EQ(built.err, "");
	std::vector<Stored> stored = ReadResources(folder / "out.rsrc");
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0].type, kind.type);
	EXPECT_EQ(stored[0].id, kind.id);
	EXPECT_EQ(stored[0].name, kind.name);
	std::string expected = kind.data;
	if (std::string(kind.label) == "message_every_field")
		expected = Flattened(EveryField());
	EXPECT_EQ(stored[0].data, expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BuildKind, testing::ValuesIn(KindCases()),
	[](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// Makes the same three resources by build and by add, then compares the whole files. The first
// image has no mode and the second says bitmap, yet add takes both without --picture, so bitmap is
// shown to be the default.
TEST(BuildDefinition, ImagesAreWhatAddStoresInBothModes)
{
	TempFolder folder;
	std::string png = Fixture("images/png/basn6a08.png");
	std::string gray = Fixture("images/png/basn0g08.png");
	std::string text = "[[resource]]\nid = 3\nname = \"a\"\nimage = \"" + png + "\"\n"
		"[[resource]]\nid = 4\nname = \"b\"\nimage = \"" + gray + "\"\nmode = \"bitmap\"\n"
		"[[resource]]\nid = 5\nname = \"c\"\nimage = \"" + png + "\"\nmode = \"picture\"\n";
	Result built = Build(folder, text);
	ASSERT_EQ(built.status, 0) << built.err;
	// Two images from id 3 on take ids 3 and 4; each is then renamed to the name the definition
	// gives.
	ASSERT_EQ(cli::Run({"add", folder / "add.rsrc", png, gray, "--id", "3"}).status, 0);
	ASSERT_EQ(cli::Run({"rename", folder / "add.rsrc", "--id", "3", "--new-name", "a"}).status, 0);
	ASSERT_EQ(cli::Run({"rename", folder / "add.rsrc", "--id", "4", "--new-name", "b"}).status, 0);
	ASSERT_EQ(cli::Run({"add", folder / "add.rsrc", png, "--id", "5", "--name", "c",
		"--picture"}).status, 0);
	EXPECT_EQ(ReadWhole(folder / "out.rsrc"), ReadWhole(folder / "add.rsrc"));
}

struct ErrorCase {
	const char* label;
	const char* text;       // the whole definition
	const char* error;      // what follows "tamsel-res: "
};

// Each row's place is line and column, both counted from 1. In uint8 = 256 the value starts at
// column 9, so the error is at 3:9; an unknown key is named at its own column 1, and a resource
// lacking an id or data at its [[resource]] line, 1:1.
std::vector<ErrorCase> ErrorCases()
{
	// Several rows sit just past a limit: 256 for uint8, -129 for int8, 2147483648 for an id, and
	// a short_info of 64 bytes, whose 64-byte field keeps one for the closing NUL. In
	// duplicate_shorthand, app_flags stands for type APPF and id 1, so the full form clashes with
	// it.
	return {
		{"syntax", "[[resource]]\nid = \n",
			"def.toml:2:6: Error while parsing key-value pair: expected value, saw '\\n'"},
		{"unknown_kind", "[[resource]]\nid = 1\nimagee = \"a.png\"\n",
			"def.toml:3:1: unknown kind 'imagee' (give one of image, file, string, int8, int16, "
			"int32, int64, uint8, uint16, uint32, uint64, float, double, bool, message, "
			"app_signature, app_flags or app_version)"},
		{"two_kinds", "[[resource]]\nid = 1\nstring = \"a\"\nint32 = 5\n",
			"def.toml:4:9: two kinds of data in one resource: 'string' and 'int32'"},
		{"no_kind", "[[resource]]\nid = 1\nname = \"x\"\n",
			"def.toml:1:1: the resource holds no data (give one of image, file, string, int8, "
			"int16, int32, int64, uint8, uint16, uint32, uint64, float, double, bool, message, "
			"app_signature, app_flags or app_version)"},
		{"missing_file", "[[resource]]\nid = 1\nfile = \"missing.bin\"\n",
			"def.toml:3:8: no such file: missing.bin"},
		{"missing_image", "[[resource]]\nid = 1\nimage = \"missing.png\"\n",
			"def.toml:3:9: no such file: missing.png"},
		{"missing_field_file",
			"[[resource]]\nid = 1\nmessage = { fields = [ { name = \"d\", file = \"gone\" } ] }\n",
			"def.toml:3:45: no such file: gone"},
		{"id_not_valid", "[[resource]]\nid = \"FIVECC\"\nint32 = 1\n",
			"def.toml:2:6: ID not valid: give a number, or up to four characters"},
		{"id_out_of_range", "[[resource]]\nid = 2147483648\nint32 = 1\n",
			"def.toml:2:6: ID not valid: 2147483648 is out of range"},
		{"no_id", "[[resource]]\nint32 = 1\n", "def.toml:1:1: the resource needs an id"},
		{"type_not_valid", "[[resource]]\ntype = \"AB\"\nid = 1\nint32 = 1\n",
			"def.toml:2:8: type not valid: 'AB' (four characters, or a name such as B_RAW_TYPE)"},
		{"duplicate", "[[resource]]\nid = 1\nint32 = 1\n\n[[resource]]\nid = 1\nint32 = 2\n",
			"def.toml:6:6: resource 'LONG' 1 is given twice (first at def.toml:1:1)"},
		{"duplicate_shorthand",
			"[[resource]]\napp_flags = 0\n[[resource]]\ntype = \"APPF\"\nid = 1\nfile = \"raw.bin\"\n",
			"def.toml:5:6: resource 'APPF' 1 is given twice (first at def.toml:1:1)"},
		{"uint8_out_of_range", "[[resource]]\nid = 1\nuint8 = 256\n",
			"def.toml:3:9: value out of range: 256 does not fit in uint8"},
		{"int8_out_of_range", "[[resource]]\nid = 1\nint8 = -129\n",
			"def.toml:3:8: value out of range: -129 does not fit in int8"},
		{"flags_out_of_range", "[[resource]]\napp_flags = -1\n",
			"def.toml:2:13: value out of range: -1 does not fit in uint32"},
		{"field_out_of_range",
			"[[resource]]\nid = 1\nmessage = { fields = [ { name = \"c\", color = [1, 2, 300, 4] } ] }\n",
			"def.toml:3:53: value out of range: 300 does not fit in uint8"},
		{"float_out_of_range", "[[resource]]\nid = 1\nfloat = 1e39\n",
			"def.toml:3:9: value out of range: does not fit in a float"},
		{"short_info_too_long",
			"[[resource]]\napp_version = { short_info = "
			"\"0123456789012345678901234567890123456789012345678901234567890123\" }\n",
			"def.toml:2:30: string too long for its field: short_info holds at most 63 bytes, "
			"this is 64"},
		{"unknown_top_level", "title = \"x\"\n",
			"def.toml:1:1: unknown key 'title' (a definition holds [[resource]] tables)"},
		{"mode_without_image", "[[resource]]\nid = 1\nmode = \"picture\"\nfile = \"raw.bin\"\n",
			"def.toml:3:8: 'mode' goes with 'image' only"},
		{"bad_mode", "[[resource]]\nid = 1\nimage = \"raw.bin\"\nmode = \"vector\"\n",
			"def.toml:4:8: mode is \"bitmap\" or \"picture\""},
		{"image_unreadable", "[[resource]]\nid = 1\nint32 = 1\n[[resource]]\nid = 2\nimage = \"raw.bin\"\n",
			"def.toml:6:9: image truncated, corrupt or of no known format: raw.bin"},
		{"field_twice",
			"[[resource]]\nid = 1\nmessage = { fields = [ { name = \"a\", int32 = 1 }, "
			"{ name = \"a\", int32 = 2 } ] }\n",
			"def.toml:3:60: field 'a' is given twice"},
	};
}

class BuildError : public testing::TestWithParam<ErrorCase> {};

TEST_P(BuildError, NamesThePlaceAndWritesNothing)
{
	const ErrorCase& error = GetParam();
	TempFolder folder;
	WriteDataFiles(folder);
	// What was there before stays as it was.
	ASSERT_EQ(Build(folder, "[[resource]]\nid = 1\nstring = \"before\"\n").status, 0);
	std::string before = ReadWhole(folder / "out.rsrc");
	// Taken after the first build, so def.toml and out.rsrc are already listed. The next Build
	// replaces the text of def.toml without changing the list, while an out.d or a leftover
	// temporary file would show as a new name.
	std::vector<std::string> names = FolderListing(folder.Path());

	Result built = Build(folder, error.text, {"--deps", "out.d"});
	EXPECT_EQ(built.status, 1);
	EXPECT_EQ(built.err, std::string("tamsel-res: ") + error.error + "\n");
	EXPECT_EQ(ReadWhole(folder / "out.rsrc"), before);
	EXPECT_EQ(FolderListing(folder.Path()), names);
}

INSTANTIATE_TEST_SUITE_P(Errors, BuildError, testing::ValuesIn(ErrorCases()),
	[](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

TEST(BuildDefinition, NothingIsMadeWhenTheOutputIsNew)
{
	TempFolder folder;
	Result built = Build(folder, "[[resource]]\nid = 1\nfile = \"missing\"\n");
	EXPECT_EQ(built.status, 1);
	EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{"def.toml"});
}

TEST(BuildDefinition, NeverWritesOverWhatItReads)
{
	TempFolder folder;
	WriteDataFiles(folder);
	const std::string text = "[[resource]]\nid = 1\nfile = \"raw.bin\"\n";
	ASSERT_TRUE(WriteWhole(folder / "def.toml", text));
	// The last two name one file in two ways, so comparing the names as text would not be enough
	// to notice it.
	for (const char* output : {"def.toml", "raw.bin", "./raw.bin"}) {
		Result built = cli::Run({"build", "def.toml", "-o", output}, {folder.Path()});
		EXPECT_EQ(built.status, 1) << output;
		EXPECT_NE(built.err.find("cannot be its output"), std::string::npos) << built.err;
	}
	// The refusal has to come before the output is opened for writing, or the files would already
	// be emptied.
	EXPECT_EQ(ReadWhole(folder / "def.toml"), text);
	EXPECT_EQ(ReadWhole(folder / "raw.bin"), "\x01\x02\x03");
}

TEST(BuildDefinition, SameBytesTwiceAndFromAnotherFolder)
{
	TempFolder folder;
	WriteDataFiles(folder);
	// The data sits beside the definition and not in the folder the first builds run from, so
	// names in a definition must be looked up from its own folder.
	std::filesystem::create_directories(folder / "res");
	std::string icon = Fixture("images/png/basn6a08.png");
	std::filesystem::copy_file(icon, folder / "res/icon.png");
	WriteWhole(folder / "res/raw.bin", "\x01\x02\x03");
	WriteWhole(folder / "res/other.bin", "four");
	std::string text = "[[resource]]\napp_signature = \"application/x-vnd.same\"\n"
		"[[resource]]\nid = 1\nname = \"icon\"\nimage = \"icon.png\"\n"
		"[[resource]]\nid = 2\nname = \"icon\"\nimage = \"icon.png\"\nmode = \"picture\"\n"
		"[[resource]]\nid = 3\nfile = \"raw.bin\"\n[[resource]]\nid = 4\n" + std::string(kEveryFieldText);
	ASSERT_TRUE(WriteWhole(folder / "res/def.toml", text));

	// The first two runs differ only in the output's name, the third starts in the definition's
	// folder, and the fourth starts in / with a full path and no -o.
	ASSERT_EQ(cli::Run({"build", "res/def.toml", "-o", "one.rsrc"}, {folder.Path()}).status, 0);
	ASSERT_EQ(cli::Run({"build", "res/def.toml", "-o", "two.rsrc"}, {folder.Path()}).status, 0);
	ASSERT_EQ(cli::Run({"build", "def.toml", "-o", "../three.rsrc"}, {folder / "res"}).status, 0);
	ASSERT_EQ(cli::Run({"build", folder / "res/def.toml"}, {"/"}).status, 0);
	std::string one = ReadWhole(folder / "one.rsrc");
	EXPECT_EQ(ReadResources(folder / "one.rsrc").size(), 5u);
	EXPECT_EQ(ReadWhole(folder / "two.rsrc"), one);
	EXPECT_EQ(ReadWhole(folder / "three.rsrc"), one);
	// Without -o, the definition's name with .rsrc.
	EXPECT_EQ(ReadWhole(folder / "res/def.rsrc"), one);
}

// Tamsel's and tamsel-res's own files come back whole, byte for byte.
TEST(DumpDefinition, AddedImagesBuildBackByteForByteInBothModes)
{
	std::vector<std::string> images = ImageFixtures();
	// Without a lower bound, nearly empty fixture folders would let the test pass having tried
	// little.
	ASSERT_GT(images.size(), 150u);
	for (bool picture : {false, true}) {
		SCOPED_TRACE(picture ? "pictures" : "bitmaps");
		TempFolder folder;
		std::vector<std::string> args = {"add", folder / "added.rsrc"};
		args.insert(args.end(), images.begin(), images.end());
		if (picture)
			args.push_back("--picture");
		Result added = cli::Run(args);
		ASSERT_EQ(added.status, 0) << added.err;
		std::string rebuilt = DumpAndBuild(folder, folder / "added.rsrc");
		EXPECT_EQ(ReadWhole(rebuilt), ReadWhole(folder / "added.rsrc"));
		// Each one as an image, not as bytes.
		std::string definition = ReadWhole(folder / "dump/added.toml");
		// The newline in the pattern counts only image keys at the start of a line, and at++ moves
		// past the one just found so the search goes on. Dumping an image as a plain file could
		// also rebuild the same bytes, so only this count tells the two apart.
		size_t count = 0;
		for (size_t at = 0; (at = definition.find("\nimage = ", at)) != std::string::npos; at++)
			count++;
		EXPECT_EQ(count, images.size());
	}
}

TEST(DumpDefinition, EveryKindBuildsBackByteForByte)
{
	TempFolder folder;
	BMessage every = EveryField();
	// Resources are told apart by type and id together, so many types share id 12. Some rows hold
	// what their type's usual kind cannot express: UINT64_MAX is above TOML's largest integer, a
	// bool of 2 is neither true nor false, 'MSGG' 15 is no flattened message, and string 16 has a
	// NUL inside. These must still come back byte for byte.
	std::vector<Stored> resources = {
		{'MIMS', 1, "BEOS:APP_SIG", std::string("application/x-vnd.all\0", 22)},
		{'APPF', 1, "BEOS:APP_FLAGS", Little(4, 4)},
		{'APPV', 1, "BEOS:APP_VERSION", Version(3, 2, 1, 2, 7, "Short \"q\"", "Long\n\ttabbed")},
		{B_STRING_TYPE, 10, "text", std::string("line one\nline \\two\x01\0", 20)},
		{B_MESSAGE_TYPE, 11, "every field", Flattened(every)},
		{B_INT8_TYPE, 12, "", Little(uint8(-3), 1)},
		{B_INT16_TYPE, 12, "", Little(uint16(-300), 2)},
		{B_INT32_TYPE, 12, "", Little(uint32(-70000), 4)},
		{B_INT64_TYPE, 12, "", Little(uint64(-5000000000LL), 8)},
		{B_UINT32_TYPE, 12, "", Little(3000000000u, 4)},
		{B_UINT64_TYPE, 12, "too large for TOML", Little(UINT64_MAX, 8)},
		{B_FLOAT_TYPE, 12, "", FloatBytes(0.1f)},
		{B_DOUBLE_TYPE, 12, "", DoubleBytes(-1e300)},
		{B_BOOL_TYPE, 12, "", "\x01"},
		{B_BOOL_TYPE, 13, "not a bool", "\x02"},
		{B_RAW_TYPE, 14, "raw", std::string("\0\1\2\3\xff", 5)},
		{'MSGG', 15, "not a message", "1BOFgarbage"},
		{B_STRING_TYPE, 16, "not text", std::string("a\0b\0", 4)},
		{'\x01\x02\x03\x04', -1, "unprintable type", "x"},
		{B_RAW_TYPE, 17, "", ""},
	};
	MakeResourceFile(folder / "kinds.rsrc", resources);
	std::string rebuilt = DumpAndBuild(folder, folder / "kinds.rsrc");
	EXPECT_EQ(ReadWhole(rebuilt), ReadWhole(folder / "kinds.rsrc"));
	std::string definition = ReadWhole(folder / "dump/kinds.toml");
	// The bytes could match even if dump had written each resource as a plain file, so these look
	// for the readable kinds in the definition itself.
	EXPECT_NE(definition.find("app_signature = \"application/x-vnd.all\""), std::string::npos);
	EXPECT_NE(definition.find("app_flags = 0x00000004"), std::string::npos);
	EXPECT_NE(definition.find("app_version = { major = 3,"), std::string::npos);
	EXPECT_NE(definition.find("message = { what = \"TEST\", fields = ["), std::string::npos);
	EXPECT_NE(definition.find("int64 = -5000000000"), std::string::npos);
	EXPECT_NE(definition.find("{ name = \"p\", point = [[1.0, 2.0], [3.5, 4.5]] }"),
		std::string::npos);
}

TEST(DumpDefinition, OneAndTwoHundredResources)
{
	for (int count : {1, 200}) {
		SCOPED_TRACE(count);
		TempFolder folder;
		std::vector<Stored> resources;
		for (int i = 0; i < count; i++) {
			BMessage message('M' << 24 | i);
			message.AddInt32("i", i);
			message.AddString("s", std::to_string(i));
			// Four kinds in turn, so 200 resources hold 50 of each, while a count of 1 holds just
			// the string.
			switch (i % 4) {
				case 0:
					resources.push_back({B_STRING_TYPE, i, "s" + std::to_string(i),
						std::to_string(i * 7) + std::string(1, '\0')});
					break;
				case 1:
					resources.push_back({B_INT32_TYPE, i, "", Little(uint32(i), 4)});
					break;
				case 2:
					resources.push_back({B_MESSAGE_TYPE, i, "m", Flattened(message)});
					break;
				default:
					// i bytes of value i: three of 03 for i = 3, up to 199 of c7 for i = 199.
					resources.push_back({'DATA', i, "d", std::string(size_t(i), char(i))});
			}
		}
		MakeResourceFile(folder / "many.rsrc", resources);
		std::string rebuilt = DumpAndBuild(folder, folder / "many.rsrc");
		EXPECT_EQ(ReadWhole(rebuilt), ReadWhole(folder / "many.rsrc"));
	}
}

// Files the platform made: the same listing, and the same bytes in every
// resource, and extract gives the same of each.
TEST(DumpDefinition, FixturesListAndExtractTheSame)
{
	for (const char* name : {"stopwatch", "begadu", "becasso"}) {
		SCOPED_TRACE(name);
		std::string fixture = Fixture(std::string("rsrc/") + name + ".rsrc");
		TempFolder folder;
		std::string rebuilt = DumpAndBuild(folder, fixture);
		Result before = cli::Run({"list", fixture});
		Result after = cli::Run({"list", rebuilt});
		ASSERT_EQ(before.status, 0);
		EXPECT_EQ(after.out, before.out);
		std::vector<Stored> original = ReadResources(fixture);
		std::vector<Stored> again = ReadResources(rebuilt);
		ASSERT_EQ(again.size(), original.size());
		for (size_t i = 0; i < original.size(); i++) {
			EXPECT_EQ(again[i].type, original[i].type) << i;
			EXPECT_EQ(again[i].id, original[i].id) << i;
			EXPECT_EQ(again[i].name, original[i].name) << i;
			EXPECT_EQ(again[i].data, original[i].data) << i;
			// --index counts from 1, so the resource at i = 0 is extracted with 1.
			std::string index = std::to_string(i + 1);
			Result a = cli::Run({"extract", fixture, "--index", index});
			Result b = cli::Run({"extract", rebuilt, "--index", index});
			EXPECT_EQ(a.status, b.status) << i;
			EXPECT_EQ(a.out, b.out) << i;
		}
	}
	// What the platform's tools write is read as what it is.
	TempFolder folder;
	DumpAndBuild(folder, Fixture("rsrc/stopwatch.rsrc"));
	std::string definition = ReadWhole(folder / "dump/stopwatch.toml");
	EXPECT_NE(definition.find("app_signature = \"application/x-vnd.StopWatch\""),
		std::string::npos);
	EXPECT_NE(definition.find("app_version = { major = 1, middle = 1, minor = 0, variety = "
		"\"beta\", internal = 0, short_info = \"StopWatch\", long_info = \"A simple stopwatch "
		"application.\" }"), std::string::npos);
}

TEST(DumpDefinition, RefusesWhatADefinitionCannotHoldAndWritesNothing)
{
	TempFolder folder;
	// The same type and id under two names: a resource file can hold both, but a definition takes
	// each pair of type and id once.
	MakeResourceFile(folder / "twice.rsrc", {{B_RAW_TYPE, 1, "a", "1"}, {B_RAW_TYPE, 1, "b", "2"}});
	Result dumped = cli::Run({"dump", folder / "twice.rsrc", "-o", folder / "out"});
	EXPECT_EQ(dumped.status, 1);
	EXPECT_EQ(dumped.err, "tamsel-res: " + (folder / "twice.rsrc") + ": resources 0 and 1 are "
		"both 'RAWT' 1, which a definition cannot hold\n");
	EXPECT_FALSE(std::filesystem::exists(folder / "out"));
	Result missing = cli::Run({"dump", folder / "none.rsrc"});
	EXPECT_EQ(missing.status, 1);
	EXPECT_EQ(missing.err, "tamsel-res: " + (folder / "none.rsrc") + ": no such file\n");
}

// The dependency file is what make reads: a rule that includes it builds
// again after an image changes, and not otherwise.
TEST(BuildDefinition, DependencyFileDrivesMake)
{
	TempFolder folder;
	// The blank in the folder's name makes the dependency file escape it.
	std::filesystem::create_directories(folder / "my res");
	std::filesystem::copy_file(Fixture("images/png/basn6a08.png"), folder / "my res/icon.png");
	ASSERT_TRUE(WriteWhole(folder / "my res/raw.bin", "abc"));
	ASSERT_TRUE(WriteWhole(folder / "my res/app.toml",
		"[[resource]]\nid = 1\nimage = \"icon.png\"\n[[resource]]\nid = 2\nfile = \"raw.bin\"\n"));
	// -include passes over app.d while it does not exist yet. The rule itself names no
	// prerequisites, so what makes an existing app.rsrc out of date can come only from app.d.
	ASSERT_TRUE(WriteWhole(folder / "Makefile",
		"-include app.d\napp.rsrc:\n\t" + kBinary + " build 'my res/app.toml' -o $@ --deps app.d\n"));

	// Gives make's exit status. With -q make builds nothing and answers 0 when app.rsrc is up to
	// date and 1 when it is not.
	auto make = [&](const std::string& flag) {
		std::string command = "make -C '" + folder.Path() + "' " + flag + " app.rsrc >/dev/null 2>&1";
		int status = system(command.c_str());
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	};
	// Each change is a second later than everything before it, so that no
	// clock's resolution decides.
	time_t clock = time(nullptr) - 1000;
	auto stamp = [&](const std::string& path) {
		clock += 10;
		struct utimbuf times = {clock, clock};
		ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
	};
	for (const char* leaf : {"my res/icon.png", "my res/raw.bin", "my res/app.toml"})
		stamp(folder / leaf);

	ASSERT_EQ(make(""), 0);
	std::string deps = ReadWhole(folder / "app.d");
	// Blanks are escaped for make, and each input also gets an empty rule of its own, which keeps
	// make going when that file is gone.
	EXPECT_EQ(deps, "app.rsrc: \\\n  my\\ res/app.toml \\\n  my\\ res/icon.png \\\n"
		"  my\\ res/raw.bin\n\nmy\\ res/app.toml:\n\nmy\\ res/icon.png:\n\nmy\\ res/raw.bin:\n");
	// A file just built carries the real time, later than all the stamps. It is set back to the
	// stamped clock, or the next stamped input would still look older and make would see no
	// change.
	stamp(folder / "app.rsrc");
	stamp(folder / "app.d");
	EXPECT_EQ(make("-q"), 0) << "up to date";

	stamp(folder / "my res/icon.png");
	EXPECT_EQ(make("-q"), 1) << "the image changed";
	ASSERT_EQ(make(""), 0);
	stamp(folder / "app.rsrc");
	EXPECT_EQ(make("-q"), 0);

	stamp(folder / "my res/app.toml");
	EXPECT_EQ(make("-q"), 1) << "the definition changed";
	ASSERT_EQ(make(""), 0);
	stamp(folder / "app.rsrc");
	EXPECT_EQ(make("-q"), 0);

	// A removed file stops nothing: make builds, and the build says why.
	std::filesystem::remove(folder / "my res/raw.bin");
	// The empty rule for raw.bin lets make treat the absent file as just updated and run the
	// build, which fails on it.
	EXPECT_NE(make(""), 0);
	Result built = cli::Run({"build", "my res/app.toml", "-o", "app.rsrc"}, {folder.Path()});
	EXPECT_EQ(built.err, "tamsel-res: my res/app.toml:6:8: no such file: raw.bin\n");
}
