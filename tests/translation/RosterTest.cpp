// BTranslatorRoster: identifying sources, translating into a bitmap stream
// or any other stream, and cleaning up after a failed attempt.
#include <algorithm>
#include <cstring>
#include <thread>

#include <storage/File.h>
#include <support/MallocIO.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Copies the buffer from its first byte up to BufferLength(), whatever the current position is, so
// a comparison covers what was there before a translation as well as what it wrote.
std::vector<uint8> Contents(const BMallocIO& io)
{
	const uint8* data = static_cast<const uint8*>(io.Buffer());
	return std::vector<uint8>(data, data + io.BufferLength());
}

// The bitmap stream form of a bitmap: what a translator writes. The stream
// takes the bitmap and deletes it.
std::vector<uint8> StreamBytes(BBitmap* bitmap)
{
	BBitmapStream stream(bitmap);
	// The size is asked for first so that one ReadAt from offset 0 can fetch the whole form.
	off_t size = 0;
	stream.GetSize(&size);
	std::vector<uint8> bytes(static_cast<size_t>(size));
	stream.ReadAt(0, bytes.data(), bytes.size());
	return bytes;
}

}  // namespace

TEST(Roster, ListsItsTranslators)
{
	BTranslatorRoster* roster = BTranslatorRoster::Default();
	// A second call has to hand back the same roster, not a new one.
	EXPECT_EQ(roster, BTranslatorRoster::Default());
	translator_id* ids = nullptr;
	int32 count = 0;
	ASSERT_EQ(roster->GetAllTranslators(&ids, &count), B_OK);
	// The caller owns the ID array. Holding it here frees it even when the assertion below leaves
	// the test early.
	std::unique_ptr<translator_id[]> owned(ids);
	ASSERT_GE(count, 5);
	for (int32 i = 0; i < count; i++) {
		const char* name = nullptr;
		const char* info = nullptr;
		int32 version = 0;
		EXPECT_EQ(roster->GetTranslatorInfo(ids[i], &name, &info, &version), B_OK);
		EXPECT_NE(name, nullptr);
	}
	// IDs just outside the range 1 to count must be refused: with five translators, that is 0 and
	// 6.
	EXPECT_EQ(roster->GetTranslatorInfo(0, nullptr, nullptr, nullptr), B_NO_TRANSLATOR);
	EXPECT_EQ(roster->GetTranslatorInfo(count + 1, nullptr, nullptr, nullptr), B_NO_TRANSLATOR);
}

TEST(Roster, IdentifiesEachFormatWithoutMovingTheSource)
{
	struct Case {
		const char* file;
		uint32 type;
		const char* mime;
	};
	// The type codes are multi-character constants of four bytes, so shorter names are padded with
	// a space: 'PNG ' is 0x504E4720 with GCC and Clang.
	const Case cases[] = {
		{"png/basn2c08.png", 'PNG ', "image/png"},
		{"jpeg/testorig.jpg", 'JPEG', "image/jpeg"},
		{"webp/lossless1.webp", 'WEBP', "image/webp"},
		{"bmp/rgb24.bmp", 'BMP ', "image/bmp"},
		{"other/grid.tiff", 'TIFF', "image/tiff"},
		{"other/grid.pam", 'PAM ', "image/x-portable-arbitrarymap"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		std::string path = Fixture(c.file);
		REQUIRE_FIXTURE(path);
		std::vector<uint8> bytes = ReadFile(path);
		BMemoryIO source(bytes.data(), bytes.size());
		source.Seek(0, SEEK_SET);
		translator_info info{};
		ASSERT_EQ(BTranslatorRoster::Default()->Identify(&source, nullptr, &info), B_OK);
		EXPECT_EQ(info.type, c.type);
		EXPECT_EQ(info.group, uint32(B_TRANSLATOR_BITMAP));
		EXPECT_STREQ(info.MIME, c.mime);
		EXPECT_GT(info.translator, 0);
		// Identifying has to read the header, so the position must be put back; otherwise a
		// Translate on the same source would start in the middle of the image.
		EXPECT_EQ(source.Position(), 0);
	}
	// sizeof counts the terminating zero, so the source is 12 bytes long and matches none of the
	// formats.
	const char text[] = "plain words";
	BMemoryIO source(text, sizeof(text));
	translator_info info{};
	EXPECT_EQ(BTranslatorRoster::Default()->Identify(&source, nullptr, &info), B_NO_TRANSLATOR);
}

// Rows decoded one at a time (JPEG), all at once (interlaced PNG, WebP) and
// converted (gdk-pixbuf): a plain stream gets the same bytes as a bitmap.
TEST(Roster, AnyStreamReceivesTheSameBitmapStreamForm)
{
	for (const char* name : {"jpeg/testorig.jpg", "png/basi6a08.png", "png/basn0g01.png",
			"webp/lossy_alpha1.webp", "bmp/pal8.bmp", "other/grid.pam"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);
		Decoded decoded = TranslateFile(path);
		ASSERT_EQ(decoded.status, B_OK);
		// release() gives the bitmap up to the stream inside StreamBytes, which deletes it.
		// decoded.bitmap is null from here on.
		std::vector<uint8> expected = StreamBytes(decoded.bitmap.release());

		std::vector<uint8> bytes = ReadFile(path);
		BMemoryIO source(bytes.data(), bytes.size());
		BMallocIO destination;
		// The null translator_info leaves the roster to identify the source itself before
		// translating.
		ASSERT_EQ(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr,
			&destination, B_TRANSLATOR_BITMAP), B_OK);
		EXPECT_EQ(Contents(destination), expected);
	}
}

TEST(Roster, BitmapStreamFilesTranslateBackToTheSameBitmap)
{
	std::string path = Fixture("png/basn6a08.png");
	REQUIRE_FIXTURE(path);
	Decoded decoded = TranslateFile(path);
	ASSERT_EQ(decoded.status, B_OK);
	// The pixels are copied out before the bitmap is released on the next line, since it no longer
	// exists after that.
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	std::vector<uint8> bits = StreamBytes(decoded.bitmap.release());

	// Here the translator's output serves as the input, so the roster must recognise the bitmap
	// stream form as a source format too.
	Decoded again = TranslateBytes(bits.data(), bits.size());
	ASSERT_EQ(again.status, B_OK);
	EXPECT_EQ(again.bitmap->ColorSpace(), B_RGBA32);
	EXPECT_EQ(RGBA(*again.bitmap), pixels);

	// With one byte gone, the pixel data is shorter than its header promises, and the translation
	// must fail instead of returning a partly filled bitmap.
	bits.resize(bits.size() - 1);
	EXPECT_NE(TranslateBytes(bits.data(), bits.size()).status, B_OK);
}

TEST(Roster, TranslatesWithTheTranslatorIdentified)
{
	std::string path = Fixture("png/basn2c08.png");
	REQUIRE_FIXTURE(path);
	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	translator_info info{};
	ASSERT_EQ(BTranslatorRoster::Default()->Identify(&file, nullptr, &info), B_OK);
	BBitmapStream stream;
	// No seek is needed before this call, because Identify leaves the file where it found it. The
	// filled-in info names the translator to use.
	ASSERT_EQ(BTranslatorRoster::Default()->Translate(&file, &info, nullptr, &stream,
		B_TRANSLATOR_BITMAP), B_OK);
	BBitmap* bitmap = nullptr;
	ASSERT_EQ(stream.DetachBitmap(&bitmap), B_OK);
	// BRect edges are inclusive, so an image 32 pixels wide and high has bounds from 0 to 31.
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 31, 31));
	delete bitmap;

	// Everything but the translator ID stays valid, so the error can be put down to the ID. The
	// roster must report it and not fall back on identifying the file again.
	translator_info bogus = info;
	bogus.translator = 999;
	// The first translation read from this file, so it is rewound to give the second the same
	// starting point.
	file.Seek(0, SEEK_SET);
	BBitmapStream other;
	EXPECT_EQ(BTranslatorRoster::Default()->Translate(&file, &bogus, nullptr, &other,
		B_TRANSLATOR_BITMAP), B_NO_TRANSLATOR);
}

TEST(Roster, RefusesOtherOutputTypesAndMissingStreams)
{
	std::string path = Fixture("png/basn2c08.png");
	REQUIRE_FIXTURE(path);
	std::vector<uint8> bytes = ReadFile(path);
	BMemoryIO source(bytes.data(), bytes.size());
	BBitmapStream stream;
	BTranslatorRoster* roster = BTranslatorRoster::Default();
	// The source is a good PNG; it is the requested output type that no translator can supply for
	// it.
	EXPECT_EQ(roster->Translate(&source, nullptr, nullptr, &stream, B_TRANSLATOR_TEXT),
		B_NO_TRANSLATOR);
	EXPECT_EQ(roster->Translate(nullptr, nullptr, nullptr, &stream, B_TRANSLATOR_BITMAP),
		B_BAD_VALUE);
	EXPECT_EQ(roster->Translate(&source, nullptr, nullptr, nullptr, B_TRANSLATOR_BITMAP),
		B_BAD_VALUE);
	BBitmap* bitmap = nullptr;
	// None of the three refused calls may have left a bitmap in the stream. The source is not
	// rewound either, so the successful call below also shows that they did not move it.
	EXPECT_EQ(stream.DetachBitmap(&bitmap), B_ERROR);
	// B_TRANSLATOR_ANY_TYPE takes what the translator gives: a bitmap.
	EXPECT_EQ(roster->Translate(&source, nullptr, nullptr, &stream, B_TRANSLATOR_ANY_TYPE), B_OK);
	EXPECT_EQ(stream.DetachBitmap(&bitmap), B_OK);
	delete bitmap;
}

TEST(Roster, ReadsFromTheSourcesCurrentPosition)
{
	std::string path = Fixture("png/basn2c08.png");
	REQUIRE_FIXTURE(path);
	std::vector<uint8> image = ReadFile(path);
	// The PNG sits behind 100 bytes of 'x'. A translator that sought to absolute offset 0 would
	// find those instead of the signature.
	std::vector<uint8> bytes(100 + image.size(), 'x');
	std::copy(image.begin(), image.end(), bytes.begin() + 100);
	BMemoryIO source(bytes.data(), bytes.size());
	source.Seek(100, SEEK_SET);
	BBitmapStream stream;
	ASSERT_EQ(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP), B_OK);
}

TEST(Roster, FailedTranslationLeavesTheDestinationAsItWas)
{
	std::string path = Fixture("png/basn2c08.png");
	REQUIRE_FIXTURE(path);
	std::vector<uint8> bytes = ReadFile(path);
	// The cut takes the 12-byte IEND chunk and the 28 bytes before it, so the file is still
	// identified as PNG and the failure comes later.
	bytes.resize(bytes.size() - 40);   // the header and some rows survive

	BMallocIO destination;
	// Existing content leaves the destination at position 4, which tells restoring it apart from
	// merely emptying it or rewinding it to 0.
	destination.Write("keep", 4);
	BMemoryIO source(bytes.data(), bytes.size());
	EXPECT_NE(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &destination,
		B_TRANSLATOR_BITMAP), B_OK);
	EXPECT_EQ(Contents(destination), (std::vector<uint8>{'k', 'e', 'e', 'p'}));
	EXPECT_EQ(destination.Position(), 4);
	EXPECT_EQ(source.Position(), 0);

	BBitmapStream stream;
	source.Seek(0, SEEK_SET);
	EXPECT_NE(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP), B_OK);
	BBitmap* bitmap = nullptr;
	EXPECT_EQ(stream.DetachBitmap(&bitmap), B_ERROR);
	// Starts at -1 so that a GetSize that stored nothing would not pass for an empty stream.
	off_t size = -1;
	stream.GetSize(&size);
	EXPECT_EQ(size, 0);
}

TEST(Roster, TranslatesFromSeveralThreadsAtOnce)
{
	std::vector<std::string> paths;
	for (const char* name : {"png/basi6a08.png", "jpeg/testimgint.jpg", "webp/lossy_alpha1.webp",
			"bmp/pal8.bmp"}) {
		paths.push_back(Fixture(name));
		REQUIRE_FIXTURE(paths.back());
	}
	// The reference pixels are decoded on this thread before the others start, so they come from
	// runs without any concurrency.
	std::vector<std::vector<int>> expected;
	for (const std::string& path : paths)
		expected.push_back(RGBA(*TranslateFile(path).bitmap));

	// One counter per thread, allocated up front: the threads write to separate elements, so no
	// lock is needed.
	std::vector<int> mismatches(paths.size(), 0);
	std::vector<std::thread> threads;
	for (size_t t = 0; t < paths.size(); t++) {
		// t is captured by value because the loop goes on changing it while the thread runs; the
		// vectors are shared by reference.
		threads.emplace_back([&, t] {
			for (int round = 0; round < 3; round++) {
				Decoded decoded = TranslateFile(paths[t]);
				// The status is tested first, so a failed decode counts as a mismatch without its
				// bitmap being dereferenced.
				if (decoded.status != B_OK || RGBA(*decoded.bitmap) != expected[t])
					mismatches[t]++;
			}
		});
	}
	// Joining must come before the counters are read, and before the vectors the threads refer to
	// go out of scope.
	for (std::thread& thread : threads)
		thread.join();
	for (size_t t = 0; t < paths.size(); t++)
		EXPECT_EQ(mismatches[t], 0) << paths[t];
}
