// From an image file to a flattened bitmap archive and back, and the bitmap
// archives the platform itself wrote.
#include <cstring>

#include <app/Message.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

std::vector<char> Flattened(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 0);
	if (size <= 0 || message.Flatten(buffer.data(), size) != B_OK)
		buffer.clear();
	return buffer;
}

}  // namespace

TEST(RoundTrip, ImageToFlattenedArchiveAndBack)
{
	for (const char* name : {"png/basn6a08.png", "jpeg/testorig.jpg", "webp/lossless1.webp",
			"bmp/pal8.bmp"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);
		Decoded decoded = TranslateFile(path);
		ASSERT_EQ(decoded.status, B_OK);

		BMessage archive('ARCV');
		ASSERT_EQ(decoded.bitmap->Archive(&archive, true), B_OK);
		std::vector<char> flat = Flattened(archive);
		ASSERT_FALSE(flat.empty());

		BMessage unflattened;
		ASSERT_EQ(unflattened.Unflatten(flat.data(), flat.size()), B_OK);
		EXPECT_EQ(unflattened.what, uint32('ARCV'));
		BBitmap rebuilt(&unflattened);
		ASSERT_TRUE(rebuilt.IsValid());
		EXPECT_EQ(rebuilt.Bounds(), decoded.bitmap->Bounds());
		EXPECT_EQ(rebuilt.ColorSpace(), decoded.bitmap->ColorSpace());
		EXPECT_EQ(rebuilt.BytesPerRow(), decoded.bitmap->BytesPerRow());
		EXPECT_EQ(RGBA(rebuilt), RGBA(*decoded.bitmap));
	}
}

// Positions 2 to 11 of begadu.rsrc are bitmaps archived on the platform:
// they rebuild, and archiving the rebuilt bitmap again gives the same bytes
// but for the four padding bytes after the class string (41 to 44), which
// hold whatever was in memory. "logo" is B_RGB32, the others B_RGBA32.
TEST(RoundTrip, PlatformBitmapArchivesRebuildByteForByte)
{
	std::string path = fixtures::Path("rsrc/begadu.rsrc");
	REQUIRE_FIXTURE(path);
	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&file), B_OK);

	for (int32 id = 0; id <= 9; id++) {
		SCOPED_TRACE(id);
		size_t size = 0;
		const void* data = resources.LoadResource('BBMP', id, &size);
		ASSERT_NE(data, nullptr);
		BMessage archive;
		ASSERT_EQ(archive.Unflatten(static_cast<const char*>(data), size), B_OK);

		BBitmap bitmap(&archive);
		ASSERT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.ColorSpace(), id == 8 ? B_RGB32 : B_RGBA32);
		EXPECT_EQ(bitmap.Flags(), 1u);
		if (id <= 7) {
			EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 17, 15));
			EXPECT_EQ(bitmap.BytesPerRow(), 72);
		}

		BMessage again(archive.what);
		ASSERT_EQ(bitmap.Archive(&again, true), B_OK);
		std::vector<char> flat = Flattened(again);
		ASSERT_EQ(flat.size(), size);
		std::vector<char> original(static_cast<const char*>(data),
			static_cast<const char*>(data) + size);
		for (size_t padding = 41; padding <= 44; padding++) {
			EXPECT_EQ(flat[padding], 0);
			flat[padding] = original[padding];
		}
		EXPECT_EQ(flat, original);
	}
}
