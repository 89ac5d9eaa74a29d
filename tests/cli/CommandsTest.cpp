// Every command of tamsel-res and every error it reports, run as the real
// binary: what it prints on stdout and stderr, its exit status, and the
// file it leaves.
#include "CliSupport.h"

#include <sys/xattr.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>

using namespace cli;

namespace {

const char* const kListUsage = "usage: tamsel-res list FILE... [--json]\n";
const char* const kAddUsage =
	"usage: tamsel-res add FILE IMAGE... [--id ID] [--name NAME] [--picture] [--replace]\n";
const char* const kExtractUsage = "usage: tamsel-res extract FILE (--id ID | --name NAME | "
	"--index N) [--type TYPE] [--raw] [-o OUT]\n";
const char* const kRenameUsage = "usage: tamsel-res rename FILE (--id ID | --name NAME | "
	"--index N) [--type TYPE] [--new-id ID] [--new-name NAME]\n";
const char* const kThumbnailUsage = "usage: tamsel-res thumbnail FILE OUT.png SIZE\n";

const char* const kImage = "images/png/basn6a08.png";   // 32 x 32, with alpha
const char* const kOther = "images/png/basn2c08.png";   // 32 x 32, opaque
const char* const kNoImage = "image truncated, corrupt or of no known format";

struct Case {
	const char* name;
	// Prepares the folder the command runs in.
	std::function<void(const TempFolder&)> setup;
	std::vector<std::string> args;   // "@" + a fixture path is that fixture
	int status;
	std::optional<std::string> out;   // exact; unchecked when absent
	std::string err;                  // exact, or a pattern when errIsPattern
	// Checks the folder afterwards.
	std::function<void(const TempFolder&, const Result&)> after;
	rlim_t fileSizeLimit = RLIM_INFINITY;
	bool errIsPattern = false;
	// A file that another process holds open for writing while the command runs.
	const char* lockedFile = nullptr;
};

// Another process with a file open for writing, until the object goes.
class Writer {
public:
	explicit Writer(const std::string& path)
	{
		int ready[2];
		if (pipe(ready) != 0 || pipe(fRelease) != 0)
			return;
		fChild = fork();
		if (fChild == 0) {
			close(ready[0]);
			close(fRelease[1]);
			BFile file(path.c_str(), B_READ_WRITE);
			BResources resources;
			char byte = resources.SetTo(&file, false) == B_OK ? 'y' : 'n';
			(void)!write(ready[1], &byte, 1);
			(void)!read(fRelease[0], &byte, 1);
			_exit(0);
		}
		close(ready[1]);
		close(fRelease[0]);
		char byte = 'n';
		fHolding = read(ready[0], &byte, 1) == 1 && byte == 'y';
		close(ready[0]);
	}
	~Writer()
	{
		close(fRelease[1]);
		if (fChild > 0)
			waitpid(fChild, nullptr, 0);
	}
	bool Holding() const { return fHolding; }

private:
	int fRelease[2] = {-1, -1};
	pid_t fChild = -1;
	bool fHolding = false;
};

void Nothing(const TempFolder&) {}

void AddOne(const TempFolder& folder)
{
	Result made = Run({"add", "one.rsrc", Fixture(kImage), "--id", "128"}, {folder.Path()});
	ASSERT_EQ(made.status, 0) << made.err;
}

void CopyBegadu(const TempFolder& folder)
{
	std::filesystem::copy_file(Fixture("rsrc/begadu.rsrc"), folder / "b.rsrc");
	chmod((folder / "b.rsrc").c_str(), 0644);
}

std::string Archived(const std::string& data, std::string* className)
{
	BMessage message;
	if (message.Unflatten(data.data(), data.size()) != B_OK)
		return "no message";
	const char* found = message.FindString("class");
	*className = found != nullptr ? found : "<none>";
	char what[5] = {char(message.what >> 24), char(message.what >> 16), char(message.what >> 8),
		char(message.what), 0};
	return what;
}

void ExpectArchive(const Stored& stored, const char* wantedClass)
{
	std::string className;
	EXPECT_EQ(Archived(stored.data, &className), "ARCV");
	EXPECT_EQ(className, wantedClass);
}

// The data tamsel-res stores for an image, added to a file of its own.
std::string DataFor(const TempFolder& folder, const char* fixture, bool picture)
{
	std::vector<std::string> args = {"add", "ref.rsrc", Fixture(fixture)};
	if (picture)
		args.push_back("--picture");
	std::filesystem::remove(folder / "ref.rsrc");
	Result made = Run(args, {folder.Path()});
	EXPECT_EQ(made.status, 0) << made.err;
	std::vector<Stored> stored = ReadResources(folder / "ref.rsrc");
	std::filesystem::remove(folder / "ref.rsrc");
	return stored.empty() ? "" : stored[0].data;
}

void ExpectNoFile(const TempFolder& folder, const char* leaf)
{
	EXPECT_FALSE(std::filesystem::exists(folder / leaf)) << leaf;
	// Nor anything left beside it.
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
		EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos)
			<< entry.path();
}

void ExpectOne(const TempFolder& folder, const char* leaf, int32 id, const char* name,
	const char* wantedClass)
{
	std::vector<Stored> stored = ReadResources(folder / leaf);
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0].type, B_RAW_TYPE);
	EXPECT_EQ(stored[0].id, id);
	EXPECT_EQ(stored[0].name, name);
	ExpectArchive(stored[0], wantedClass);
}

// A bitmap whose rows run 16 bytes past their pixels, the padding of a value
// no pixel has: its red, green, blue and alpha, row by row.
constexpr int32 kPaddedWidth = 3;
constexpr int32 kPaddedHeight = 4;
constexpr int32 kPaddedRowBytes = kPaddedWidth * 4 + 16;

std::vector<uint8> PaddedPixels()
{
	std::vector<uint8> rgba;
	for (int32 y = 0; y < kPaddedHeight; y++) {
		for (int32 x = 0; x < kPaddedWidth; x++) {
			rgba.push_back(uint8(10 + x * 40));
			rgba.push_back(uint8(20 + y * 50));
			rgba.push_back(uint8(5 + x * y * 13));
			rgba.push_back(uint8(250 - x - y * 3));
		}
	}
	return rgba;
}

void AddPaddedBitmap(const TempFolder& folder)
{
	BBitmap bitmap(BRect(0, 0, kPaddedWidth - 1, kPaddedHeight - 1), 0, B_RGBA32,
		kPaddedRowBytes);
	ASSERT_TRUE(bitmap.IsValid());
	uint8* bits = static_cast<uint8*>(bitmap.Bits());
	memset(bits, 0xee, bitmap.BitsSize());
	std::vector<uint8> rgba = PaddedPixels();
	for (int32 y = 0; y < kPaddedHeight; y++) {
		for (int32 x = 0; x < kPaddedWidth; x++) {
			uint8* p = bits + y * kPaddedRowBytes + x * 4;
			const uint8* c = rgba.data() + (y * kPaddedWidth + x) * 4;
			p[0] = c[2];
			p[1] = c[1];
			p[2] = c[0];
			p[3] = c[3];
		}
	}
	BMessage archive('ARCV');
	ASSERT_EQ(bitmap.Archive(&archive), B_OK);
	ASSERT_EQ(archive.FindInt32("_rowbytes"), kPaddedRowBytes);
	MakeResourceFile(folder / "padded.rsrc", {{B_RAW_TYPE, 1, "padded", Flattened(archive)}});
}

// A name JSON must escape: a backslash, double quotes and control bytes.
const std::string kAwkwardName = std::string("back\\slash \"quoted\" \x01") + "bell\x1f";

std::string Hex(const std::string& bytes)
{
	std::string hex;
	char digits[3];
	for (unsigned char c : bytes) {
		snprintf(digits, sizeof(digits), "%02x", c);
		hex += digits;
	}
	return hex;
}

// The name of the first entry of a JSON listing, in hex, as Python's parser
// reads it back (it refuses a raw control byte in a string, as JSON does);
// on failure, what the parser said.
bool ParsedName(const std::string& jsonPath, std::string* hexOrProblem)
{
	std::string command = "python3 -c 'import json, sys; sys.stdout.write(json.load(open("
		"sys.argv[1], encoding=\"utf-8\"))[0][\"name\"].encode(\"utf-8\").hex())' "
		+ jsonPath + " 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr) {
		*hexOrProblem = "python3 could not be started";
		return false;
	}
	hexOrProblem->clear();
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		hexOrProblem->append(buffer, n);
	return pclose(pipe) == 0;
}

std::vector<Case> Cases()
{
	std::string image = Fixture(kImage);
	std::string other = Fixture(kOther);
	return {
		{"AddCreatesTheFileAsNewResourceDoes", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "128"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", 128, "basn6a08.png", "BBitmap");
				char type[64] = {};
				ssize_t n = getxattr((f / "new.rsrc").c_str(), "user.mime_type", type, sizeof(type));
				EXPECT_EQ(std::string(type, n > 0 ? size_t(n) : 0), "application/x-be-resource");
			}},
		{"AddWithPictureStoresAPicture", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--picture", "--id", "'ICON'"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", 'ICON', "basn6a08.png", "BPicture");
			}},
		{"AddTakesTheNameGiven", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--name", "icon large"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", 0, "icon large", "BBitmap");
			}},
		{"SeveralImagesCountTheIdUp", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "@" + std::string(kOther), "--id", "7"},
			0, "", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "new.rsrc");
				ASSERT_EQ(stored.size(), 2u);
				EXPECT_EQ(stored[0].id, 7);
				EXPECT_EQ(stored[0].name, "basn6a08.png");
				EXPECT_EQ(stored[1].id, 8);
				EXPECT_EQ(stored[1].name, "basn2c08.png");
				EXPECT_EQ(stored[1].data, DataFor(f, kOther, false));
			}},
		{"AFourCharacterIdForSeveralImagesIsAUsageError", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "@" + std::string(kOther), "--id",
				"ICON"},
			2, "", std::string("tamsel-res: a four-character ID names one image only\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"AnIdAlreadyThereIsRefused", AddOne,
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "128"}, 1, "",
			"tamsel-res: one.rsrc: resource 'RAWT' 128 is there already (--replace replaces it)\n",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 128, "basn6a08.png", "BBitmap");
				EXPECT_EQ(ReadResources(f / "one.rsrc")[0].data, DataFor(f, kImage, false));
			}},
		{"ReplaceTakesThePlaceOfTheOldResource", AddOne,
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "128", "--replace", "--name",
				"swapped"},
			0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 128, "swapped", "BBitmap");
				EXPECT_EQ(ReadResources(f / "one.rsrc")[0].data, DataFor(f, kOther, false));
			}},
		{"AFileThatIsNoImageIsRefused", Nothing,
			{"add", "new.rsrc", "@README.md"}, 1, "",
			"tamsel-res: " + fixtures::Path("README.md") + ": " + kNoImage + "\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ATruncatedImageIsRefused",
			[image](const TempFolder& f) {
				ASSERT_TRUE(WriteWhole(f / "cut.png", ReadWhole(image).substr(0, 120)));
			},
			{"add", "new.rsrc", "cut.png"}, 1, "", "tamsel-res: cut.png: " + std::string(kNoImage) + "\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		// Headers claiming more than the import limit, one row more than
		// 16384 x 16384: refused for their size, which the reason gives.
		{"AnImageBeyondTheImportLimitIsTooLarge",
			[](const TempFolder& f) {
				std::string bytes = ReadWhole(fixtures::Path("images/bmp/rgb24.bmp"));
				const uint32 size[2] = {16384, 16385};
				for (int i = 0; i < 8; i++)
					bytes[18 + i] = static_cast<char>(size[i / 4] >> (8 * (i % 4)));
				ASSERT_TRUE(WriteWhole(f / "huge.bmp", bytes));
			},
			{"add", "new.rsrc", "huge.bmp"}, 1, "",
			"tamsel-res: huge.bmp: image too large (16384 x 16385 pixels; at most 268435456 "
			"pixels and 1024 MiB)\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"AnImageReadThroughGdkPixbufBeyondTheImportLimitIsTooLarge",
			[](const TempFolder& f) {
				ASSERT_TRUE(WriteWhole(f / "huge.ppm", "P6\n100000 3000\n255\n" + std::string(64, 'x')));
			},
			{"add", "new.rsrc", "huge.ppm"}, 1, "",
			"tamsel-res: huge.ppm: image too large (100000 x 3000 pixels; at most 268435456 "
			"pixels and 1024 MiB)\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		// Within the limit, but its decoder would hold the whole image's
		// coefficients: 16000 x 16000 as a progressive JPEG.
		{"AnImageTooLargeForItsDecoderIsSaidSo",
			[](const TempFolder& f) {
				std::string bytes = ReadWhole(fixtures::Path("images/jpeg/testorig.jpg"));
				size_t at = bytes.find("\xff\xc0");
				ASSERT_NE(at, std::string::npos);
				bytes[at + 1] = '\xc2';
				for (size_t i : {5, 7}) {
					bytes[at + i] = static_cast<char>(16000 >> 8);
					bytes[at + i + 1] = static_cast<char>(16000 & 0xff);
				}
				ASSERT_TRUE(WriteWhole(f / "progressive.jpg", bytes));
			},
			{"add", "new.rsrc", "progressive.jpg"}, 1, "",
			"tamsel-res: progressive.jpg: image too large to decode in memory\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"AMissingImageIsNamed", AddOne, {"add", "one.rsrc", "gone.png"}, 1, "",
			"tamsel-res: gone.png: no such file\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadResources(f / "one.rsrc").size(), 1u); }},
		{"AnIdTheDialogWouldReadInPartIsNotValid", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "ICONS"}, 1, "",
			"tamsel-res: new.rsrc: ID not valid: ICONS\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"DigitsFollowedByLettersAreNotAValidId", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "12ab"}, 1, "",
			"tamsel-res: new.rsrc: ID not valid: 12ab\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ANonAsciiCharacterIsNotAValidId", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "a\xC3\xA9"}, 1, "",
			"tamsel-res: new.rsrc: ID not valid: a\xC3\xA9\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ANegativeIdIsReadAsTheDialogReadsIt", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "-5"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", -5, "basn6a08.png", "BBitmap");
			}},
		{"ATypeNarrowsARemove", CopyBegadu, {"remove", "b.rsrc", "--id", "101", "--type", "ICON"},
			0, "", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "b.rsrc");
				ASSERT_EQ(stored.size(), 15u);
				EXPECT_EQ(stored[12].type, uint32('MICN'));
			}},
		{"AnAddToAFileThatIsNoResourceFileIsRefused",
			[](const TempFolder& f) { ASSERT_TRUE(WriteWhole(f / "text.rsrc", "hello\n")); },
			{"add", "text.rsrc", "@" + std::string(kImage)}, 1, "",
			"tamsel-res: text.rsrc: not a resource file\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadWhole(f / "text.rsrc"), "hello\n"); }},
		{"ADiskFullWhileCreatingLeavesNoFile", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage)}, 1, "",
			"tamsel-res: new.rsrc: disk full\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }, 2048},
		{"ADiskFullWhileAddingLeavesTheFileAsItWas",
			[](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "before");
			},
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "5"}, 1, "",
			"tamsel-res: one.rsrc: disk full\n",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "one.rsrc"), ReadWhole(f / "before"));
			},
			8192},
		{"AFileLockedByAnotherWriterIsRefused",
			[](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "before");
			},
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "5"}, 1, "",
			"tamsel-res: one.rsrc: locked by another program\n",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "one.rsrc"), ReadWhole(f / "before"));
			},
			RLIM_INFINITY, false, "one.rsrc"},
		{"RemoveFromALockedFileIsRefused", AddOne, {"remove", "one.rsrc", "--id", "128"}, 1, "",
			"tamsel-res: one.rsrc: locked by another program\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadResources(f / "one.rsrc").size(), 1u); },
			RLIM_INFINITY, false, "one.rsrc"},
		{"ALockedFileCanStillBeListed", AddOne, {"list", "one.rsrc"}, 0,
			"0  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n", "", nullptr,
			RLIM_INFINITY, false, "one.rsrc"},
		{"ListGivesOneLinePerResource", AddOne, {"list", "one.rsrc"}, 0,
			"0  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n", "", nullptr},
		{"ListShowsTheCharactersOfAnId",
			[](const TempFolder& f) {
				Result made = Run({"add", "c.rsrc", Fixture(kImage), "--id", "ICON", "--picture"},
					{f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"list", "c.rsrc"}, 0,
			"0  'RAWT' B_RAW_TYPE  1229147982 'ICON'  4245  \"basn6a08.png\"  picture 32x32\n", "",
			nullptr},
		{"ListJsonGivesAnArrayOfObjects", AddOne, {"list", "--json", "one.rsrc"}, 0,
			"[{\"file\": \"one.rsrc\", \"index\": 0, \"type\": \"RAWT\", \"type_code\": 1380013908, "
			"\"type_name\": \"B_RAW_TYPE\", \"id\": 128, \"id_chars\": null, \"size\": 4243, "
			"\"name\": \"basn6a08.png\", \"holds\": \"bitmap\", \"width\": 32, \"height\": 32, "
			"\"color_space\": \"B_RGBA32\", \"what\": null, \"format\": null}]\n",
			"", nullptr},
		{"ListJsonOfAnAwkwardNameParsesBackToIt",
			[](const TempFolder& f) {
				MakeResourceFile(f / "awkward.rsrc", {{B_RAW_TYPE, 5, kAwkwardName, "data"}});
			},
			{"list", "--json", "awkward.rsrc"}, 0, std::nullopt, "",
			[](const TempFolder& f, const Result& result) {
				ASSERT_TRUE(WriteWhole(f / "list.json", result.out));
				std::string parsed;
				ASSERT_TRUE(ParsedName(f / "list.json", &parsed)) << parsed << "\n" << result.out;
				EXPECT_EQ(parsed, Hex(kAwkwardName)) << result.out;
			}},
		{"ListOfSeveralFilesNamesEach",
			[](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "two.rsrc");
			},
			{"list", "one.rsrc", "two.rsrc"}, 0,
			"one.rsrc:\n0  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n"
			"\ntwo.rsrc:\n0  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n",
			"", nullptr},
		{"ListOfAFileThatIsNoResourceFileFails",
			[](const TempFolder& f) { ASSERT_TRUE(WriteWhole(f / "text.rsrc", "hello\n")); },
			{"list", "text.rsrc"}, 1, "", "tamsel-res: text.rsrc: not a resource file\n", nullptr},
		{"ListOfAMissingFileFails", Nothing, {"list", "gone.rsrc"}, 1, "",
			"tamsel-res: gone.rsrc: no such file\n", nullptr},
		{"ExtractWritesABitmapAsAPng", AddOne, {"extract", "one.rsrc", "--id", "128", "-o", "out.png"},
			0, "", "",
			[image](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "out.png"), &png));
				std::unique_ptr<BBitmap> bitmap = Translate(image);
				ASSERT_NE(bitmap, nullptr);
				Rgba expected = FromBitmap(*bitmap);
				EXPECT_EQ(png.width, 32);
				EXPECT_EQ(png.height, 32);
				EXPECT_EQ(png.pixels, expected.pixels);
			}},
		{"ExtractOfPaddedRowsIsNotSheared", AddPaddedBitmap,
			{"extract", "padded.rsrc", "--id", "1", "-o", "out.png"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "out.png"), &png));
				EXPECT_EQ(png.width, kPaddedWidth);
				EXPECT_EQ(png.height, kPaddedHeight);
				std::vector<uint8> expected = PaddedPixels();
				ASSERT_EQ(png.pixels.size(), expected.size());
				const size_t row = size_t(kPaddedWidth) * 4;
				for (int32 y = 0; y < kPaddedHeight; y++) {
					EXPECT_TRUE(std::equal(expected.begin() + y * row, expected.begin() + (y + 1) * row,
						png.pixels.begin() + y * row))
						<< "row " << y << " is not the bitmap's row " << y;
				}
			}},
		{"ExtractRawGivesTheBytes", AddOne,
			{"extract", "one.rsrc", "--name", "basn6a08.png", "--raw", "-o", "raw.bin"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "raw.bin"), ReadResources(f / "one.rsrc")[0].data);
			}},
		{"ExtractOfDataWritesItsBytesToStandardOutput", CopyBegadu,
			{"extract", "b.rsrc", "--index", "14"}, 0, std::nullopt, "",
			[](const TempFolder& f, const Result& result) {
				EXPECT_EQ(result.out, ReadResources(f / "b.rsrc")[14].data);
			}},
		{"ExtractOfNoSuchResourceFails", AddOne, {"extract", "one.rsrc", "--id", "999"}, 1, "",
			"tamsel-res: one.rsrc: no such resource\n", nullptr},
		{"ExtractOfAnAmbiguousIdFails", CopyBegadu, {"extract", "b.rsrc", "--id", "1"}, 1, "",
			"tamsel-res: b.rsrc: several resources match (give --type, or --index)\n", nullptr},
		{"ExtractWithATypeFindsTheOne", CopyBegadu,
			{"extract", "b.rsrc", "--id", "1", "--type", "MIMS", "-o", "sig"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "sig"), ReadResources(f / "b.rsrc")[14].data);
			}},
		{"ExtractByIndexReachesALaterResourceWithTheSameId",
			[](const TempFolder& f) {
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 128, "first", "one"},
					{B_RAW_TYPE, 128, "second", "two"}});
			},
			{"extract", "twice.rsrc", "--index", "1"}, 0, "two", "", nullptr},
		{"AResourceThatCannotBeToldFromAnEarlierOneIsNotExtracted",
			[](const TempFolder& f) {
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 128, "same", "one"},
					{B_RAW_TYPE, 128, "same", "two"}});
			},
			{"extract", "twice.rsrc", "--index", "1"}, 1, "",
			"tamsel-res: twice.rsrc: resource 1 has the type, ID and name of an earlier one and "
			"cannot be read on its own\n",
			nullptr},
		{"ListDescribesEachOfTwoResourcesWithOneId",
			[](const TempFolder& f) {
				BBitmap bitmap(BRect(0, 0, 1, 0), B_RGBA32);
				BMessage archive('ARCV');
				ASSERT_EQ(bitmap.Archive(&archive), B_OK);
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 128, "a", "one"},
					{B_RAW_TYPE, 128, "b", Flattened(archive)}, {B_RAW_TYPE, 128, "b", "two"}});
			},
			{"list", "twice.rsrc"}, 0,
			"0  'RAWT' B_RAW_TYPE  128    3  \"a\"  data\n"
			"1  'RAWT' B_RAW_TYPE  128  152  \"b\"  bitmap 2x1 B_RGBA32\n"
			"2  'RAWT' B_RAW_TYPE  128    3  \"b\"  unknown\n",
			"", nullptr},
		{"AColourMappedBitmapIsRefused",
			[](const TempFolder& f) {
				BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
				BMessage archive('ARCV');
				ASSERT_EQ(bitmap.Archive(&archive), B_OK);
				MakeResourceFile(f / "cmap.rsrc", {{B_RAW_TYPE, 1, "mapped", Flattened(archive)}});
			},
			{"extract", "cmap.rsrc", "--id", "1", "-o", "out.png"}, 1, "",
			"tamsel-res: cmap.rsrc: a colour-mapped bitmap needs the platform's system palette, "
			"which Tamsel does not carry\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "out.png"); }},
		{"ExtractWithoutASelectionIsAUsageError", AddOne, {"extract", "one.rsrc"}, 2, "",
			std::string("tamsel-res: give one of --id, --name and --index\n") + kExtractUsage, nullptr},
		{"RemoveTakesTheResourceOut", AddOne, {"remove", "one.rsrc", "--id", "128"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				EXPECT_TRUE(ReadResources(f / "one.rsrc").empty());
				EXPECT_EQ(Run({"check", "one.rsrc"}, {f.Path()}).out, "ok: 0 resources\n");
			}},
		{"RemoveByNameKeepsTheOthersInOrder", CopyBegadu, {"remove", "b.rsrc", "--name", "logo"}, 0,
			"", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "b.rsrc");
				ASSERT_EQ(stored.size(), 15u);
				EXPECT_EQ(stored[9].name, "offline_d");
				EXPECT_EQ(stored[10].name, "profil");
			}},
		{"RemoveOfNoSuchResourceFails", AddOne, {"remove", "one.rsrc", "--index", "1"}, 1, "",
			"tamsel-res: one.rsrc: no such resource\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadResources(f / "one.rsrc").size(), 1u); }},
		{"RenameGivesANewIdAndName", AddOne,
			{"rename", "one.rsrc", "--id", "128", "--new-id", "ABCD", "--new-name", "renamed"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 'ABCD', "renamed", "BBitmap");
				EXPECT_EQ(ReadResources(f / "one.rsrc")[0].data, DataFor(f, kImage, false));
			}},
		{"RenameOntoAnIdInUseIsRefused",
			[](const TempFolder& f) {
				Result made = Run({"add", "two.rsrc", Fixture(kImage), Fixture(kOther), "--id", "1"},
					{f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"rename", "two.rsrc", "--id", "1", "--new-id", "2"}, 1, "",
			"tamsel-res: two.rsrc: resource 'RAWT' 2 is there already\n",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "two.rsrc");
				ASSERT_EQ(stored.size(), 2u);
				EXPECT_EQ(stored[0].id, 1);
			}},
		{"RenameWithNothingNewIsAUsageError", AddOne, {"rename", "one.rsrc", "--id", "128"}, 2, "",
			std::string("tamsel-res: give --new-id, --new-name or both\n") + kRenameUsage, nullptr},
		{"CheckOfASoundFileCountsItsResources", CopyBegadu, {"check", "b.rsrc"}, 0,
			"ok: 16 resources\n", "", nullptr},
		{"CheckNamesTheFirstFaultAndItsOffset",
			[](const TempFolder& f) {
				ASSERT_TRUE(WriteWhole(f / "cut.rsrc",
					ReadWhole(Fixture("rsrc/begadu.rsrc")).substr(0, 30000)));
			},
			{"check", "cut.rsrc"}, 1, std::nullopt, "tamsel-res: cut\\.rsrc: damaged: [0-9]+ faults?\n",
			[](const TempFolder&, const Result& result) {
				EXPECT_TRUE(std::regex_match(result.out, std::regex("(fault at offset [0-9]+: .+\n)+")))
					<< result.out;
			},
			RLIM_INFINITY, true},
		{"ThumbnailWritesTheFirstImage", CopyBegadu, {"thumbnail", "b.rsrc", "t.png", "128"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "t.png"), &png));
				EXPECT_EQ(png.width, 18);
				EXPECT_EQ(png.height, 16);
			}},
		{"ThumbnailOfAFileWithoutImagesFails",
			[](const TempFolder& f) {
				std::filesystem::copy_file(Fixture("rsrc/stopwatch.rsrc"), f / "s.rsrc");
			},
			{"thumbnail", "s.rsrc", "t.png", "128"}, 1, "",
			"tamsel-res: s.rsrc: no bitmap or picture resource\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "t.png"); }},
		{"ThumbnailOfAnUnreadableSizeIsAUsageError", CopyBegadu,
			{"thumbnail", "b.rsrc", "t.png", "big"}, 2, "",
			std::string("tamsel-res: SIZE is a number of pixels from 1 to 4096\n") + kThumbnailUsage,
			nullptr},
		{"NoCommandIsAUsageError", Nothing, {}, 2, "",
			"tamsel-res: no command given\nusage: tamsel-res COMMAND ...\n", nullptr},
		{"AnUnknownCommandIsAUsageError", Nothing, {"lsit", "x"}, 2, "",
			"tamsel-res: no command named lsit\nusage: tamsel-res COMMAND ...\n", nullptr},
		{"AnUnknownOptionIsAUsageError", Nothing, {"list", "--bogus", "x.rsrc"}, 2, "",
			std::string("tamsel-res: unknown option --bogus\n") + kListUsage, nullptr},
		{"AnOptionWithoutItsValueIsAUsageError", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id"}, 2, "",
			std::string("tamsel-res: option --id needs a value\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"HelpDescribesTheCommand", Nothing, {"add", "--help"}, 0, std::nullopt, "",
			[](const TempFolder&, const Result& result) {
				EXPECT_EQ(result.out.rfind(kAddUsage, 0), 0u) << result.out;
			}},
		{"VersionIsOneLine", Nothing, {"--version"}, 0, "tamsel-res 1.0.0\n", "", nullptr},
	};
}

class Commands : public testing::TestWithParam<size_t> {};

TEST_P(Commands, RunsAsTheCaseSays)
{
	const Case c = Cases()[GetParam()];
	SCOPED_TRACE(c.name);
	TempFolder folder;
	c.setup(folder);
	ASSERT_FALSE(HasFatalFailure());
	std::vector<std::string> args;
	for (const std::string& arg : c.args)
		args.push_back(arg.rfind("@", 0) == 0 ? Fixture(arg.substr(1)) : arg);
	std::unique_ptr<Writer> writer;
	if (c.lockedFile != nullptr) {
		writer = std::make_unique<Writer>(folder / c.lockedFile);
		ASSERT_TRUE(writer->Holding()) << "the other writer could not open " << c.lockedFile;
	}
	RunOptions options;
	options.folder = folder.Path();
	options.fileSizeLimit = c.fileSizeLimit;
	Result result = cli::Run(args, options);
	EXPECT_EQ(result.status, c.status) << result.err;
	if (c.out) {
		EXPECT_EQ(result.out, *c.out);
	}
	if (c.errIsPattern) {
		EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err))) << result.err;
	} else {
		EXPECT_EQ(result.err, c.err);
	}
	writer.reset();
	if (c.after)
		c.after(folder, result);
}

std::string CaseName(const testing::TestParamInfo<size_t>& info)
{
	return Cases()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(TamselRes, Commands, testing::Range(size_t(0), Cases().size()), CaseName);

}  // namespace
