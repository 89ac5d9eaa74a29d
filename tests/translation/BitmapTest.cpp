// BBitmap: construction, row lengths, filling, and its archive both ways.
#include <cstring>

#include <app/Message.h>
#include <support/TypeConstants.h>

#include "ImageTestSupport.h"

namespace {

// Byte i holds (i * 7 + 3) mod 256, padding included. Since 7 is odd the pattern repeats only
// after 256 bytes, so a copy shifted by a few bytes or with neighbouring rows swapped fails a
// memcmp. The bounds are inclusive, hence the width - 1 and height - 1.
std::unique_ptr<BBitmap> Patterned(int32 width, int32 height, color_space space = B_RGBA32)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), space);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (size_t i = 0; i < bitmap->BitsSize(); i++)
		bits[i] = static_cast<uint8>(i * 7 + 3);
	return bitmap;
}

}  // namespace

TEST(Bitmap, BytesPerRowForEachColourSpace)
{
	struct Case {
		color_space space;
		int32 width;
		int32 expected;
	};
	// Rows round up to whole 32-bit words: five B_RGB24 pixels take 15 bytes and give 16, and 33
	// pixels of B_GRAY1 take 5 bytes and give 8. An unknown space, a width below 1, or a row whose
	// byte count does not fit an int32 (INT32_MAX pixels of 4 bytes) gives -1.
	const Case cases[] = {
		{B_RGB32, 18, 72}, {B_RGBA32, 1, 4}, {B_RGB24, 5, 16}, {B_RGB24, 4, 12},
		{B_RGB16, 3, 8}, {B_RGB15, 2, 4}, {B_RGBA15, 1, 4}, {B_CMAP8, 5, 8},
		{B_GRAY8, 8, 8}, {B_GRAY1, 1, 4}, {B_GRAY1, 33, 8}, {B_NO_COLOR_SPACE, 4, -1},
		{static_cast<color_space>(0x1234), 4, -1}, {B_RGB32, 0, -1}, {B_RGB32, -3, -1},
		{B_RGB32, INT32_MAX, -1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.space << std::dec << " x " << c.width);
		EXPECT_EQ(BBitmap::BytesPerRowFor(c.space, c.width), c.expected);
	}
}

TEST(Bitmap, ConstructorsMakeSoundBitmaps)
{
	// Right 17 and bottom 15 are the last pixel, not the size: 18 pixels of 4 bytes make the
	// 72-byte row, and there are 16 rows.
	BBitmap plain(BRect(0, 0, 17, 15), B_RGBA32);
	ASSERT_TRUE(plain.IsValid());
	EXPECT_EQ(plain.BytesPerRow(), 72);
	EXPECT_EQ(plain.BitsLength(), 72 * 16);
	EXPECT_EQ(plain.Flags(), 0u);
	EXPECT_EQ(plain.Bounds(), BRect(0, 0, 17, 15));

	// Every byte is compared, so clearing to white has to set the fourth byte of each B_RGB32
	// pixel as well as its colours.
	BBitmap white(BRect(0, 0, 2, 2), B_BITMAP_CLEAR_TO_WHITE, B_RGB32);
	ASSERT_TRUE(white.IsValid());
	const uint8* bits = static_cast<const uint8*>(white.Bits());
	for (size_t i = 0; i < white.BitsSize(); i++)
		ASSERT_EQ(bits[i], 0xff);

	// Ten pixels need only 40 bytes, but a longer row length asked for is kept as given: 64 bytes
	// for each of 2 rows.
	BBitmap padded(BRect(0, 0, 9, 1), 0, B_RGB32, 64);
	ASSERT_TRUE(padded.IsValid());
	EXPECT_EQ(padded.BytesPerRow(), 64);
	EXPECT_EQ(padded.BitsSize(), 128u);

	BBitmap views(BRect(0, 0, 3, 3), B_RGB32, true, true);
	EXPECT_EQ(views.Flags(), uint32(B_BITMAP_ACCEPTS_VIEWS | B_BITMAP_IS_CONTIGUOUS));
}

// A constructor has no status to return, so a refused request shows as IsValid() false and null
// Bits(). Archive() on such a bitmap must fail before it adds a field, leaving the message empty.
TEST(Bitmap, UnsoundRequestsGiveInvalidBitmaps)
{
	struct Case {
		const char* what;
		BRect bounds;
		color_space space;
		int32 rowBytes;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Several cases sit just past an edge: ten B_RGB32 pixels need 40 bytes and get 39, and 16384
	// x 16385 pixels of 4 bytes come to 64 KiB more than 1 GiB. The width of 3e9 does not fit an
	// int32, so it has to be refused while still a float.
	const Case cases[] = {
		{"empty bounds", BRect(), B_RGB32, B_ANY_BYTES_PER_ROW},
		{"upside down", BRect(0, 10, 10, 0), B_RGB32, B_ANY_BYTES_PER_ROW},
		{"not a number", BRect(0, 0, nan, 5), B_RGB32, B_ANY_BYTES_PER_ROW},
		{"unknown space", BRect(0, 0, 3, 3), static_cast<color_space>(0x77), B_ANY_BYTES_PER_ROW},
		{"rows too short", BRect(0, 0, 9, 9), B_RGB32, 39},
		{"over the pixel limit", BRect(0, 0, 99999, 99999), B_RGB32, B_ANY_BYTES_PER_ROW},
		{"over the byte limit", BRect(0, 0, 16383, 16384), B_RGB32, B_ANY_BYTES_PER_ROW},
		{"absurd width", BRect(0, 0, 3e9f, 0), B_GRAY8, B_ANY_BYTES_PER_ROW},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		BBitmap bitmap(c.bounds, 0, c.space, c.rowBytes);
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bits(), nullptr);
		BMessage archive;
		EXPECT_NE(bitmap.Archive(&archive), B_OK);
		EXPECT_TRUE(archive.IsEmpty());
	}
}

TEST(Bitmap, SetBitsCopiesWithinTheBitmap)
{
	BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
	const uint8 data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
	// The bitmap holds 2 rows of 8 bytes, 16 in all. From offset 4 only 12 of the 20 source bytes
	// fit, and the first pixel keeps the zero it was created with.
	bitmap.SetBits(data, sizeof(data), 4, B_RGB32);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	EXPECT_EQ(bits[0], 0);
	EXPECT_EQ(std::memcmp(bits + 4, data, 12), 0);   // clipped at the end

	bitmap.SetBits(data, sizeof(data), 0, B_RGBA32);   // same layout: copied
	EXPECT_EQ(bits[0], 1);
	bitmap.SetBits(data, sizeof(data), 0, B_GRAY8);    // other layouts are left alone
	EXPECT_EQ(bits[1], 2);
	// A negative length, an offset beyond the 16 bytes and a null source must each simply return;
	// SetBits gives no status to check.
	bitmap.SetBits(data, -1, 0, B_RGB32);
	bitmap.SetBits(data, 4, 400, B_RGB32);
	bitmap.SetBits(nullptr, 4, 0, B_RGB32);
}

TEST(Bitmap, ArchiveWritesExactlyItsFieldsInOrder)
{
	auto bitmap = Patterned(18, 16);
	BMessage archive('ARCV');
	ASSERT_EQ(bitmap->Archive(&archive, true), B_OK);

	struct Field {
		const char* name;
		type_code type;
	};
	// The order counts: field i of the message is compared with entry i here. Together with the
	// count of six, this catches an added, missing or moved field.
	const Field fields[] = {
		{"class", B_STRING_TYPE}, {"_frame", B_RECT_TYPE}, {"_cspace", B_INT32_TYPE},
		{"_bmflags", B_INT32_TYPE}, {"_rowbytes", B_INT32_TYPE}, {"_data", B_RAW_TYPE},
	};
	ASSERT_EQ(archive.CountNames(B_ANY_TYPE), 6);
	for (int32 i = 0; i < 6; i++) {
		char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, fields[i].name);
		EXPECT_EQ(type, fields[i].type);
		EXPECT_EQ(count, 1);
	}
	EXPECT_STREQ(archive.FindString("class"), "BBitmap");
	BRect frame;
	ASSERT_EQ(archive.FindRect("_frame", &frame), B_OK);
	EXPECT_EQ(frame, BRect(0, 0, 17, 15));
	EXPECT_EQ(archive.FindInt32("_cspace"), int32(B_RGBA32));
	EXPECT_EQ(archive.FindInt32("_bmflags"), 0);
	EXPECT_EQ(archive.FindInt32("_rowbytes"), 72);

	type_code type = 0;
	bool fixed = false;
	ASSERT_EQ(archive.GetInfo("_data", &type, &fixed), B_OK);
	EXPECT_TRUE(fixed);
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &data, &size), B_OK);
	// The data is whole rows, 72 bytes times 16, with nothing before or after them.
	ASSERT_EQ(size, 72 * 16);
	EXPECT_EQ(std::memcmp(data, bitmap->Bits(), size), 0);
}

TEST(Bitmap, RebuildsFromItsArchive)
{
	auto bitmap = Patterned(5, 3, B_RGB32);
	BMessage archive;
	ASSERT_EQ(bitmap->Archive(&archive), B_OK);
	BBitmap rebuilt(&archive);
	ASSERT_TRUE(rebuilt.IsValid());
	EXPECT_EQ(rebuilt.Bounds(), bitmap->Bounds());
	EXPECT_EQ(rebuilt.ColorSpace(), B_RGB32);
	EXPECT_EQ(rebuilt.BytesPerRow(), 20);
	ASSERT_EQ(rebuilt.BitsSize(), bitmap->BitsSize());
	EXPECT_EQ(std::memcmp(rebuilt.Bits(), bitmap->Bits(), bitmap->BitsSize()), 0);
}

// Each case spoils one field of a sound archive.
TEST(Bitmap, RefusesUnsoundArchives)
{
	struct Case {
		const char* what;
		// A plain function pointer, so the lambdas below cannot capture; each works on nothing but
		// the archive passed to it.
		void (*spoil)(BMessage&);
	};
	const Case cases[] = {
		{"no frame", [](BMessage& m) { m.RemoveName("_frame"); }},
		{"no colour space", [](BMessage& m) { m.RemoveName("_cspace"); }},
		// Without a row length the archive is of the older layout, whose
		// data must be exactly its rows.
		{"no row length, and more data than its rows", [](BMessage& m) {
			 m.RemoveName("_rowbytes");
			 std::vector<uint8> more(5 * 4 * 3 + 4);
			 // The old item has to go first, as AddData under an existing name appends a second
			 // item and a lookup would still find the sound one. The new data is 64 bytes where
			 // the rows take 60.
			 m.RemoveName("_data");
			 m.AddData("_data", B_RAW_TYPE, more.data(), more.size());
		 }},
		{"no data", [](BMessage& m) { m.RemoveName("_data"); }},
		{"another class", [](BMessage& m) { m.ReplaceString("class", "BPicture"); }},
		{"unknown colour space", [](BMessage& m) { m.ReplaceInt32("_cspace", 0x4242); }},
		{"rows too short", [](BMessage& m) { m.ReplaceInt32("_rowbytes", 8); }},
		{"negative rows", [](BMessage& m) { m.ReplaceInt32("_rowbytes", -4); }},
		{"rows longer than the data", [](BMessage& m) { m.ReplaceInt32("_rowbytes", 400); }},
		{"data too short", [](BMessage& m) {
			 uint8 few[10] = {};
			 m.RemoveName("_data");
			 m.AddData("_data", B_RAW_TYPE, few, sizeof(few));
		 }},
		{"upside-down frame", [](BMessage& m) { m.ReplaceRect("_frame", BRect(0, 5, 4, 0)); }},
		{"frame over the limit", [](BMessage& m) {
			 m.ReplaceRect("_frame", BRect(0, 0, 99999, 99999));
		 }},
		{"data of another type", [](BMessage& m) {
			 const void* data = nullptr;
			 ssize_t size = 0;
			 m.FindData("_data", B_RAW_TYPE, &data, &size);
			 // FindData hands out a pointer into the message, so the bytes are copied before
			 // RemoveName drops them. They go back unchanged under another type code, leaving the
			 // type as the only thing wrong.
			 std::vector<uint8> copy(static_cast<const uint8*>(data),
				 static_cast<const uint8*>(data) + size);
			 m.RemoveName("_data");
			 m.AddData("_data", B_UINT8_TYPE, copy.data(), size);
		 }},
	};
	auto bitmap = Patterned(5, 3, B_RGB32);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Archived afresh for each case, so that one case's damage does not carry into the next.
		BMessage archive;
		ASSERT_EQ(bitmap->Archive(&archive), B_OK);
		c.spoil(archive);
		BBitmap rebuilt(&archive);
		EXPECT_FALSE(rebuilt.IsValid());
		EXPECT_EQ(rebuilt.Bits(), nullptr);
	}
	// The cast picks the constructor that takes an archive; a null one gives an invalid bitmap.
	BBitmap none(static_cast<const BMessage*>(nullptr));
	EXPECT_FALSE(none.IsValid());
}

// Archives made on the platform itself may lack the flags or carry 1.
TEST(Bitmap, AcceptsArchivesWithOrWithoutFlags)
{
	auto bitmap = Patterned(2, 2);
	BMessage archive;
	ASSERT_EQ(bitmap->Archive(&archive), B_OK);
	archive.ReplaceInt32("_bmflags", 1);
	BBitmap withFlags(&archive);
	ASSERT_TRUE(withFlags.IsValid());
	EXPECT_EQ(withFlags.Flags(), 1u);
	EXPECT_EQ(std::memcmp(withFlags.Bits(), bitmap->Bits(), bitmap->BitsSize()), 0);

	// The row length stays, so this is still the current layout, merely without its flags.
	archive.RemoveName("_bmflags");
	BBitmap withoutFlags(&archive);
	EXPECT_TRUE(withoutFlags.IsValid());
}
