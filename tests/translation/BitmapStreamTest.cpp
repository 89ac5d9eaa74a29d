// BBitmapStream: building its bitmap from a header, taking pixels, reading
// back, and handing the bitmap out.
#include <cstring>

#include <support/ByteOrder.h>

#include "ImageTestSupport.h"

namespace {

std::vector<uint8> Header(float right, float bottom, uint32 rowBytes, uint32 space,
	uint32 dataSize, uint32 magic = B_TRANSLATOR_BITMAP)
{
	std::vector<uint8> bytes(32);
	auto put = [&](size_t at, uint32 value) { platform::WriteBE32(bytes.data() + at, value); };
	auto putFloat = [&](size_t at, float value) {
		uint32 word;
		std::memcpy(&word, &value, 4);
		put(at, word);
	};
	put(0, magic);
	putFloat(4, 0);
	putFloat(8, 0);
	putFloat(12, right);
	putFloat(16, bottom);
	put(20, rowBytes);
	put(24, space);
	put(28, dataSize);
	return bytes;
}

}  // namespace

TEST(BitmapStream, BuildsItsBitmapFromTheHeaderAndTakesThePixels)
{
	BBitmapStream stream;
	std::vector<uint8> header = Header(2, 1, 12, B_RGB32, 24);
	// The header may arrive in pieces.
	ASSERT_EQ(stream.Write(header.data(), 10), 10);
	BBitmap* bitmap = nullptr;
	EXPECT_EQ(stream.DetachBitmap(&bitmap), B_ERROR);
	ASSERT_EQ(stream.Write(header.data() + 10, 22), 22);

	uint8 pixels[24];
	for (int i = 0; i < 24; i++)
		pixels[i] = static_cast<uint8>(i + 1);
	ASSERT_EQ(stream.Write(pixels, 24), 24);
	off_t size = 0;
	ASSERT_EQ(stream.GetSize(&size), B_OK);
	EXPECT_EQ(size, 56);

	ASSERT_EQ(stream.DetachBitmap(&bitmap), B_OK);
	std::unique_ptr<BBitmap> owned(bitmap);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 2, 1));
	EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
	EXPECT_EQ(bitmap->Flags(), 0u);
	EXPECT_EQ(std::memcmp(bitmap->Bits(), pixels, 24), 0);

	EXPECT_EQ(stream.DetachBitmap(&bitmap), B_ERROR);
	EXPECT_EQ(stream.DetachBitmap(nullptr), B_BAD_VALUE);
	EXPECT_LT(stream.Write(pixels, 4), 0);
}

TEST(BitmapStream, RefusesUnsoundHeaders)
{
	struct Case {
		const char* what;
		std::vector<uint8> header;
	};
	const Case cases[] = {
		{"wrong magic", Header(2, 1, 12, B_RGB32, 24, 'abcd')},
		{"sizes disagree", Header(2, 1, 12, B_RGB32, 25)},
		{"rows too short", Header(2, 1, 8, B_RGB32, 16)},
		{"unknown colour space", Header(2, 1, 12, 0x4321, 24)},
		{"upside down", Header(2, -5, 12, B_RGB32, 24)},
		{"over the pixel limit", Header(99999, 99999, 400000, B_RGB32, 0)},
		{"over the byte limit", Header(16383, 16383, 65536 * 2, B_RGB32, 0x80000000u)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		BBitmapStream stream;
		EXPECT_LT(stream.Write(c.header.data(), c.header.size()), 0);
		BBitmap* bitmap = nullptr;
		EXPECT_EQ(stream.DetachBitmap(&bitmap), B_ERROR);
		uint8 pixel[4] = {};
		EXPECT_LT(stream.WriteAt(32, pixel, 4), 0);
	}
}

TEST(BitmapStream, RefusesPixelsBeforeTheHeaderOrPastTheEnd)
{
	BBitmapStream stream;
	uint8 pixels[32] = {};
	EXPECT_LT(stream.WriteAt(32, pixels, 4), 0);

	std::vector<uint8> header = Header(0, 0, 4, B_RGBA32, 4);
	ASSERT_EQ(stream.Write(header.data(), 32), 32);
	EXPECT_LT(stream.WriteAt(32, pixels, 8), 0);
	EXPECT_LT(stream.WriteAt(40, pixels, 1), 0);
	EXPECT_EQ(stream.WriteAt(32, pixels, 4), 4);

	// The same header again is fine; a different one is not.
	EXPECT_EQ(stream.WriteAt(0, header.data(), 32), 32);
	std::vector<uint8> other = Header(1, 0, 8, B_RGBA32, 8);
	EXPECT_LT(stream.WriteAt(0, other.data(), 32), 0);
	EXPECT_NE(stream.SetSize(1000), B_OK);
}

TEST(BitmapStream, ReadsBackHeaderAndPixelsOfItsBitmap)
{
	auto* bitmap = new BBitmap(BRect(0, 0, 1, 0), B_RGBA32);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int i = 0; i < 8; i++)
		bits[i] = static_cast<uint8>(0xa0 + i);
	BBitmapStream stream(bitmap);

	uint8 bytes[64] = {};
	ASSERT_EQ(stream.ReadAt(0, bytes, sizeof(bytes)), 40);
	EXPECT_EQ(std::vector<uint8>(bytes, bytes + 32), Header(1, 0, 8, B_RGBA32, 8));
	EXPECT_EQ(std::memcmp(bytes + 32, bits, 8), 0);
	EXPECT_EQ(stream.ReadAt(36, bytes, 100), 4);
	EXPECT_EQ(stream.ReadAt(40, bytes, 100), 0);
	EXPECT_EQ(stream.Seek(0, SEEK_END), 40);

	BBitmap* out = nullptr;
	ASSERT_EQ(stream.DetachBitmap(&out), B_OK);
	EXPECT_EQ(out, bitmap);
	delete out;
}

// A stream that dies holding a bitmap nobody took deletes it (the sanitizer
// build checks that nothing leaks), and one that handed it out leaves it.
TEST(BitmapStream, DestructionDeletesOnlyABitmapNeverTaken)
{
	{
		BBitmapStream stream(new BBitmap(BRect(0, 0, 3, 3), B_RGB32));
	}
	BBitmap* taken = nullptr;
	{
		BBitmapStream stream(new BBitmap(BRect(0, 0, 3, 3), B_RGB32));
		ASSERT_EQ(stream.DetachBitmap(&taken), B_OK);
	}
	ASSERT_NE(taken, nullptr);
	EXPECT_TRUE(taken->IsValid());
	static_cast<uint8*>(taken->Bits())[0] = 1;
	delete taken;
}

// A bitmap large enough that its pages are faulted in beside the writing:
// every pixel written, top row first as translators write, is there once the
// bitmap is handed out, and what was never written reads as zero. Asked to
// stop early (the stream dropped half written), nothing is left running.
TEST(BitmapStream, LargeBitmapKeepsEveryPixelWrittenWhileItsPagesAreFaultedIn)
{
	constexpr uint32 kWidth = 2048;
	constexpr uint32 kHeight = 2048;
	constexpr uint32 kRowBytes = kWidth * 4;
	constexpr uint32 kWritten = kHeight - 16;
	for (int round = 0; round < 3; round++) {
		BBitmapStream stream;
		std::vector<uint8> header = Header(kWidth - 1, kHeight - 1, kRowBytes, B_RGB32,
			kRowBytes * kHeight);
		ASSERT_EQ(stream.Write(header.data(), header.size()), 32);
		std::vector<uint8> row(kRowBytes);
		for (uint32 y = 0; y < kWritten; y++) {
			for (uint32 x = 0; x < kRowBytes; x++)
				row[x] = static_cast<uint8>(x * 7 + y * 13 + 1);
			ASSERT_EQ(stream.Write(row.data(), row.size()), static_cast<ssize_t>(kRowBytes));
		}
		if (round == 2)
			continue;   // dropped with its pages still being faulted in
		BBitmap* bitmap = nullptr;
		ASSERT_EQ(stream.DetachBitmap(&bitmap), B_OK);
		std::unique_ptr<BBitmap> owned(bitmap);
		const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
		uint32 wrong = 0;
		for (uint32 y = 0; y < kHeight; y++) {
			for (uint32 x = 0; x < kRowBytes; x++) {
				uint8 expected = y < kWritten ? static_cast<uint8>(x * 7 + y * 13 + 1) : 0;
				wrong += bits[static_cast<size_t>(y) * kRowBytes + x] != expected;
			}
		}
		EXPECT_EQ(wrong, 0u) << "round " << round;
	}
}
