// Pictures: recording a bitmap, the archive, and playing back off screen.
#include <gtest/gtest.h>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <cstring>
#include <memory>
#include <vector>

#include "HeadlessApp.h"

namespace {

// Checks pictures from recording to playback, byte by byte. Pattern makes a bitmap whose pixels
// depend on their place, Record draws it into a picture through a view, and RoundTrip sends that
// picture through a flattened archive. The tests then read the recorded bytes directly or play the
// picture into an offscreen bitmap and compare pixels. Others build pictures or archives by hand
// to try unknown operations, damaged data and bounds. Tests that call Record set up a HeadlessApp
// first, since it makes a window.
std::unique_ptr<BBitmap> Pattern(color_space space, int32 width, int32 height,
	int32 bytesPerRow = B_ANY_BYTES_PER_ROW)
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), 0, space,
		bytesPerRow);
	// Padding bytes get a value of their own, so a row read from the wrong
	// place shows.
	memset(bitmap->Bits(), 0xee, bitmap->BitsSize());
	auto* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
			// Values wrap at 256. Pixel (2, 1) gets 2 * 37 + 1 = 75, then 60 and 25, and a last
			// byte of 120 in B_RGBA32 or 255 otherwise.
			p[0] = static_cast<uint8>(x * 37 + y);
			p[1] = static_cast<uint8>(y * 53 + 7);
			p[2] = static_cast<uint8>(x * y * 11 + 3);
			p[3] = space == B_RGBA32 ? static_cast<uint8>((x + y) * 40) : 255;
		}
	}
	return bitmap;
}

// Records a picture of bitmap in a view far outside its window's visible area.
std::unique_ptr<BPicture> Record(const BBitmap* bitmap)
{
	auto* window = new BWindow(BRect(0, 0, 299, 199), "Recorder", B_TITLED_WINDOW, 0);
	auto* view = new BView(BRect(1000, 1000, 2000, 2000), "", B_FOLLOW_NONE, 0);
	window->AddChild(view);
	auto picture = std::make_unique<BPicture>();
	window->Lock();
	view->BeginPicture(picture.get());
	view->DrawBitmap(bitmap);
	EXPECT_EQ(view->EndPicture(), picture.get());
	// Quit is called with the lock held and takes the window down together with its view, so no
	// Unlock follows. The picture is owned apart from them and outlives both.
	window->Quit();
	return picture;
}

// The result is built from flattened bytes alone, and the message it was read from ends with this
// function, so the new picture can't lean on the original or on that message.
std::unique_ptr<BPicture> RoundTrip(const BPicture& picture)
{
	BMessage archive;
	EXPECT_EQ(picture.Archive(&archive), B_OK);
	ssize_t size = archive.FlattenedSize();
	std::vector<char> flat(static_cast<size_t>(size));
	EXPECT_EQ(archive.Flatten(flat.data(), size), B_OK);
	BMessage back;
	EXPECT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
	return std::make_unique<BPicture>(&back);
}

}  // namespace

TEST(Picture, ArchiveHoldsTheFieldsInOrderAndTheDrawOp)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto bitmap = Pattern(B_RGB32, 3, 2);
	auto picture = Record(bitmap.get());
	BMessage archive;
	ASSERT_EQ(picture->Archive(&archive), B_OK);
	const char* names[] = {"class", "_ver", "_endian", "_data"};
	// Asking by index over any type gives the fields in the order they were added, so this fixes
	// their order as well as their names.
	for (int32 i = 0; i < 4; i++) {
		char* name = nullptr;
		type_code type;
		ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
		EXPECT_STREQ(name, names[i]);
	}
	EXPECT_STREQ(archive.FindString("class"), "BPicture");
	EXPECT_EQ(archive.FindInt32("_ver"), 1);
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &data, &size), B_OK);
	// op, size, src, dst, five int32, then 2 rows of 12 bytes.
	ASSERT_EQ(size, 2 + 4 + 32 + 20 + 24);
	const char* bytes = static_cast<const char*>(data);
	// The length sits at offset 2, which is not aligned for an int32, so the values are copied out
	// instead of being read through a cast pointer.
	int16 op;
	int32 length;
	memcpy(&op, bytes, 2);
	memcpy(&length, bytes + 2, 4);
	EXPECT_EQ(op, 0x0110);
	// The length counts what follows the 6 bytes of op and length: 76 of the 82 bytes in all.
	EXPECT_EQ(length, 32 + 20 + 24);
	int32 fields[5];
	// The two rectangles take 16 bytes each, so the five integers start at 6 + 32 = 38 and the
	// pixels at 6 + 52 = 58.
	memcpy(fields, bytes + 6 + 32, sizeof(fields));
	EXPECT_EQ(fields[0], 3);
	EXPECT_EQ(fields[1], 2);
	EXPECT_EQ(fields[2], 12);
	EXPECT_EQ(fields[3], int32(B_RGB32));
	EXPECT_EQ(fields[4], 0);
	EXPECT_EQ(memcmp(bytes + 6 + 52, bitmap->Bits(), 24), 0);
}

TEST(Picture, PlayedIntoAnOffscreenBitmapGivesThePixelsExactly)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	for (color_space space : {B_RGB32, B_RGBA32}) {
		auto source = Pattern(space, 17, 9);
		// The recorded picture is a temporary that lives until the end of this statement, long
		// enough for RoundTrip to archive it.
		auto picture = RoundTrip(*Record(source.get()));
		ASSERT_EQ(picture->InitCheck(), B_OK);
		BBitmap target(source->Bounds(), space, true);
		// A fill that playback has to replace, so pixels it never reached show up in the
		// comparison.
		memset(target.Bits(), 0x5a, target.BitsSize());
		auto* view = new BView(target.Bounds(), "player", B_FOLLOW_NONE, 0);
		ASSERT_TRUE(target.Lock());
		target.AddChild(view);
		view->DrawPicture(picture.get());
		// Drawing must have reached the bitmap before its bytes are compared below.
		view->Sync();
		target.Unlock();
		EXPECT_EQ(memcmp(target.Bits(), source->Bits(), source->BitsSize()), 0) << "space " << space;
		// Playback must leave the bitmap's view tree as it was, with the player still its only
		// child.
		EXPECT_EQ(target.CountChildren(), 1);
		EXPECT_EQ(target.FindView("player"), view);
	}
}

// Rows padded past the pixels: the recorded row length is the bitmap's own,
// and playback reads each row from its real start.
TEST(Picture, RecordsAndPlaysRowsThatArePadded)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	// 20 bytes of pixels and 12 of padding make rows of 32 bytes, so a reader that assumed packed
	// rows would start the second row 12 bytes early.
	const int32 width = 5, height = 3, bytesPerRow = 5 * 4 + 12;
	auto source = Pattern(B_RGB32, width, height, bytesPerRow);
	ASSERT_EQ(source->BytesPerRow(), bytesPerRow);
	auto picture = RoundTrip(*Record(source.get()));
	ASSERT_EQ(picture->InitCheck(), B_OK);

	BMessage archive;
	ASSERT_EQ(picture->Archive(&archive), B_OK);
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, 2 + 4 + 32 + 20 + height * bytesPerRow);
	int32 recordedRow = 0;
	// Skips op and length (6), both rectangles (32) and the width and height (8) to reach the row
	// length at offset 46.
	memcpy(&recordedRow, static_cast<const char*>(data) + 6 + 32 + 8, 4);
	EXPECT_EQ(recordedRow, bytesPerRow);

	BBitmap target(source->Bounds(), B_RGB32, true);
	memset(target.Bits(), 0x5a, target.BitsSize());
	auto* view = new BView(target.Bounds(), "player", B_FOLLOW_NONE, 0);
	ASSERT_TRUE(target.Lock());
	target.AddChild(view);
	view->DrawPicture(picture.get());
	view->Sync();
	target.Unlock();
	// Compared row by row, 20 bytes each, because the target may have a row length of its own and
	// the padding is not part of the picture.
	for (int32 y = 0; y < height; y++) {
		EXPECT_EQ(memcmp(static_cast<const uint8*>(target.Bits()) + y * target.BytesPerRow(),
			static_cast<const uint8*>(source->Bits()) + y * bytesPerRow, width * 4), 0)
			<< "row " << y;
	}
}

TEST(Picture, DrawingInABitmapViewWritesItsPixels)
{
	BBitmap target(BRect(0, 0, 9, 9), B_RGB32, true);
	memset(target.Bits(), 0, target.BitsSize());
	// The view covers pixels 2 to 7 both ways, edges included. Its own bounds run from 0 to 5, so
	// the fill must be shifted by 2; the probes at (1, 1) and (8, 8) lie just outside it.
	auto* view = new BView(BRect(2, 2, 7, 7), "v", B_FOLLOW_NONE, 0);
	target.AddChild(view);
	ASSERT_TRUE(target.Lock());
	view->SetHighColor(10, 20, 30);
	view->FillRect(view->Bounds());
	target.Unlock();
	auto pixel = [&](int32 x, int32 y) {
		const uint8* p = static_cast<const uint8*>(target.Bits()) + y * target.BytesPerRow() + x * 4;
		// Bytes lie in memory as blue, green, red, alpha, while make_color takes red first.
		return make_color(p[2], p[1], p[0], p[3]);
	};
	EXPECT_EQ(pixel(2, 2), make_color(10, 20, 30, 255));
	EXPECT_EQ(pixel(7, 7), make_color(10, 20, 30, 255));
	EXPECT_EQ(pixel(1, 1), make_color(0, 0, 0, 0));
	EXPECT_EQ(pixel(8, 8), make_color(0, 0, 0, 0));
}

TEST(Picture, UnsoundArchivesAreRefused)
{
	auto make = [](const char* cls, int32 version, int8 endian, const std::vector<char>& data) {
		BMessage archive;
		// A null class leaves the field out altogether, which is a different case from a wrong
		// name.
		if (cls != nullptr)
			archive.AddString("class", cls);
		archive.AddInt32("_ver", version);
		archive.AddInt8("_endian", endian);
		archive.AddData("_data", B_RAW_TYPE, data.data(), static_cast<ssize_t>(data.size()));
		return archive;
	};
	std::vector<char> good = {0x34, 0x12, 1, 0, 0, 0, 'x'};   // one unknown op of 1 byte
	// The op is the bitmap drawing one, 0x0110, low byte first. Its length says 50 bytes but a
	// single one follows.
	std::vector<char> truncated = {0x10, 0x01, 50, 0, 0, 0, 'x'};
	// A length of -1, which must not pass as a huge size or move the reader backwards.
	std::vector<char> negative = {0x10, 0x01, '\xff', '\xff', '\xff', '\xff'};
	// Three bytes, where op and length alone need six.
	std::vector<char> shortHeader = {0x10, 0x01, 0};
	const struct {
		BMessage archive;
		bool sound;
	} cases[] = {
		{make("BPicture", 1, 0, good), true},
		{make(nullptr, 1, 0, good), false},
		{make("BBitmap", 1, 0, good), false},
		{make("BPicture", 2, 0, good), false},
		{make("BPicture", 1, 0, truncated), false},
		{make("BPicture", 1, 0, negative), false},
		{make("BPicture", 1, 0, shortHeader), false},
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		BPicture picture(&cases[i].archive);
		EXPECT_EQ(picture.InitCheck() == B_OK, cases[i].sound) << "case " << i;
	}
	// The cast names the archive constructor. A null archive must leave a picture that reports an
	// error.
	BPicture none(static_cast<const BMessage*>(nullptr));
	EXPECT_NE(none.InitCheck(), B_OK);
}

TEST(Picture, PlaySkipsUnknownOperations)
{
	auto source = Pattern(B_RGB32, 2, 2);
	BPicture picture;
	char unknown[5] = {1, 2, 3, 4, 5};
	// Player and reader can pass this only by its length: 6 bytes of header and 5 of data put the
	// drawing at offset 11. If playback stopped here, the target would stay zero.
	picture.AppendOp(0x7777, unknown, sizeof(unknown));
	picture.AppendDrawBitmap(source.get(), source->Bounds(), source->Bounds());
	BBitmap target(source->Bounds(), B_RGB32, true);
	memset(target.Bits(), 0, target.BitsSize());
	auto* view = new BView(target.Bounds(), "v", B_FOLLOW_NONE, 0);
	target.AddChild(view);
	ASSERT_TRUE(target.Lock());
	EXPECT_EQ(picture.Play(view, B_ORIGIN), B_OK);
	target.Unlock();
	EXPECT_EQ(memcmp(target.Bits(), source->Bits(), source->BitsSize()), 0);
}

// Bounds is the union of where the drawings go, read from the picture
// itself, its archive's copy too; a picture that draws nothing has none.
TEST(Picture, BoundsCoverEveryDrawing)
{
	auto source = Pattern(B_RGBA32, 2, 3);
	BPicture picture;
	EXPECT_FALSE(picture.Bounds().IsValid());
	char unknown[3] = {1, 2, 3};
	picture.AppendOp(0x7777, unknown, sizeof(unknown));
	EXPECT_FALSE(picture.Bounds().IsValid());
	ASSERT_EQ(picture.AppendDrawBitmap(source.get(), source->Bounds(), BRect(5, 6, 6, 8)), B_OK);
	// This destination is 4 by 6 pixels for a source of 2 by 3, so bounds taken from the source's
	// size would come out wrong.
	ASSERT_EQ(picture.AppendDrawBitmap(source.get(), source->Bounds(), BRect(-2, 10, 1, 15)),
		B_OK);
	// Left and top are the smaller of 5 and -2 and of 6 and 10; right and bottom are the larger of
	// 6 and 1 and of 8 and 15.
	EXPECT_EQ(picture.Bounds(), BRect(-2, 6, 6, 15));
	auto back = RoundTrip(picture);
	ASSERT_EQ(back->InitCheck(), B_OK);
	EXPECT_EQ(back->Bounds(), BRect(-2, 6, 6, 15));
}
