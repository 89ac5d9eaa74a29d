/*
 * Checks BMessage against flattened messages stored in resource files. A fixture class loads a
 * file, a helper cuts one resource out of it by position, and the tests unflatten those bytes and
 * compare the fields with known values. The bytes are also read through a stream, cut short and
 * damaged one at a time. Each test calls Load, then SKIP_IF_MISSING, then ResourceData. The
 * positions, offsets and sizes belong to these particular fixture files, so replacing a file means
 * updating them.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <app/Message.h>
#include <support/ByteOrder.h>
#include <support/MemoryIO.h>

namespace {

using Bytes = std::vector<char>;

// Reads the whole file as raw bytes; stream buffer iterators do not skip whitespace as formatted
// input would. A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return {};
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data of the resource at one position of a resource file, found through
// its index section: entries of (offset, size, 0) after the section's
// 132-byte header, offsets counted from file offset 4.
bool ResourceData(const Bytes& file, size_t position, Bytes* data, size_t* fileOffset = nullptr)
{
	constexpr size_t kBase = 4;
	// Position 0 has its entry at 4 + 68 + 132 = 204 and position 2 at 228.
	const size_t entry = kBase + 0x44 + 132 + 12 * position;
	// Covers the reads below: the count at file offsets 8 to 11 and the first 8 bytes of the
	// entry.
	if (file.size() < kBase + 8 || entry + 8 > file.size())
		return false;
	if (position >= platform::ReadLE32(&file[kBase + 4]))
		return false;
	const size_t offset = kBase + platform::ReadLE32(&file[entry]);
	const size_t size = platform::ReadLE32(&file[entry + 4]);
	// The first test keeps the subtraction from going below zero, and subtracting avoids a sum
	// that could wrap with a 32-bit size_t.
	if (offset > file.size() || size > file.size() - offset)
		return false;
	data->assign(file.begin() + offset, file.begin() + offset + size);
	if (fileOffset != nullptr)
		*fileOffset = offset;
	return true;
}

// Gives the tests a loader that notes a failure in fMissing. Load returns a value, so it cannot
// use FAIL, which needs a void function; SKIP_IF_MISSING does that in the test body.
class FixtureTest : public testing::Test {
protected:
	Bytes Load(const char* name)
	{
		const std::string path = fixtures::Path(std::string("rsrc/") + name);
		Bytes file = ReadFile(path);
		if (file.empty())
			fMissing = path;
		return file;
	}
	std::string fMissing;
};

// Fails the test and leaves it, despite the word skip, so a lost fixture is noticed. It belongs
// after Load and before the bytes are used.
#define SKIP_IF_MISSING()                                                  \
	if (!fMissing.empty())                                                 \
	FAIL() << "fixture missing: " << fMissing

// The order of the adds matters, since the caller compares the flattened result byte by byte. The
// caller has already tested these fields, so the finds are not checked again.
BMessage BegaduBitmapFields(const BMessage& from)
{
	// Rebuilt from scratch with the values read, in the platform's order.
	BMessage rebuilt(0);
	BRect frame;
	from.FindRect("_frame", &frame);
	const void* pixels = nullptr;
	ssize_t pixelBytes = 0;
	from.FindData("_data", B_RAW_TYPE, &pixels, &pixelBytes);
	rebuilt.AddString("class", "BBitmap");
	rebuilt.AddRect("_frame", frame);
	rebuilt.AddInt32("_cspace", from.FindInt32("_cspace"));
	rebuilt.AddInt32("_bmflags", from.FindInt32("_bmflags"));
	rebuilt.AddInt32("_rowbytes", from.FindInt32("_rowbytes"));
	rebuilt.AddData("_data", B_RAW_TYPE, pixels, pixelBytes);
	return rebuilt;
}

TEST_F(FixtureTest, BegaduBitmapReadsAndReflattensExactly)
{
	const Bytes file = Load("begadu.rsrc");
	SKIP_IF_MISSING();
	Bytes data;
	size_t offset = 0;
	ASSERT_TRUE(ResourceData(file, 2, &data, &offset));
	ASSERT_EQ(offset, 2652u);
	ASSERT_EQ(data.size(), 1299u);

	BMessage message;
	ASSERT_EQ(message.Unflatten(data.data(), data.size()), B_OK);
	EXPECT_EQ(message.what, 0u);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 6);
	EXPECT_STREQ(message.FindString("class"), "BBitmap");
	BRect frame;
	ASSERT_EQ(message.FindRect("_frame", &frame), B_OK);
	EXPECT_EQ(frame, BRect(0, 0, 17, 15));
	EXPECT_EQ(message.FindInt32("_cspace"), 0x2008);
	EXPECT_EQ(message.FindInt32("_bmflags"), 1);
	EXPECT_EQ(message.FindInt32("_rowbytes"), 72);
	const void* pixels = nullptr;
	ssize_t pixelBytes = 0;
	ASSERT_EQ(message.FindData("_data", B_RAW_TYPE, &pixels, &pixelBytes), B_OK);
	// Frame edges are inclusive: 0 to 17 is 18 pixels, which at 4 bytes each makes 72 per row, and
	// 0 to 15 is 16 rows, 1152 bytes in all.
	EXPECT_EQ(pixelBytes, 72 * 16);
	// One byte follows the pixels, so they start at 1299 - 1 - 1152 = 146.
	EXPECT_EQ(memcmp(pixels, data.data() + data.size() - 1 - 72 * 16, 72 * 16), 0);

	const BMessage rebuilt = BegaduBitmapFields(message);
	ASSERT_EQ(rebuilt.FlattenedSize(), 1299);
	Bytes flat(1299);
	ASSERT_EQ(rebuilt.Flatten(flat.data(), flat.size()), B_OK);
	for (size_t i = 0; i < flat.size(); i++) {
		if (i == 43 || i == 44)
			continue;   // string padding: whatever was in memory on the platform
		ASSERT_EQ(flat[i], data[i]) << "byte " << i;
	}
	EXPECT_EQ(flat[43], 0);
	EXPECT_EQ(flat[44], 0);
}

TEST_F(FixtureTest, BegaduMessagesAllRead)
{
	const Bytes file = Load("begadu.rsrc");
	SKIP_IF_MISSING();
	for (size_t position = 3; position <= 11; position++) {
		Bytes data;
		ASSERT_TRUE(ResourceData(file, position, &data)) << position;
		BMessage message;
		ASSERT_EQ(message.Unflatten(data.data(), data.size()), B_OK) << position;
		EXPECT_STREQ(message.FindString("class"), "BBitmap") << position;
		// "logo" is the one bitmap without alpha.
		EXPECT_EQ(message.FindInt32("_cspace"), position == 10 ? 0x0008 : 0x2008) << position;
		EXPECT_EQ(message.FindInt32("_bmflags"), 1) << position;
		BRect frame;
		ASSERT_EQ(message.FindRect("_frame", &frame), B_OK);
		const int32 rowBytes = message.FindInt32("_rowbytes");
		// A row may be padded, so this is a lower limit: a frame 18 pixels wide needs at least 72
		// bytes.
		EXPECT_GE(rowBytes, (frame.IntegerWidth() + 1) * 4) << position;
		const void* pixels = nullptr;
		ssize_t pixelBytes = 0;
		ASSERT_EQ(message.FindData("_data", B_RAW_TYPE, &pixels, &pixelBytes), B_OK);
		EXPECT_EQ(pixelBytes, rowBytes * (frame.IntegerHeight() + 1)) << position;
		if (position <= 9) {
			EXPECT_EQ(frame, BRect(0, 0, 17, 15)) << position;
			EXPECT_EQ(data.size(), 1299u);
		}

		// The same message read through a stream, and re-flattened, agrees.
		BMemoryIO stream(data.data(), data.size());
		BMessage fromStream;
		ASSERT_EQ(fromStream.Unflatten(&stream), B_OK) << position;
		EXPECT_TRUE(fromStream.HasSameData(message)) << position;
		EXPECT_EQ(message.FlattenedSize(), static_cast<ssize_t>(data.size())) << position;
	}

	Bytes types;
	ASSERT_TRUE(ResourceData(file, 15, &types));
	ASSERT_EQ(types.size(), 18u);
	// This what code must be replaced by the 0 in the data, even though the message has no fields.
	BMessage empty('xxxx');
	ASSERT_EQ(empty.Unflatten(types.data(), types.size()), B_OK);
	EXPECT_EQ(empty.what, 0u);
	EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(FixtureTest, BecassoLaterFormMessage)
{
	const Bytes file = Load("becasso.rsrc");
	SKIP_IF_MISSING();
	Bytes data;
	ASSERT_TRUE(ResourceData(file, 12, &data));
	ASSERT_EQ(data.size(), 166u);
	BMessage message('xxxx');
	ASSERT_EQ(message.Unflatten(data.data(), data.size()), B_OK);
	EXPECT_EQ(message.what, 0u);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(message.GetInfo("types", &type, &count), B_OK);
	EXPECT_EQ(type, static_cast<type_code>(B_STRING_TYPE));
	ASSERT_EQ(count, 3);
	EXPECT_STREQ(message.FindString("types", 0), "image/x-becasso");
	EXPECT_STREQ(message.FindString("types", 1), "image");
	EXPECT_STREQ(message.FindString("types", 2), "application/x-sum-becasso.palette");

	BMemoryIO stream(data.data(), data.size());
	BMessage fromStream;
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
	EXPECT_TRUE(fromStream.HasSameData(message));
	BMessage unsized;
	// Without a size argument, the length has to come from the data itself.
	ASSERT_EQ(unsized.Unflatten(data.data()), B_OK);
	EXPECT_TRUE(unsized.HasSameData(message));
}

// Cuts the 1299-byte message at lengths 0 to 1298. Both the memory and the stream reader must
// refuse each one; error codes are negative, hence the comparison with 0.
TEST_F(FixtureTest, EveryTruncationOfABegaduMessageFails)
{
	const Bytes file = Load("begadu.rsrc");
	SKIP_IF_MISSING();
	Bytes data;
	ASSERT_TRUE(ResourceData(file, 2, &data));
	for (size_t length = 0; length < data.size(); length++) {
		BMessage message;
		ASSERT_LT(message.Unflatten(data.data(), length), 0) << length;
		ASSERT_TRUE(message.IsEmpty());
		BMemoryIO stream(data.data(), length);
		ASSERT_LT(message.Unflatten(&stream), 0) << length;
	}
}

// Either outcome is accepted for a damaged byte: a refusal that leaves the message empty, or a
// message that survives being flattened and read again.
TEST_F(FixtureTest, EveryFlippedByteOfABegaduMessageIsHandled)
{
	const Bytes file = Load("begadu.rsrc");
	SKIP_IF_MISSING();
	Bytes original;
	ASSERT_TRUE(ResourceData(file, 2, &original));
	for (size_t i = 0; i < original.size(); i++) {
		Bytes data = original;
		data[i] = static_cast<char>(data[i] ^ 0xFF);
		BMessage message;
		if (message.Unflatten(data.data(), data.size()) != B_OK) {
			ASSERT_TRUE(message.IsEmpty());
			continue;
		}
		// A flip inside item data is still a message, and stays the same one.
		const ssize_t size = message.FlattenedSize();
		ASSERT_GT(size, 0);
		Bytes again(size);
		ASSERT_EQ(message.Flatten(again.data(), size), B_OK);
		BMessage back;
		ASSERT_EQ(back.Unflatten(again.data(), again.size()), B_OK) << i;
		// Compared with the damaged message and not the original, since the flip may have changed
		// a value.
		ASSERT_TRUE(back.HasSameData(message)) << i;
	}
}

}  // namespace
