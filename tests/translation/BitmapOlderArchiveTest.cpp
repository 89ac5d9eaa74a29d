// Bitmap archives of the older layout: "class", "_frame", "_cspace", "_data"
// and "_contiguous", with neither "_bmflags" nor "_rowbytes". Their rows are
// padded as the platform pads them, and "_data" is exactly those rows.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <support/TypeConstants.h>

#include "LegacyResourceBytes.h"
#include "ImageTestSupport.h"

namespace {

BMessage OlderArchive(color_space space, int32 width, int32 height, size_t dataSize)
{
	BMessage archive;
	archive.AddString("class", "BBitmap");
	archive.AddRect("_frame", BRect(0, 0, width - 1, height - 1));
	archive.AddInt32("_cspace", space);
	std::vector<uint8> data(dataSize);
	for (size_t i = 0; i < data.size(); i++)
		data[i] = static_cast<uint8>(i * 13 + 5);
	archive.AddData("_data", B_RAW_TYPE, data.data(), data.size());
	archive.AddBool("_contiguous", false);
	return archive;
}

struct LayoutCase {
	const char* what;
	color_space space;
	int32 width;
	int32 height;
	int32 rowBytes;   // the platform's rows: whole 32-bit words
};

const LayoutCase kLayouts[] = {
	{"1 bit, 10 wide", B_GRAY1, 10, 3, 4},
	{"1 bit, 33 wide", B_GRAY1, 33, 2, 8},
	{"1 byte, 3 wide", B_CMAP8, 3, 4, 4},
	{"1 byte, 8 wide", B_GRAY8, 8, 2, 8},
	{"2 bytes, 3 wide", B_RGB16, 3, 2, 8},
	{"2 bytes, 2 wide", B_RGB15, 2, 5, 4},
	{"2 bytes with alpha, 5 wide", B_RGBA15, 5, 3, 12},
	{"3 bytes, 3 wide", B_RGB24, 3, 3, 12},
	{"3 bytes, 4 wide", B_RGB24, 4, 2, 12},
	{"3 bytes, 1 wide", B_RGB24, 1, 2, 4},
	{"4 bytes, 7 wide", B_RGB32, 7, 3, 28},
	{"4 bytes with alpha, 1 wide", B_RGBA32, 1, 1, 4},
};

TEST(BitmapOlderArchive, RowsArePaddedAsThePlatformPadsThem)
{
	for (const LayoutCase& c : kLayouts) {
		SCOPED_TRACE(c.what);
		const size_t exact = static_cast<size_t>(c.rowBytes) * c.height;
		const BMessage archive = OlderArchive(c.space, c.width, c.height, exact);
		BBitmap bitmap(&archive);
		ASSERT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, c.width - 1, c.height - 1));
		EXPECT_EQ(bitmap.ColorSpace(), c.space);
		EXPECT_EQ(bitmap.BytesPerRow(), c.rowBytes);
		EXPECT_EQ(bitmap.Flags(), 0u);
		ASSERT_EQ(bitmap.BitsSize(), exact);
		const void* data = nullptr;
		ssize_t size = 0;
		ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &data, &size), B_OK);
		EXPECT_EQ(std::memcmp(bitmap.Bits(), data, exact), 0);
	}
}

TEST(BitmapOlderArchive, DataThatIsNotExactlyItsRowsIsRefused)
{
	for (const LayoutCase& c : kLayouts) {
		SCOPED_TRACE(c.what);
		const size_t exact = static_cast<size_t>(c.rowBytes) * c.height;
		std::set<size_t> wrong = {exact - 1, exact + 1, exact + c.rowBytes, exact - c.rowBytes,
			exact * 2};
		// Rows without the padding, where padding there is.
		const int32 bits = c.space == B_GRAY1 ? 1 : c.space == B_CMAP8 || c.space == B_GRAY8 ? 8
			: c.space == B_RGB24 ? 24 : c.space == B_RGB32 || c.space == B_RGBA32 ? 32 : 16;
		const size_t unpadded = (static_cast<size_t>(c.width) * bits + 7) / 8 * c.height;
		if (unpadded != exact)
			wrong.insert(unpadded);
		wrong.erase(0);
		for (size_t size : wrong) {
			SCOPED_TRACE(size);
			const BMessage archive = OlderArchive(c.space, c.width, c.height, size);
			BBitmap bitmap(&archive);
			EXPECT_FALSE(bitmap.IsValid());
			EXPECT_EQ(bitmap.Bits(), nullptr);
		}
	}
}

TEST(BitmapOlderArchive, WithRowBytesMoreDataThanTheRowsIsStillRead)
{
	// The current layout says how long its rows are; a longer "_data" is
	// read as before, up to those rows.
	BMessage archive = OlderArchive(B_RGB32, 3, 2, 3 * 4 * 2 + 8);
	archive.AddInt32("_rowbytes", 12);
	BBitmap bitmap(&archive);
	ASSERT_TRUE(bitmap.IsValid());
	EXPECT_EQ(bitmap.BytesPerRow(), 12);
	EXPECT_EQ(bitmap.BitsSize(), 24u);
}

// beaim-pix.rsrc: 21 B_RGB32 bitmap archives, each "_data" exactly
// width x 4 x height bytes; six of them (positions 1 to 5 and 20) of the
// older layout, the others with "_bmflags" 1 and "_rowbytes".
TEST(BitmapOlderArchive, EveryArchiveOfBeaimPixRebuilds)
{
	const legacy::Bytes file = legacy::LoadFixture("beaim-pix.rsrc");
	ASSERT_FALSE(file.empty());
	std::set<size_t> older;
	size_t read = 0;
	for (size_t position = 0; position < 21; position++) {
		SCOPED_TRACE(position);
		legacy::Bytes data;
		ASSERT_TRUE(legacy::ResourceAt(file, position, &data));
		BMessage archive;
		ASSERT_EQ(archive.Unflatten(data.data(), data.size()), B_OK);
		if (!archive.HasData("_rowbytes", B_INT32_TYPE)) {
			older.insert(position);
			EXPECT_FALSE(archive.HasData("_bmflags", B_INT32_TYPE));
			EXPECT_TRUE(archive.HasData("_contiguous", B_BOOL_TYPE));
		}
		BRect frame;
		ASSERT_EQ(archive.FindRect("_frame", &frame), B_OK);
		const int32 width = frame.IntegerWidth() + 1;
		const int32 height = frame.IntegerHeight() + 1;
		const void* pixels = nullptr;
		ssize_t size = 0;
		ASSERT_EQ(archive.FindData("_data", B_RAW_TYPE, &pixels, &size), B_OK);
		ASSERT_EQ(size, width * 4 * height);

		BBitmap bitmap(&archive);
		ASSERT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bounds(), frame);
		EXPECT_EQ(bitmap.ColorSpace(), B_RGB32);
		EXPECT_EQ(bitmap.BytesPerRow(), width * 4);
		EXPECT_EQ(bitmap.Flags(), older.count(position) ? 0u : 1u);
		ASSERT_EQ(bitmap.BitsSize(), static_cast<size_t>(size));
		EXPECT_EQ(std::memcmp(bitmap.Bits(), pixels, size), 0);
		read++;
	}
	EXPECT_EQ(read, 21u);
	EXPECT_EQ(older, (std::set<size_t>{1, 2, 3, 4, 5, 20}));

	// The older ones are 27 x 22.
	legacy::Bytes data;
	ASSERT_TRUE(legacy::ResourceAt(file, 1, &data));
	BMessage archive;
	ASSERT_EQ(archive.Unflatten(data.data(), data.size()), B_OK);
	BBitmap first(&archive);
	EXPECT_EQ(first.Bounds(), BRect(0, 0, 26, 21));
}

}  // namespace
