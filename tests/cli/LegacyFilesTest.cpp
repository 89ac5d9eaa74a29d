// The resource files people still have, through tamsel-res: the older files
// made on the platform (PowerPC-era ones among them) list as their README
// gives them, hand out every resource's bytes, show their images, are
// refused for changes until converted, and convert into files that pass the
// strict check. And images that resources hold as images (bitmap streams
// and image files of any type code) are listed, extracted and shown.
#include "CliSupport.h"
#include "FixtureListings.h"

#include <support/MemoryIO.h>

#include <regex>

using namespace cli;

namespace {

// Fixture() is handed this joined with a leaf name, so it has to keep its closing slash.
const char* const kLegacyFolder = "rsrc-legacy/";

// tamsel-res counts positions from 1, as the window does; the fixtures'
// listings count from 0.
constexpr int kFirstPosition = 1;

// Position 0 in a README listing is index 1 for tamsel-res; whatever is compared with its output
// or passed to --index goes through this shift.
int ListedPosition(int readmePosition)
{
	return readmePosition + kFirstPosition;
}

std::string IndexArgument(int readmePosition)
{
	return std::to_string(ListedPosition(readmePosition));
}

using Listed = fixtures::ListedResource;
using fixtures::ReadmeListing;

// --- list --json, read back: an array of flat objects. A value is kept as
// its text: a string unquoted and unescaped, a number or null as written.
using JsonObject = std::map<std::string, std::string>;

// A one-pass reader over the text with a single cursor, fAt. Each method returns false at the
// first thing that does not fit, and the cursor is not wound back, so a failed read ends the
// parse.
class JsonReader {
public:
	explicit JsonReader(const std::string& text) : fText(text) {}

	// Appends to objects as it goes, so after a failure the objects read before the fault are
	// still there. Text after the closing bracket also counts as failure.
	bool ReadArray(std::vector<JsonObject>* objects)
	{
		if (!Take('['))
			return false;
		if (Take(']'))
			return AtEnd();
		// A comma must be followed by another object: in "[{},]" the second ReadObject finds ']'
		// and the read fails.
		do {
			JsonObject object;
			if (!ReadObject(&object))
				return false;
			objects->push_back(object);
		} while (Take(','));
		return Take(']') && AtEnd();
	}

private:
	void SkipSpace()
	{
		while (fAt < fText.size() && isspace(static_cast<unsigned char>(fText[fAt])))
			fAt++;
	}
	// Moves past c only when c is the next character after any white space; otherwise just the
	// space is skipped. Callers can therefore use it both to demand a character and to test for
	// one.
	bool Take(char c)
	{
		SkipSpace();
		if (fAt >= fText.size() || fText[fAt] != c)
			return false;
		fAt++;
		return true;
	}
	bool AtEnd()
	{
		SkipSpace();
		return fAt == fText.size();
	}
	// Keys land in a map, so their order is lost and a repeated key keeps its last value.
	bool ReadObject(JsonObject* object)
	{
		if (!Take('{'))
			return false;
		if (Take('}'))
			return true;
		do {
			std::string key;
			std::string value;
			if (!ReadString(&key) || !Take(':') || !ReadValue(&value))
				return false;
			(*object)[key] = value;
		} while (Take(','));
		return Take('}');
	}
	// Reads a string or a bare word. A bare null becomes the text "null", the same as the quoted
	// string would, and the tests compare against that text. An array or object as a value is not
	// understood.
	bool ReadValue(std::string* value)
	{
		SkipSpace();
		if (fAt < fText.size() && fText[fAt] == '"')
			return ReadString(value);
		// A bare value runs up to a comma, a closing brace or white space. Nothing in between, as
		// in {"a":}, is a failure.
		size_t start = fAt;
		while (fAt < fText.size() && fText[fAt] != ',' && fText[fAt] != '}'
			&& !isspace(static_cast<unsigned char>(fText[fAt])))
			fAt++;
		*value = fText.substr(start, fAt - start);
		return !value->empty();
	}
	// Appends to out, so the caller passes an empty string. Text that ends before the closing
	// quote fails at the last Take.
	bool ReadString(std::string* out)
	{
		if (!Take('"'))
			return false;
		while (fAt < fText.size() && fText[fAt] != '"') {
			char c = fText[fAt++];
			if (c != '\\') {
				*out += c;
				continue;
			}
			if (fAt >= fText.size())
				return false;
			char e = fText[fAt++];
			switch (e) {
				case 'n': *out += '\n'; break;
				case 't': *out += '\t'; break;
				case 'r': *out += '\r'; break;
				case 'b': *out += '\b'; break;
				case 'f': *out += '\f'; break;
				case 'u': {
					if (fAt + 4 > fText.size())
						return false;
					// Four hex digits become UTF-8 of one to three bytes. For 00e9 the code is
					// 0xe9: 0xc0 | 3 gives 0xc3 and 0x80 | 0x29 gives 0xa9.
					unsigned code = unsigned(std::stoul(fText.substr(fAt, 4), nullptr, 16));
					fAt += 4;
					if (code < 0x80) {
						*out += char(code);
					} else if (code < 0x800) {
						*out += char(0xc0 | (code >> 6));
						*out += char(0x80 | (code & 0x3f));
					} else {
						*out += char(0xe0 | (code >> 12));
						*out += char(0x80 | ((code >> 6) & 0x3f));
						*out += char(0x80 | (code & 0x3f));
					}
					break;
				}
				// A quote, backslash or slash after the backslash stands for itself.
				default: *out += e; break;
			}
		}
		return Take('"');
	}

	// Held by reference: the text must outlive the reader.
	const std::string& fText;
	size_t fAt = 0;
};

// Checks with EXPECT, since gtest's ASSERT macros only work in functions returning void. After a
// failure the caller still gets whatever was parsed, so callers compare sizes before they index.
std::vector<JsonObject> ListJson(const std::string& path)
{
	Result result = cli::Run({"list", "--json", path});
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
	std::vector<JsonObject> objects;
	EXPECT_TRUE(JsonReader(result.out).ReadArray(&objects)) << result.out;
	return objects;
}

std::string Hex(const std::string& bytes)
{
	std::string text;
	char pair[3];
	// Taking each byte as unsigned keeps it from being sign-extended: a signed 0x80 would print as
	// ffffff80 and be cut to "ff" in the three-byte buffer.
	for (unsigned char c : bytes) {
		snprintf(pair, sizeof(pair), "%02x", c);
		text += pair;
	}
	return text;
}

// --- The file's own bytes, read here as the README's rules say, with no
// help from the storage kit: every resource an info names, in index order,
// with the bytes at its index entry.
struct RawResource {
	uint32 type = 0;
	int32 id = 0;
	std::string name;
	uint32 index = 0;   // 1-based, in the index table
	std::string data;
};

// Read works out where the resource data begins and its byte order first, because Word and Half
// depend on both. It then collects the index entries, walks the infos that refer to them by
// number, and sorts the result by that number.
class RawFile {
public:
	explicit RawFile(std::string bytes) : fBytes(std::move(bytes)) {}

	// False means an unknown mark, an index number outside the table, or data reaching past the
	// end of the file. Resources found before that stay in the vector.
	bool Read(std::vector<RawResource>* resources)
	{
		if (fBytes.compare(0, 8, "Joy!resf") == 0)
			fBase = 40;
		else if (fBytes.compare(0, 4, std::string("RS\0\0", 4)) == 0)
			fBase = 4;
		else
			return false;
		// The byte order is found by trial: the first word is read as little-endian, then as
		// big-endian, and whichever gives the expected number is used for every later read.
		fLittle = true;
		if (Word(0) != 0x444F1000) {
			fLittle = false;
			if (Word(0) != 0x444F1000)
				return false;
		}
		// Offsets here and in the tables count from fBase, not from the start of the file. The
		// section starts at 68, so the info table's offset is at 188, its size at 192 and the
		// first index entry at 200.
		const uint32 indexSection = 0x44;
		uint32 sectionSize = Word(indexSection + 4);
		uint32 infoTable = Word(indexSection + 120);
		uint32 infoSize = Word(indexSection + 124);
		std::vector<std::pair<uint32, uint32>> entries;
		// Entries are 12 bytes, of which the first word is the data's offset and the second its
		// size. The section can be larger than its entries need, so the walk stops at the first
		// entry made of filler; going on would count filler as entries and let a bad index number
		// pass.
		for (uint32 at = indexSection + 132; at + 12 <= indexSection + sectionSize; at += 12) {
			if (IsFiller(at) && IsFiller(at + 4) && IsFiller(at + 8))
				break;
			entries.push_back({Word(at), Word(at + 4)});
		}
		uint32 at = infoTable;
		// The last 8 bytes of the info table are left out of the walk, so they are not taken for
		// another type.
		uint32 end = infoTable + infoSize - 8;
		// Each block is a type code followed by its infos, closed by two words of 0xffffffff. The
		// type is written once per block and so is carried over to each info in it.
		while (at + 4 <= end) {
			uint32 type = Word(at);
			at += 4;
			while (at + 8 <= end && !(Word(at) == 0xffffffff && Word(at + 4) == 0xffffffff)) {
				RawResource resource;
				resource.type = type;
				resource.id = int32(Word(at));
				resource.index = Word(at + 4);
				// An info is ten bytes, id, index and name size, with the name straight after. The
				// size counts the name's closing byte, so "text" is stored with size 5 and four
				// characters are taken; size 0 means no name.
				uint32 nameSize = Half(at + 8);
				at += 10;
				if (nameSize > 0)
					resource.name = fBytes.substr(fBase + at, nameSize - 1);
				at += nameSize;
				// Index numbers start at 1, so 0 is as wrong as one past the table; the
				// subtraction below relies on this check.
				if (resource.index < 1 || resource.index > entries.size())
					return false;
				auto [offset, size] = entries[resource.index - 1];
				// Summed in 64 bits, so a huge offset and size cannot wrap round and seem to fit.
				if (fBase + uint64(offset) + size > fBytes.size())
					return false;
				resource.data = fBytes.substr(fBase + offset, size);
				resources->push_back(resource);
			}
			// Steps over the two closing words to the next block's type code.
			at += 8;
		}
		// The infos come grouped by type, while the listings go by index. Sorting makes raw[i]
		// line up with entry i of a listing, which the tests rely on.
		std::stable_sort(resources->begin(), resources->end(),
			[](const RawResource& a, const RawResource& b) { return a.index < b.index; });
		return true;
	}

private:
	// Reads four bytes at an offset from fBase in the file's byte order, whatever the host's is. A
	// word that would pass the end of the file reads as 0.
	uint32 Word(uint32 at) const
	{
		const uint8* p = reinterpret_cast<const uint8*>(fBytes.data()) + fBase + at;
		if (fBase + uint64(at) + 4 > fBytes.size())
			return 0;
		return fLittle ? uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24
			: uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
	}
	uint32 Half(uint32 at) const
	{
		const uint8* p = reinterpret_cast<const uint8*>(fBytes.data()) + fBase + at;
		return fLittle ? uint32(p[0]) | uint32(p[1]) << 8 : uint32(p[0]) << 8 | p[1];
	}
	// The filler repeats three words, and which one belongs at a place follows from its offset. At
	// 200, 200 / 4 = 50 and 50 % 3 = 2, so a filler entry there reads 0, 0xffffffff, 0x3e9.
	bool IsFiller(uint32 at) const
	{
		static const uint32 kPattern[3] = {0xffffffff, 0x000003e9, 0x00000000};
		return Word(at) == kPattern[(at / 4) % 3];
	}

	std::string fBytes;
	size_t fBase = 0;
	bool fLittle = true;
};

std::vector<RawResource> RawResources(const std::string& path)
{
	std::vector<RawResource> resources;
	EXPECT_TRUE(RawFile(ReadWhole(path)).Read(&resources)) << path;
	return resources;
}

// Puts the high byte first, so 'PNG ' comes out as "PNG " on any host and can be compared with the
// type text in the listings.
std::string CodeChars(uint32 code)
{
	return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

struct LegacyFile {
	const char* leaf;
	// Selects the rows that must refuse changes; see PowerPcEra.
	bool powerPcEra;
	size_t images;   // archives, pictures and streams that are not colour-mapped
};

const LegacyFile kFiles[] = {
	{"videoshooter.rsrc", false, 0},
	{"land-ppc.rsrc", true, 0},
	{"filetypes-ppc.rsrc", true, 0},
	{"bepdf-test-ppc.rsrc", true, 11},
	{"trackeraddon-joy.rsrc", true, 0},
	{"beaim-pix.rsrc", false, 21},
};

// gtest finds this by argument lookup and prints the leaf name in its messages instead of the
// struct's bytes.
void PrintTo(const LegacyFile& file, std::ostream* out)
{
	*out << file.leaf;
}

std::string LegacyPath(const LegacyFile& file)
{
	return Fixture(std::string(kLegacyFolder) + file.leaf);
}

class LegacyFiles : public testing::TestWithParam<LegacyFile> {};

// What --json gives, field by field, against the README's lines.
void ExpectListing(const std::vector<JsonObject>& listed, const std::vector<Listed>& expected,
	const std::string& file)
{
	// A failed ASSERT leaves this function only, not the test that called it, so a caller that
	// goes on to index the lists has to check their sizes itself.
	ASSERT_EQ(listed.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		SCOPED_TRACE(expected[i]);
		const JsonObject& object = listed[i];
		// at() throws for a field that is not there, which gtest reports as a failure; operator[]
		// could not be used on a const map.
		EXPECT_EQ(object.at("file"), file);
		EXPECT_EQ(object.at("index"), std::to_string(ListedPosition(expected[i].position)));
		EXPECT_EQ(object.at("type"), expected[i].type);
		EXPECT_EQ(object.at("id"), std::to_string(expected[i].id));
		EXPECT_EQ(object.at("name"), expected[i].name);
		EXPECT_EQ(object.at("size"), std::to_string(expected[i].length));
	}
}

// gtest allows only letters, digits and underscores in a test name: "land-ppc.rsrc" becomes
// "land_ppc".
std::string Name(const testing::TestParamInfo<LegacyFile>& info)
{
	std::string name = info.param.leaf;
	name = name.substr(0, name.find('.'));
	std::replace(name.begin(), name.end(), '-', '_');
	return name;
}

}  // namespace

TEST_P(LegacyFiles, ListAsTheReadmeGivesThem)
{
	std::string path = LegacyPath(GetParam());
	std::vector<Listed> expected = ReadmeListing(GetParam().leaf);
	// Without this, an empty README listing would match an empty output and the test would prove
	// nothing.
	ASSERT_FALSE(expected.empty());
	ExpectListing(ListJson(path), expected, path);
}

// The reading here and the README agree, and each resource extracts as
// exactly the bytes at its index entry.
TEST_P(LegacyFiles, ExtractEachResourceAsTheBytesAtItsEntry)
{
	std::string path = LegacyPath(GetParam());
	std::vector<Listed> expected = ReadmeListing(GetParam().leaf);
	std::vector<RawResource> raw = RawResources(path);
	ASSERT_EQ(raw.size(), expected.size());
	for (size_t i = 0; i < raw.size(); i++) {
		SCOPED_TRACE(expected[i]);
		EXPECT_EQ(CodeChars(raw[i].type), expected[i].type);
		EXPECT_EQ(raw[i].id, expected[i].id);
		EXPECT_EQ(raw[i].name, expected[i].name);
		ASSERT_EQ(long(raw[i].data.size()), expected[i].length);
		// The README gives the first four bytes in hex; substr takes fewer when the resource is
		// shorter.
		EXPECT_EQ(Hex(raw[i].data.substr(0, 4)), expected[i].head);

		// With --raw even an image comes out as its stored bytes rather than as a PNG.
		Result out = cli::Run({"extract", path, "--index", IndexArgument(expected[i].position), "--raw"});
		ASSERT_EQ(out.status, 0) << out.err;
		EXPECT_EQ(out.err, "");
		EXPECT_TRUE(out.out == raw[i].data);
	}
}

// Every archived bitmap or picture and every bitmap stream that is not
// colour-mapped comes out as a PNG of its listed size; a stream's pixels
// are those of its bytes.
TEST_P(LegacyFiles, ExtractEachImageAsAPng)
{
	std::string path = LegacyPath(GetParam());
	std::vector<JsonObject> listed = ListJson(path);
	std::vector<RawResource> raw = RawResources(path);
	// Both lists are in index order, so equal sizes let raw[i] serve as the bytes behind
	// listed[i].
	ASSERT_EQ(listed.size(), raw.size());
	size_t images = 0;
	for (size_t i = 0; i < listed.size(); i++) {
		const JsonObject& entry = listed[i];
		const std::string& holds = entry.at("holds");
		if (holds != "bitmap" && holds != "picture" && holds != "stream" && holds != "image")
			continue;
		if (entry.at("color_space") == "B_CMAP8")
			continue;
		SCOPED_TRACE("resource " + entry.at("index") + " holds " + holds);
		images++;
		Result out = cli::Run({"extract", path, "--index", entry.at("index")});
		ASSERT_EQ(out.status, 0) << out.err;
		Rgba png;
		ASSERT_TRUE(DecodePng(out.out, &png));
		EXPECT_EQ(std::to_string(png.width), entry.at("width"));
		EXPECT_EQ(std::to_string(png.height), entry.at("height"));
		if (holds != "stream")
			continue;
		// B_RGBA32 streams: blue, green, red, alpha after the 32-byte header.
		ASSERT_EQ(entry.at("color_space"), "B_RGBA32");
		const std::string& bytes = raw[i].data;
		// The size leaves no room for padding at the ends of rows: a 20 x 20 stream must be 32 +
		// 1600 = 1632 bytes.
		ASSERT_EQ(bytes.size(), 32 + size_t(png.width) * png.height * 4);
		std::vector<uint8> expected;
		for (size_t p = 32; p + 4 <= bytes.size(); p += 4) {
			expected.insert(expected.end(), {uint8(bytes[p + 2]), uint8(bytes[p + 1]),
				uint8(bytes[p]), uint8(bytes[p + 3])});
		}
		EXPECT_TRUE(png.pixels == expected);
	}
	// The count catches an image that list reports as plain data, which the loop above would
	// simply skip.
	EXPECT_EQ(images, GetParam().images);
}

TEST_P(LegacyFiles, ConvertKeepsEveryResourceAndPassesTheStrictCheck)
{
	std::string path = LegacyPath(GetParam());
	TempFolder folder;
	std::string converted = folder / "converted.rsrc";
	Result made = cli::Run({"convert", path, "-o", converted});
	ASSERT_EQ(made.status, 0) << made.err;
	EXPECT_EQ(made.out, "");
	EXPECT_EQ(made.err, "");
	// The length 4 has to be given, since a literal taken as a C string would end at its first
	// zero byte.
	EXPECT_EQ(ReadWhole(converted).substr(0, 4), std::string("RS\0\0", 4));

	std::vector<Listed> expected = ReadmeListing(GetParam().leaf);
	ExpectListing(ListJson(converted), expected, converted);
	std::vector<JsonObject> before = ListJson(path);
	std::vector<JsonObject> after = ListJson(converted);
	ASSERT_EQ(before.size(), after.size());
	for (size_t i = 0; i < before.size(); i++) {
		// The path is the one field that has to differ between the two listings, so it is dropped
		// before the objects are compared whole.
		before[i].erase("file");
		after[i].erase("file");
		EXPECT_EQ(before[i], after[i]);
	}
	std::vector<RawResource> raw = RawResources(path);
	std::vector<RawResource> copied = RawResources(converted);
	ASSERT_EQ(copied.size(), raw.size());
	for (size_t i = 0; i < raw.size(); i++) {
		SCOPED_TRACE(expected[i]);
		EXPECT_EQ(copied[i].type, raw[i].type);
		EXPECT_EQ(copied[i].id, raw[i].id);
		EXPECT_EQ(copied[i].name, raw[i].name);
		EXPECT_TRUE(copied[i].data == raw[i].data);
		// The loop counter is a position from 0, so the first pass asks for --index 1.
		Result out = cli::Run({"extract", converted, "--index", IndexArgument(int(i)), "--raw"});
		ASSERT_EQ(out.status, 0) << out.err;
		EXPECT_TRUE(out.out == raw[i].data);
	}

	Result checked = cli::Run({"check", "--strict", converted});
	EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
	EXPECT_EQ(checked.out, "ok: " + std::to_string(expected.size()) + " resources\n");
	EXPECT_EQ(checked.err, "");
}

// An output of "-" means standard output, and the bytes there must equal those written to a named
// file.
TEST_P(LegacyFiles, ConvertToStandardOutputGivesTheSameFile)
{
	std::string path = LegacyPath(GetParam());
	TempFolder folder;
	Result made = cli::Run({"convert", path, "-o", folder / "converted.rsrc"});
	ASSERT_EQ(made.status, 0) << made.err;
	Result piped = cli::Run({"convert", path, "-o", "-"});
	ASSERT_EQ(piped.status, 0) << piped.err;
	EXPECT_TRUE(piped.out == ReadWhole(folder / "converted.rsrc"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LegacyFiles, testing::ValuesIn(kFiles), Name);

namespace {

// A suite of its own, because a TEST_P runs for every parameter its suite is given, and here only
// four of the six files qualify.
class PowerPcEraFiles : public testing::TestWithParam<LegacyFile> {};

std::vector<LegacyFile> PowerPcEra()
{
	std::vector<LegacyFile> files;
	for (const LegacyFile& file : kFiles) {
		if (file.powerPcEra)
			files.push_back(file);
	}
	return files;
}

}  // namespace

// A PowerPC-era file is read but never written: every change is refused,
// the file left as it was.
TEST_P(PowerPcEraFiles, RefuseChangesUntilConverted)
{
	TempFolder folder;
	std::string copy = folder / "old.rsrc";
	std::string original = ReadWhole(LegacyPath(GetParam()));
	ASSERT_TRUE(WriteWhole(copy, original));
	const std::vector<std::vector<std::string>> changes = {
		{"add", "old.rsrc", Fixture("images/png/basn6a08.png"), "--id", "500"},
		{"remove", "old.rsrc", "--index", IndexArgument(0)},
		{"rename", "old.rsrc", "--index", IndexArgument(0), "--new-name", "renamed"},
	};
	// One copy serves all three changes, which works only because each refusal leaves it
	// untouched; it is read again after each one.
	for (const std::vector<std::string>& change : changes) {
		SCOPED_TRACE(change[0]);
		Result result = cli::Run(change, {folder.Path()});
		// Status 1 is a refusal or failure in the work itself; a wrong command line gives 2.
		EXPECT_EQ(result.status, 1);
		EXPECT_EQ(result.out, "");
		EXPECT_EQ(result.err,
			"tamsel-res: old.rsrc: a resource file of the PowerPC era: convert it first\n");
		EXPECT_TRUE(ReadWhole(copy) == original);
	}
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PowerPcEraFiles, testing::ValuesIn(PowerPcEra()), Name);

// The limit of 64 is above the image's 20 x 20, so the thumbnail must equal the extracted image
// pixel for pixel, not enlarged.
TEST(LegacyFileThumbnail, IsTheFirstImageOfAPowerPcEraFile)
{
	TempFolder folder;
	Result result = cli::Run({"thumbnail", Fixture("rsrc-legacy/bepdf-test-ppc.rsrc"),
		folder / "t.png", "64"});
	ASSERT_EQ(result.status, 0) << result.err;
	Rgba thumbnail;
	ASSERT_TRUE(DecodePng(ReadWhole(folder / "t.png"), &thumbnail));
	Result first = cli::Run({"extract", Fixture("rsrc-legacy/bepdf-test-ppc.rsrc"), "--name",
		"PREV_OFF"});
	ASSERT_EQ(first.status, 0) << first.err;
	Rgba image;
	ASSERT_TRUE(DecodePng(first.out, &image));
	EXPECT_EQ(thumbnail.width, 20);
	EXPECT_EQ(thumbnail.height, 20);
	EXPECT_TRUE(thumbnail.pixels == image.pixels);
}

TEST(LegacyFileConvert, WithoutAnOutputIsAUsageError)
{
	Result result = cli::Run({"convert", Fixture("rsrc-legacy/land-ppc.rsrc")});
	EXPECT_EQ(result.status, 2);
	EXPECT_EQ(result.out, "");
	EXPECT_EQ(result.err, "tamsel-res: give -o OUT, the file to write\n"
		"usage: tamsel-res convert FILE -o OUT\n");
}

TEST(LegacyFileConvert, NeverWritesOverTheFileItConverts)
{
	TempFolder folder;
	std::string copy = folder / "old.rsrc";
	std::string original = ReadWhole(Fixture("rsrc-legacy/land-ppc.rsrc"));
	ASSERT_TRUE(WriteWhole(copy, original));
	// The two names differ as text but lead to the same file, so comparing the arguments alone
	// would not catch this.
	Result result = cli::Run({"convert", "old.rsrc", "-o", "./old.rsrc"}, {folder.Path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err, "tamsel-res: ./old.rsrc: is the file converted and cannot be its output\n");
	EXPECT_TRUE(ReadWhole(copy) == original);
}

TEST(LegacyFileConvert, OfWhatIsNoResourceFileWritesNothing)
{
	TempFolder folder;
	ASSERT_TRUE(WriteWhole(folder / "notes.txt", "not a resource file\n"));
	Result result = cli::Run({"convert", "notes.txt", "-o", "out.rsrc"}, {folder.Path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err, "tamsel-res: notes.txt: not a resource file\n");
	EXPECT_FALSE(std::filesystem::exists(folder / "out.rsrc"));
	// One entry, the input, means that no temporary file is left behind either.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
		std::filesystem::directory_iterator()), 1);
}

// --- Images that resources hold as images.
namespace {

// A bitmap stream: the 32-byte big-endian header, then the pixels.
std::string Stream(int32 width, int32 height, color_space space, const std::string& pixels)
{
	auto big = [](uint32 value) {
		return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
	};
	// Copies the float's bits and writes them high byte first: 2.0 is 0x40000000, so 40 00 00 00.
	auto bigFloat = [&](float value) {
		uint32 bits;
		memcpy(&bits, &value, sizeof(bits));
		return big(bits);
	};
	// Needs a height above zero and rows of equal length: 24 bytes over 2 rows give 12.
	uint32 rowBytes = uint32(pixels.size() / size_t(height));
	// The rectangle's right and bottom edges are inclusive, so 3 x 2 is stored as 0, 0, 2, 1.
	// Mark, four floats and three words make 4 + 16 + 12 = 32 bytes.
	return "bits" + bigFloat(0) + bigFloat(0) + bigFloat(float(width - 1))
		+ bigFloat(float(height - 1)) + big(rowBytes) + big(uint32(space))
		+ big(uint32(pixels.size())) + pixels;
}

// 3 x 2, B_RGBA32: blue, green, red, alpha.
const std::string kStreamPixels = std::string("\x00\x00\xff\xff\x00\xff\x00\xff\xff\x00\x00\xff"
	"\x10\x20\x30\x80\x00\x00\x00\x00\xff\xff\xff\xff", 24);

// A GIF's logical screen of 8 x 6 with one frame of 3 x 2 red pixels.
const std::string kGif = std::string("GIF89a\x08\x00\x06\x00\xf0\x00\x00\xff\x00\x00\x00\x00\x00"
	"\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x02\x00\x01\x00\x03\x00\x02\x00\x00\x02\x02\x84\x5f"
	"\x00\x3b", 43);

struct StoredImage {
	const char* label;
	type_code type;
	// A function, so that a fixture is read when its test runs and not while the table is being
	// initialised.
	std::string (*bytes)();
	const char* holds;
	// Null where the size is not fixed in the table: the text is then built from format and the
	// translated size.
	const char* listed;   // what list says it holds
	const char* format;   // null: "format" is null
	// Zero here means that the translators' size is taken as it is.
	int32 width;
	int32 height;
};

void PrintTo(const StoredImage& image, std::ostream* out)
{
	*out << image.label;
}

std::string FixtureBytes(const char* relative)
{
	return ReadWhole(Fixture(relative));
}

// Some type codes say nothing about the content, such as a PNG under 'ICON' and a GIF under
// B_RAW_TYPE, so these rows pass only if the bytes decide what a resource holds.
const StoredImage kStoredImages[] = {
	{"Png", 'PNG ', [] { return FixtureBytes("images/png/basn6a08.png"); }, "image",
		"image PNG 32x32", "PNG", 32, 32},
	{"PngUnderAnotherType", 'ICON', [] { return FixtureBytes("images/png/basn2c08.png"); },
		"image", "image PNG 32x32", "PNG", 32, 32},
	{"Jpeg", 'JPEG', [] { return FixtureBytes("images/jpeg/testorig.jpg"); }, "image",
		"image JPEG 227x149", "JPEG", 227, 149},
	{"Gif", B_RAW_TYPE, [] { return kGif; }, "image", "image GIF 8x6", "GIF", 8, 6},
	{"Bmp", 'BMP ', [] { return FixtureBytes("images/other/grid.bmp"); }, "image", nullptr, "BMP",
		0, 0},
	{"WebP", 'WEBP', [] { return FixtureBytes("images/webp/lossless1.webp"); }, "image", nullptr,
		"WebP", 0, 0},
	{"BitmapStream", 'bits', [] { return Stream(3, 2, B_RGBA32, kStreamPixels); }, "stream",
		"bitmap stream 3x2", nullptr, 3, 2},
};

// What the translators make of the bytes: the pixels extract must give.
Rgba Translated(const std::string& bytes)
{
	// The source reads from the caller's bytes in place. On a failure below, the untouched image
	// is returned, which the test recognises by its width.
	BMemoryIO source(bytes.data(), bytes.size());
	BBitmapStream stream;
	Rgba image;
	if (BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
			B_TRANSLATOR_BITMAP) != B_OK)
		return image;
	BBitmap* bitmap = nullptr;
	// Detaching passes the bitmap to the caller, so it is deleted here once its pixels are copied
	// out.
	if (stream.DetachBitmap(&bitmap) != B_OK)
		return image;
	image = FromBitmap(*bitmap);
	delete bitmap;
	return image;
}

class StoredImages : public testing::TestWithParam<StoredImage> {};

}  // namespace

TEST_P(StoredImages, ListExtractAndThumbnail)
{
	const StoredImage& stored = GetParam();
	std::string bytes = stored.bytes();
	ASSERT_FALSE(bytes.empty());
	Rgba expected = Translated(bytes);
	ASSERT_GT(expected.width, 0) << "the translators read no image";
	if (stored.width > 0) {
		EXPECT_EQ(expected.width, stored.width);
		EXPECT_EQ(expected.height, stored.height);
	}
	std::string size = std::to_string(expected.width) + "x" + std::to_string(expected.height);

	TempFolder folder;
	MakeResourceFile(folder / "images.rsrc", {{stored.type, 7, "stored", bytes}});
	Result listed = cli::Run({"list", "images.rsrc"}, {folder.Path()});
	ASSERT_EQ(listed.status, 0) << listed.err;
	std::string holds = stored.listed != nullptr ? stored.listed
		: std::string("image ") + stored.format + " " + size;
	// The text must end the output, just before the final newline: "image PNG 32x32" has 15
	// characters, so the comparison starts 16 from the end. The size check first keeps that
	// subtraction from wrapping.
	EXPECT_TRUE(listed.out.size() > holds.size()
		&& listed.out.compare(listed.out.size() - holds.size() - 1, holds.size(), holds) == 0)
		<< listed.out;

	std::vector<JsonObject> json = ListJson(folder / "images.rsrc");
	ASSERT_EQ(json.size(), 1u);
	EXPECT_EQ(json[0].at("holds"), stored.holds);
	EXPECT_EQ(json[0].at("format"), stored.format != nullptr ? stored.format : "null");
	EXPECT_EQ(json[0].at("width"), std::to_string(expected.width));
	EXPECT_EQ(json[0].at("height"), std::to_string(expected.height));

	Result extracted = cli::Run({"extract", "images.rsrc", "--id", "7", "-o", "out.png"},
		{folder.Path()});
	ASSERT_EQ(extracted.status, 0) << extracted.err;
	Rgba png;
	ASSERT_TRUE(DecodePng(ReadWhole(folder / "out.png"), &png));
	EXPECT_EQ(png.width, expected.width);
	EXPECT_EQ(png.height, expected.height);
	EXPECT_TRUE(png.pixels == expected.pixels);

	Result raw = cli::Run({"extract", "images.rsrc", "--id", "7", "--raw"}, {folder.Path()});
	ASSERT_EQ(raw.status, 0) << raw.err;
	EXPECT_TRUE(raw.out == bytes);

	// The pixel comparison below needs a limit no smaller than the image, or the thumbnail would
	// be scaled down.
	Result thumbnail = cli::Run({"thumbnail", "images.rsrc", "t.png", "4096"}, {folder.Path()});
	ASSERT_EQ(thumbnail.status, 0) << thumbnail.err;
	Rgba shown;
	ASSERT_TRUE(DecodePng(ReadWhole(folder / "t.png"), &shown));
	EXPECT_TRUE(shown.pixels == expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredImages, testing::ValuesIn(kStoredImages),
	[](const testing::TestParamInfo<StoredImage>& info) { return std::string(info.param.label); });

// Bytes that only begin as an image does are data: handed out as they are.
TEST(StoredImagesNot, DataThatBeginsAsAnImageIsData)
{
	TempFolder folder;
	// Each starts with a real mark, of BMP, bitmap stream, GIF and JPEG in turn, with no valid
	// header behind it.
	const std::vector<std::string> lookalikes = {"BMW and bicycles", "bits of text",
		std::string("GIF89a", 6), std::string("\xff\xd8\xff", 3)};
	std::vector<Stored> resources;
	for (size_t i = 0; i < lookalikes.size(); i++)
		resources.push_back({B_STRING_TYPE, int32(i), "text", lookalikes[i]});
	MakeResourceFile(folder / "text.rsrc", resources);
	std::vector<JsonObject> json = ListJson(folder / "text.rsrc");
	ASSERT_EQ(json.size(), lookalikes.size());
	for (size_t i = 0; i < lookalikes.size(); i++) {
		SCOPED_TRACE(lookalikes[i]);
		EXPECT_EQ(json[i].at("holds"), "data");
		// The resources share a name, so they are picked by id, which starts at 0 here. Without
		// --raw, data still comes out unchanged.
		Result out = cli::Run({"extract", "text.rsrc", "--id", std::to_string(i)}, {folder.Path()});
		ASSERT_EQ(out.status, 0) << out.err;
		EXPECT_TRUE(out.out == lookalikes[i]);
	}
}

// An image whose header reads but whose pixels do not is listed, and its
// extraction refused with the reason; --raw still hands out its bytes.
TEST(StoredImagesNot, ATruncatedImageIsRefusedButForRaw)
{
	TempFolder folder;
	// A PNG's signature and header chunk take the first 33 bytes, so at 100 the width and height
	// can still be read though the image is cut short.
	std::string cut = FixtureBytes("images/png/basn6a08.png").substr(0, 100);
	MakeResourceFile(folder / "cut.rsrc", {{'PNG ', 1, "cut", cut}});
	Result listed = cli::Run({"list", "cut.rsrc"}, {folder.Path()});
	EXPECT_NE(listed.out.find("image PNG 32x32\n"), std::string::npos) << listed.out;
	Result out = cli::Run({"extract", "cut.rsrc", "--id", "1", "-o", "out.png"}, {folder.Path()});
	EXPECT_EQ(out.status, 1);
	EXPECT_EQ(out.err, "tamsel-res: cut.rsrc: image truncated, corrupt or of no known format\n");
	EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
	Result raw = cli::Run({"extract", "cut.rsrc", "--id", "1", "--raw"}, {folder.Path()});
	EXPECT_EQ(raw.status, 0);
	EXPECT_TRUE(raw.out == cut);
}

// Colour-mapped bitmaps, archived or as a stream, need the platform's
// palette: a file holding no other image says so.
TEST(StoredImagesNot, ColourMappedImagesAloneAreNoThumbnail)
{
	TempFolder folder;
	// Edges are inclusive, so this is 4 x 4, as the listing below gives it.
	BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
	BMessage archive('ARCV');
	ASSERT_EQ(bitmap.Archive(&archive), B_OK);
	MakeResourceFile(folder / "cmap.rsrc", {
		{B_STRING_TYPE, 1, "text", "no image"},
		{B_RAW_TYPE, 2, "mapped", Flattened(archive)},
		{'bits', 3, "mapped stream", Stream(4, 2, B_CMAP8, std::string(8, '\x05'))},
	});
	Result listed = cli::Run({"list", "cmap.rsrc"}, {folder.Path()});
	EXPECT_NE(listed.out.find("bitmap 4x4 B_CMAP8\n"), std::string::npos) << listed.out;
	EXPECT_NE(listed.out.find("bitmap stream 4x2\n"), std::string::npos) << listed.out;

	const std::string kMapped = "a colour-mapped bitmap needs the platform's system palette, "
		"which Tamsel does not carry";
	Result thumbnail = cli::Run({"thumbnail", "cmap.rsrc", "t.png", "64"}, {folder.Path()});
	EXPECT_EQ(thumbnail.status, 1);
	// thumbnail puts its own words before the reason, while extract, asked for one resource, gives
	// the reason alone.
	EXPECT_EQ(thumbnail.err, "tamsel-res: cmap.rsrc: no image that can be shown: " + kMapped + "\n");
	EXPECT_FALSE(std::filesystem::exists(folder / "t.png"));
	Result stream = cli::Run({"extract", "cmap.rsrc", "--id", "3", "-o", "s.png"}, {folder.Path()});
	EXPECT_EQ(stream.status, 1);
	EXPECT_EQ(stream.err, "tamsel-res: cmap.rsrc: " + kMapped + "\n");
}
