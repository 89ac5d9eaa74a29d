// The import road without copies of the pixels: an archive that took a
// bitmap's buffer over, a picture that refers to a bitmap's pixels and a
// resource written from the gathered pieces of a message must give exactly
// the bytes their copying counterparts give.
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <app/Message.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/GatheredData.h>

#include "AddressSpaceLimit.h"
#include "ImageTestSupport.h"

using namespace imagetest;

// Under the sanitizers an allocation that fails must give null, as it does
// without them, rather than end the test.
extern "C" const char* __asan_default_options()
{
	return "allocator_may_return_null=1";
}

extern "C" const char* __tsan_default_options()
{
	return "allocator_may_return_null=1";
}

namespace {

const char* const kImages[] = {"png/basn6a08.png", "png/basn2c16.png", "jpeg/testorig.jpg",
	"webp/lossless1.webp", "bmp/pal8.bmp"};

std::vector<char> Flattened(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 0);
	if (size <= 0 || message.Flatten(buffer.data(), size) != B_OK)
		buffer.clear();
	return buffer;
}

std::vector<char> Gathered(const BMessage& message)
{
	BGatheredData gathered;
	if (message.Flatten(&gathered) != B_OK)
		return {};
	std::vector<char> bytes(gathered.Size());
	gathered.CopyTo(bytes.data());
	return bytes;
}

// Records pictures off screen, in a view whose pen stays at the origin.
class Recorder {
public:
	Recorder() : fCanvas(BRect(0, 0, 0, 0), B_RGBA32, true)
	{
		fView = new BView(fCanvas.Bounds(), "picture", B_FOLLOW_NONE, 0);
		fCanvas.AddChild(fView);
	}

	// The deep archive of a picture that draws bitmap once.
	status_t Archive(const BBitmap* bitmap, BMessage* archive)
	{
		if (!fCanvas.Lock())
			return B_ERROR;
		BPicture picture;
		fView->BeginPicture(&picture);
		fView->DrawBitmap(bitmap);
		fView->EndPicture();
		fCanvas.Unlock();
		if (picture.InitCheck() != B_OK)
			return picture.InitCheck();
		return picture.Archive(archive, true);
	}

private:
	BBitmap fCanvas;
	BView* fView;   // belongs to the canvas
};

class ScratchFile {
public:
	explicit ScratchFile(const char* name)
	{
		char folder[] = "/tmp/tamsel-handover-XXXXXX";
		if (mkdtemp(folder) != nullptr)
			fFolder = folder;
		fPath = fFolder + "/" + name;
	}
	~ScratchFile()
	{
		std::error_code ignored;
		if (!fFolder.empty())
			std::filesystem::remove_all(fFolder, ignored);
	}
	const std::string& Path() const { return fPath; }

private:
	std::string fFolder;
	std::string fPath;
};

std::vector<char> Contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(HandOver, ArchiveOfAHandedOverBitmapIsTheArchiveOfACopiedOne)
{
	for (const char* name : kImages) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);
		Decoded copied = TranslateFile(path);
		Decoded handed = TranslateFile(path);
		ASSERT_EQ(copied.status, B_OK);
		ASSERT_EQ(handed.status, B_OK);

		BMessage byCopy('ARCV');
		BMessage byHandOver('ARCV');
		ASSERT_EQ(copied.bitmap->Archive(&byCopy, true), B_OK);
		ASSERT_EQ(handed.bitmap->ArchiveHandingOver(&byHandOver), B_OK);
		EXPECT_EQ(handed.bitmap->InitCheck(), B_NO_INIT);
		EXPECT_EQ(handed.bitmap->Bits(), nullptr);
		handed.bitmap.reset();

		std::vector<char> expected = Flattened(byCopy);
		ASSERT_FALSE(expected.empty());
		EXPECT_EQ(Flattened(byHandOver), expected);
		EXPECT_EQ(Gathered(byHandOver), expected);

		// Rebuilt, it is the same bitmap, and writing to it leaves the archive alone.
		BBitmap rebuilt(&byHandOver);
		ASSERT_TRUE(rebuilt.IsValid());
		ASSERT_EQ(rebuilt.BitsSize(), copied.bitmap->BitsSize());
		uint8* bits = static_cast<uint8*>(rebuilt.Bits());
		ASSERT_NE(bits, nullptr);
		EXPECT_EQ(memcmp(bits, copied.bitmap->Bits(), rebuilt.BitsSize()), 0);
		bits[0] ^= 0xff;
		EXPECT_EQ(Flattened(byHandOver), expected);
	}
}

TEST(HandOver, PictureRecordedByReferenceArchivesAsOneRecordedByCopy)
{
	Recorder recorder;
	for (const char* name : kImages) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);

		// The old road: a copied archive, a rebuilt bitmap whose pixels were
		// written through Bits(), so the picture must copy them.
		Decoded copied = TranslateFile(path);
		ASSERT_EQ(copied.status, B_OK);
		BMessage copiedArchive('ARCV');
		ASSERT_EQ(copied.bitmap->Archive(&copiedArchive, true), B_OK);
		BBitmap written(&copiedArchive);
		ASSERT_TRUE(written.IsValid());
		ASSERT_NE(written.Bits(), nullptr);
		BMessage byCopy('ARCV');
		ASSERT_EQ(recorder.Archive(&written, &byCopy), B_OK);

		// The new road: the archive holds the bitmap's own buffer, and the
		// rebuilt bitmap and the picture share it.
		Decoded handed = TranslateFile(path);
		ASSERT_EQ(handed.status, B_OK);
		BMessage handedArchive('ARCV');
		ASSERT_EQ(handed.bitmap->ArchiveHandingOver(&handedArchive), B_OK);
		handed.bitmap.reset();
		BMessage byReference('ARCV');
		{
			BBitmap shared(&handedArchive);
			ASSERT_TRUE(shared.IsValid());
			ASSERT_EQ(recorder.Archive(&shared, &byReference), B_OK);
		}
		handedArchive.MakeEmpty();

		std::vector<char> expected = Flattened(byCopy);
		ASSERT_FALSE(expected.empty());
		EXPECT_EQ(Flattened(byReference), expected);
		EXPECT_EQ(Gathered(byReference), expected);

		// Read back, the picture holds the same operations.
		BPicture fromCopy(&byCopy);
		BPicture fromReference(&byReference);
		ASSERT_EQ(fromReference.InitCheck(), B_OK);
		ASSERT_EQ(fromReference.DataSize(), fromCopy.DataSize());
		EXPECT_EQ(memcmp(fromReference.Data(), fromCopy.Data(), size_t(fromCopy.DataSize())), 0);
	}
}

TEST(HandOver, GatheredWriteStoresWhatFlattenAndAddResourceStore)
{
	// Archives of both kinds, then enough small messages that the index
	// section grows (a rewrite of the whole file), then a replacement.
	Recorder recorder;
	std::vector<BMessage> messages;
	for (const char* name : {"png/basn6a08.png", "jpeg/testorig.jpg"}) {
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);
		Decoded decoded = TranslateFile(path);
		ASSERT_EQ(decoded.status, B_OK);
		BMessage bitmapArchive('ARCV');
		ASSERT_EQ(decoded.bitmap->ArchiveHandingOver(&bitmapArchive), B_OK);
		BMessage pictureArchive('ARCV');
		{
			BBitmap rebuilt(&bitmapArchive);
			ASSERT_EQ(recorder.Archive(&rebuilt, &pictureArchive), B_OK);
		}
		messages.push_back(bitmapArchive);
		messages.push_back(pictureArchive);
	}
	for (int32 i = 0; i < 120; i++) {
		BMessage small('ARCV');
		small.AddInt32("i", i);
		small.AddString("s", std::string(size_t(i), 'x'));
		messages.push_back(small);
	}
	messages.push_back(messages[1]);

	ScratchFile byBuffer("buffer.rsrc");
	ScratchFile byPieces("pieces.rsrc");
	BFile bufferFile(byBuffer.Path().c_str(), B_READ_WRITE | B_CREATE_FILE);
	BFile piecesFile(byPieces.Path().c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources bufferResources(&bufferFile, true);
	BResources piecesResources(&piecesFile, true);
	ASSERT_EQ(bufferResources.InitCheck(), B_OK);
	ASSERT_EQ(piecesResources.InitCheck(), B_OK);

	for (size_t i = 0; i < messages.size(); i++) {
		SCOPED_TRACE(i);
		std::vector<char> flat = Flattened(messages[i]);
		ASSERT_FALSE(flat.empty());
		BGatheredData gathered;
		ASSERT_EQ(messages[i].Flatten(&gathered), B_OK);
		ASSERT_EQ(gathered.Size(), flat.size());
		// Large pixels are written from where the message holds them.
		if (flat.size() >= 64 * 1024) {
			EXPECT_GT(gathered.CountPieces(), 1);
		}
		std::string name = "resource " + std::to_string(i);
		if (i + 1 == messages.size()) {
			ASSERT_EQ(bufferResources.ReplaceResourceAt(0, flat.data(), flat.size(), name.c_str()),
				B_OK);
			ASSERT_EQ(piecesResources.ReplaceResourceAt(0, &gathered, name.c_str()), B_OK);
		} else {
			ASSERT_EQ(bufferResources.AddResource(B_RAW_TYPE, int32(i), flat.data(), flat.size(),
						  name.c_str()),
				B_OK);
			ASSERT_EQ(piecesResources.AddResource(B_RAW_TYPE, int32(i), &gathered, name.c_str()),
				B_OK);
		}
		// Only the first few and the last adds are compared whole; the
		// others are checked at the end.
		if (i < 6 || i + 2 >= messages.size()) {
			ASSERT_EQ(Contents(byPieces.Path()), Contents(byBuffer.Path()));
		}
	}
	std::vector<char> expected = Contents(byBuffer.Path());
	ASSERT_GT(expected.size(), 0u);
	EXPECT_EQ(Contents(byPieces.Path()), expected);
}

TEST(HandOver, ABitmapThePictureCannotHoldFailsTheRecordingWithoutThrowing)
{
	constexpr int32 kSide = 4096;
	// Far below the bitmap's 64 MiB, and room enough for the sanitizers' own needs.
	constexpr size_t kRoom = size_t(40) << 20;
	Recorder recorder;
	for (bool written : {true, false}) {
		SCOPED_TRACE(written ? "pixels written through Bits(): copied" : "pixels set: by reference");
		BBitmap bitmap(BRect(0, 0, kSide - 1, kSide - 1), B_RGBA32);
		ASSERT_TRUE(bitmap.IsValid());
		if (written) {
			memset(bitmap.Bits(), 0x5a, bitmap.BitsSize());
		} else {
			std::vector<uint8> row(size_t(kSide) * 4, 0x5a);
			for (int32 y = 0; y < kSide; y++)
				bitmap.SetBits(row.data(), int32(row.size()), y * int32(row.size()), B_RGBA32);
		}
		BMessage archive('ARCV');
		status_t status = B_ERROR;
		{
			AddressSpaceLimit limit(kRoom);
			ASSERT_TRUE(limit.IsSet());
			status = recorder.Archive(&bitmap, &archive);
		}
		if (written) {
			EXPECT_EQ(status, B_NO_MEMORY);
			EXPECT_TRUE(archive.IsEmpty());
		} else {
			EXPECT_EQ(status, B_OK);
			EXPECT_FALSE(archive.IsEmpty());
		}
	}
	// Nothing was thrown and the view was let go: it records again.
	BMessage after('ARCV');
	BBitmap small(BRect(0, 0, 1, 1), B_RGBA32);
	EXPECT_EQ(recorder.Archive(&small, &after), B_OK);
}
