/*
 * Exercises BMessage flattening from both ends: the exact bytes written, and messages read back
 * from a buffer or a stream. Messages made through the public calls go out and back, while two
 * builders assemble R5 and HMF1 bytes by hand to reach reader paths and faults directly. Both
 * builders write little-endian numbers, and the R5 one must be finished before its bytes are used,
 * since size and checksum are filled in last. A throttled stream stands in for slow or failing
 * I/O. Table and loop tests then vary sizes, header flags, truncation points and single bytes
 * around these inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <app/Message.h>
#include <storage/Entry.h>
#include <support/ByteOrder.h>
#include <support/detail/Checksum.h>
#include <support/MallocIO.h>
#include <support/MemoryIO.h>

namespace {

using Bytes = std::vector<uint8>;

// The buffer has exactly FlattenedSize() bytes, so a size that is too small makes Flatten fail
// here. A size of zero or less gives an empty vector and a recorded failure, but the calling test
// goes on, because EXPECT does not stop it.
Bytes FlattenToBytes(const BMessage& message)
{
	const ssize_t size = message.FlattenedSize();
	EXPECT_GT(size, 0);
	Bytes bytes(size > 0 ? size : 0);
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), size), B_OK);
	return bytes;
}

// The size is clamped to the vector, so the default means the whole input and a smaller value
// offers only a prefix, without a copy.
status_t UnflattenBytes(BMessage* message, const Bytes& bytes, size_t size = SIZE_MAX)
{
	return message->Unflatten(reinterpret_cast<const char*>(bytes.data()),
		std::min(size, bytes.size()));
}

// Builds R5 bytes by hand, for forms and faults that Flatten never writes.
class R5Builder {
public:
	// The header takes 17 bytes before any extra ones: magic at 0, checksum at 4, total size at 8,
	// what at 12 and flags at 16. Checksum and size start as zero and are patched by Finish().
	// Nothing here checks that the number of extra bytes suits the flags, so the caller must pair
	// them.
	explicit R5Builder(uint32 what, uint8 flags = 0x01, size_t extraHeader = 0)
	{
		// Put32 writes the low byte first, so this lands in the buffer as 0x31 0x42 0x4f 0x46.
		Put32('FOB1');
		Put32(0);
		Put32(0);
		Put32(what);
		fBytes.push_back(flags);
		for (size_t i = 0; i < extraHeader; i++)
			fBytes.push_back(static_cast<uint8>(0x40 + i));
		// Remembered because the checksum covers the header only, from offset 8 up to here, and
		// not the fields added later.
		fHeaderEnd = fBytes.size();
	}

	// Appends one field entry as told, without checking that flags, count, size and data agree;
	// the malformed cases depend on that. Bit 0x02 stores count and size in one byte each instead
	// of four, and bit 0x08 marks a single item, whose count is left out. An int32 "a" with flags
	// 0x0f takes 1 + 4 + 1 + 1 + 1 + 4 = 12 bytes.
	R5Builder& Field(uint8 flags, uint32 type, uint32 count, uint32 size, const std::string& name,
		const Bytes& data)
	{
		fBytes.push_back(flags);
		Put32(type);
		const bool mini = flags & 0x02;
		if (!(flags & 0x08))
			PutNumber(count, mini);
		PutNumber(size, mini);
		// One byte holds the length and no NUL follows the name, so a name must stay within 255
		// bytes.
		fBytes.push_back(static_cast<uint8>(name.size()));
		fBytes.insert(fBytes.end(), name.begin(), name.end());
		fBytes.insert(fBytes.end(), data.begin(), data.end());
		return *this;
	}

	// Call this once, after the last field, since a second call would append another end mark.
	// Passing false leaves out the zero byte that closes the field list.
	Bytes Finish(bool endMark = true)
	{
		if (endMark)
			fBytes.push_back(0);
		// The size must go in before the checksum, because the summed range starts at offset 8,
		// where the size lies. For a plain header that range is 17 - 8 = 9 bytes.
		platform::WriteLE32(&fBytes[8], static_cast<uint32>(fBytes.size()));
		platform::WriteLE32(&fBytes[4], platform::detail::WordChecksum(&fBytes[8], fHeaderEnd - 8));
		return fBytes;
	}

private:
	void Put32(uint32 v)
	{
		uint8 b[4];
		platform::WriteLE32(b, v);
		fBytes.insert(fBytes.end(), b, b + 4);
	}
	// A mini number keeps only the low byte, so 256 would come out as 0.
	void PutNumber(uint32 v, bool mini)
	{
		if (mini)
			fBytes.push_back(static_cast<uint8>(v));
		else
			Put32(v);
	}

	Bytes fBytes;
	size_t fHeaderEnd = 0;
};

Bytes Int32Bytes(int32 v)
{
	Bytes b(4);
	platform::WriteLE32(b.data(), static_cast<uint32>(v));
	return b;
}

// A variable item as flattened: size word, bytes, zero padding to 8.
Bytes VariableItem(const std::string& item)
{
	// The size word counts the item without its padding, while the padding is worked out on size
	// word and item together. "hi" with its NUL gives 4 + 3 = 7 bytes and one byte of padding; a
	// 4-byte item needs none.
	Bytes b = Int32Bytes(static_cast<int32>(item.size()));
	b.insert(b.end(), item.begin(), item.end());
	while (b.size() % 8 != 0)
		b.push_back(0);
	return b;
}

// By rows: 16 bytes of magic, checksum, size and what, then the header flags, a 12-byte int32
// field, a 16-byte string field and the end mark, 46 in total, which is the 0x2e at offset 8. The
// string's item size of 3 counts its NUL; the field's size of 8 also counts the size word and one
// padding byte.
const Bytes kWorkedExample = {
	0x31, 0x42, 0x4f, 0x46, 0x42, 0x52, 0x43, 0x84, 0x2e, 0x00, 0x00, 0x00, 0x56, 0x43, 0x52, 0x41,
	0x01,
	0x0f, 0x47, 0x4e, 0x4f, 0x4c, 0x04, 0x01, 0x61, 0x01, 0x00, 0x00, 0x00,
	0x0b, 0x52, 0x54, 0x53, 0x43, 0x08, 0x01, 0x73, 0x03, 0x00, 0x00, 0x00, 0x68, 0x69, 0x00, 0x00,
	0x00,
};

// Must stay in step with the bytes above, including the order of the two fields.
BMessage WorkedExampleMessage()
{
	BMessage message('ARCV');
	message.AddInt32("a", 1);
	message.AddString("s", "hi");
	return message;
}

// A message holding every kind of field, several items, and nesting.
BMessage RichMessage()
{
	BMessage inner('innr');
	inner.AddString("leaf", "deepest");
	inner.AddDouble("pi", 3.14159);
	BMessage middle('midl');
	// Added twice so that a lookup can ask for index 1.
	middle.AddMessage("inner", &inner);
	middle.AddMessage("inner", &inner);
	middle.AddInt64("n", -1);

	BMessage message('rich');
	message.AddRect("rect", BRect(0, 0, 17, 15));
	message.AddRect("rect", BRect(-1, -2, 3, 4));
	message.AddPoint("point", BPoint(1, 2));
	message.AddInt8("i8", -1);
	message.AddInt16("i16", 300);
	message.AddBool("bool", false);
	message.AddFloat("float", -0.5f);
	message.AddDouble("double", 1e-300);
	message.AddColor("colour", make_color(255, 128, 0));
	// The address of a local, so two calls may build messages that differ. Tests therefore keep
	// one message and compare against that one.
	message.AddPointer("pointer", &message);
	// 300 items of 4 bytes make 1200, so neither count nor data size fits in a byte.
	for (int32 i = 0; i < 300; i++)
		message.AddInt32("many", i * i);
	// Lengths 0 to 39 take the items through every remainder modulo 8, and so through each amount
	// of padding.
	for (int32 i = 0; i < 40; i++)
		message.AddString("strings", std::string(i, 'a' + i % 26));
	message.AddString("empty", "");
	entry_ref ref("/home/someone", "picture.png");
	message.AddRef("ref", &ref);
	message.AddMessage("middle", &middle);
	message.AddData("fixedraw", B_RAW_TYPE, "\x00\x01\x02\x03\x04", 5);
	message.AddData("fixedraw", B_RAW_TYPE, "\xff\xfe\xfd\xfc\xfb", 5);
	// Passing false makes the field variable, which items of 0 and 11 bytes need.
	message.AddData("varraw", B_RAW_TYPE, "", 0, false);
	message.AddData("varraw", B_RAW_TYPE, "longer item", 11, false);
	message.AddData("custom", 'cust', "odd type", 8);
	std::string big(300, '\x5a');
	message.AddData("bigraw", B_RAW_TYPE, big.data(), big.size());
	return message;
}

// Fixed bytes are compared as well as a round trip, since a round trip alone would pass if writer
// and reader shared one mistake.
TEST(MessageFlatten, WorkedExampleIsByteExact)
{
	const BMessage message = WorkedExampleMessage();
	EXPECT_EQ(message.FlattenedSize(), 46);
	EXPECT_EQ(FlattenToBytes(message), kWorkedExample);

	BMessage back;
	ASSERT_EQ(UnflattenBytes(&back, kWorkedExample), B_OK);
	EXPECT_TRUE(back.HasSameData(message));
	EXPECT_EQ(back.what, 'ARCV');
}

TEST(MessageFlatten, BufferTooSmallIsRefused)
{
	const BMessage message = WorkedExampleMessage();
	char buffer[64];
	// The filler lets the check at offset 46, the first byte after the message, reveal an overrun.
	memset(buffer, 0x77, sizeof buffer);
	// One byte less than the message needs.
	EXPECT_EQ(message.Flatten(buffer, 45), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(nullptr, 100), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(buffer, -1), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(buffer, sizeof buffer), B_OK);
	EXPECT_EQ(buffer[46], 0x77);   // nothing written past the message
}

TEST(MessageFlatten, EmptyMessageIsHeaderAndEndMark)
{
	BMessage message('none');
	const Bytes bytes = FlattenToBytes(message);
	ASSERT_EQ(bytes.size(), 18u);
	EXPECT_EQ(bytes[16], 0x01);
	EXPECT_EQ(bytes[17], 0x00);
	// The stale field and the other what show that Unflatten replaces the old contents instead of
	// adding to them.
	BMessage back('xxxx');
	back.AddInt32("stale", 1);
	ASSERT_EQ(UnflattenBytes(&back, bytes), B_OK);
	EXPECT_EQ(back.what, 'none');
	EXPECT_TRUE(back.IsEmpty());
}

struct MiniCase {
	const char* what;
	size_t itemSize;
	int32 count;
	bool fixed;
	// Expected first byte of the entry: 0x01 valid, 0x02 one-byte numbers, 0x04 fixed-size items,
	// 0x08 a single item with no count.
	uint8 flags;
	size_t entrySize;   // bytes of the field's entry
};

// The mini flag is set exactly when both count and data size fit a byte.
const MiniCase kMiniCases[] = {
	{"one fixed item of 255 bytes", 255, 1, true, 0x0f, 1 + 4 + 1 + 1 + 1 + 255},
	{"one fixed item of 256 bytes", 256, 1, true, 0x0d, 1 + 4 + 4 + 1 + 1 + 256},
	{"255 one-byte items", 1, 255, true, 0x07, 1 + 4 + 1 + 1 + 1 + 1 + 255},
	{"256 one-byte items", 1, 256, true, 0x05, 1 + 4 + 4 + 4 + 1 + 1 + 256},
	{"two items of 127 bytes", 127, 2, true, 0x07, 1 + 4 + 1 + 1 + 1 + 1 + 254},
	{"two items of 128 bytes", 128, 2, true, 0x05, 1 + 4 + 4 + 4 + 1 + 1 + 256},
	{"variable item framed to 248", 243, 1, false, 0x0b, 1 + 4 + 1 + 1 + 1 + 248},
	{"variable item framed to 256", 245, 1, false, 0x09, 1 + 4 + 4 + 1 + 1 + 256},
	{"31 variable items of 4 bytes", 4, 31, false, 0x03, 1 + 4 + 1 + 1 + 1 + 1 + 248},
	{"32 variable items of 4 bytes", 4, 32, false, 0x01, 1 + 4 + 4 + 4 + 1 + 1 + 256},
};

class MiniFlagTest : public testing::TestWithParam<MiniCase> {};

// For variable items the data size includes the framing. An item of 243 bytes plus its size word
// is 247, padded to 248, which still fits a byte; 245 gives 249, padded to 256, which does not. In
// the same way 32 items of 4 bytes take 32 * 8 = 256 and lose the mini flag, although the count is
// small.
TEST_P(MiniFlagTest, FieldEntryHasThePlatformsShape)
{
	const MiniCase& c = GetParam();
	BMessage message;
	const std::string item(c.itemSize, '\x11');
	for (int32 i = 0; i < c.count; i++)
		ASSERT_EQ(message.AddData("f", B_RAW_TYPE, item.data(), item.size(), c.fixed), B_OK);
	const Bytes bytes = FlattenToBytes(message);
	// The 17-byte header comes before the single entry and the one-byte end mark after it.
	ASSERT_EQ(bytes.size(), 17 + c.entrySize + 1) << c.what;
	EXPECT_EQ(bytes[17], c.flags) << c.what;
	BMessage back;
	ASSERT_EQ(UnflattenBytes(&back, bytes), B_OK) << c.what;
	EXPECT_TRUE(back.HasSameData(message)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, MiniFlagTest, testing::ValuesIn(kMiniCases));

TEST(MessageFlatten, VariableItemsArePaddedWithZeros)
{
	// Length 4 fills 8 bytes exactly, length 5 needs 9 and grows to 16, and length 13 grows to 24,
	// so the range crosses the padding boundary more than once.
	for (size_t length = 0; length <= 17; length++) {
		BMessage message;
		const std::string item(length, '\xAA');
		message.AddData("v", B_RAW_TYPE, item.data(), item.size(), false);
		const Bytes bytes = FlattenToBytes(message);
		const Bytes expectedItem = VariableItem(item);
		// header, flags, type, size byte, name length, name, item, end mark
		ASSERT_EQ(bytes.size(), 17 + 1 + 4 + 1 + 1 + 1 + expectedItem.size() + 1) << length;
		// The entry starts at 17 and the type takes 18 to 21, so the size byte is at 22, the name
		// length at 23, the name at 24 and the item at 25.
		EXPECT_EQ(bytes[22], expectedItem.size()) << length;
		EXPECT_TRUE(std::equal(expectedItem.begin(), expectedItem.end(), bytes.begin() + 25))
			<< length;
	}
}

TEST(MessageFlatten, LargeCountsUseFullWidthNumbers)
{
	BMessage message;
	for (int32 i = 0; i < 1000; i++)
		message.AddInt32("n", i);
	const Bytes bytes = FlattenToBytes(message);
	EXPECT_EQ(bytes[17], 0x05);
	// With full-width numbers the count sits at 22, the size at 26, the name length at 30, the
	// name at 31 and the first item at 32.
	EXPECT_EQ(platform::ReadLE32(&bytes[22]), 1000u);
	EXPECT_EQ(platform::ReadLE32(&bytes[26]), 4000u);
	EXPECT_EQ(platform::ReadLE32(&bytes[32 + 4 * 999]), 999u);
}

TEST(MessageFlatten, RichMessageRoundTripsLosslessly)
{
	const BMessage message = RichMessage();
	const Bytes bytes = FlattenToBytes(message);
	BMessage back;
	ASSERT_EQ(UnflattenBytes(&back, bytes), B_OK);
	EXPECT_TRUE(back.HasSameData(message));
	// Stricter than comparing data: field order and flags must survive the trip too.
	EXPECT_EQ(FlattenToBytes(back), bytes);

	// The nested messages come back whole, two levels down.
	BMessage middle;
	ASSERT_EQ(back.FindMessage("middle", &middle), B_OK);
	BMessage inner;
	ASSERT_EQ(middle.FindMessage("inner", 1, &inner), B_OK);
	EXPECT_STREQ(inner.FindString("leaf"), "deepest");
	EXPECT_EQ(inner.what, 'innr');
	entry_ref ref;
	ASSERT_EQ(back.FindRef("ref", &ref), B_OK);
	EXPECT_EQ(ref.Path(), "/home/someone/picture.png");
	bool fixed = false;
	type_code type = 0;
	ASSERT_EQ(back.GetInfo("varraw", &type, &fixed), B_OK);
	EXPECT_FALSE(fixed);
}

// A test stream that moves at most a few bytes per call, and remembers the
// largest read it was asked for.
class TrickleStream : public BDataIO {
public:
	explicit TrickleStream(Bytes input = {}, size_t step = 3) : fInput(std::move(input)), fStep(step) {}

	// Short reads force the caller to loop, and 0 signals the end of the input. The count is
	// capped by what is left, so fReadAt cannot pass the end and the subtraction cannot wrap.
	ssize_t Read(void* buffer, size_t size) override
	{
		// Noted before the cap, because the request is what matters, not what was delivered.
		fLargestRead = std::max(fLargestRead, size);
		const size_t n = std::min({size, fStep, fInput.size() - fReadAt});
		if (n > 0)
			memcpy(buffer, fInput.data() + fReadAt, n);
		fReadAt += n;
		return static_cast<ssize_t>(n);
	}
	// The limit is tested before each write, so the output may run past it: with a step of 1000
	// and a limit of 100, a first write can take 1000 bytes and the next one fails.
	ssize_t Write(const void* buffer, size_t size) override
	{
		if (fFailAfter >= 0 && fOutput.size() >= static_cast<size_t>(fFailAfter))
			return B_IO_ERROR;
		const size_t n = std::min(size, fStep);
		const uint8* bytes = static_cast<const uint8*>(buffer);
		fOutput.insert(fOutput.end(), bytes, bytes + n);
		return static_cast<ssize_t>(n);
	}

	Bytes fInput;
	Bytes fOutput;
	size_t fStep;
	size_t fReadAt = 0;
	size_t fLargestRead = 0;
	// A negative value means that writes do not fail.
	ssize_t fFailAfter = -1;
};

TEST(MessageFlatten, StreamFormsMatchTheBufferForm)
{
	const BMessage message = RichMessage();
	const Bytes bytes = FlattenToBytes(message);

	TrickleStream trickle;
	ssize_t written = 0;
	ASSERT_EQ(message.Flatten(&trickle, &written), B_OK);
	EXPECT_EQ(written, static_cast<ssize_t>(bytes.size()));
	EXPECT_EQ(trickle.fOutput, bytes);

	BMallocIO mallocIO;
	ASSERT_EQ(message.Flatten(&mallocIO), B_OK);
	ASSERT_EQ(mallocIO.BufferLength(), bytes.size());
	EXPECT_EQ(memcmp(mallocIO.Buffer(), bytes.data(), bytes.size()), 0);

	TrickleStream input(bytes, 5);
	BMessage back;
	ASSERT_EQ(back.Unflatten(&input), B_OK);
	EXPECT_TRUE(back.HasSameData(message));
	EXPECT_EQ(input.fReadAt, bytes.size());   // nothing read past the message

	BMemoryIO memory(bytes.data(), bytes.size());
	BMessage fromMemory;
	ASSERT_EQ(fromMemory.Unflatten(&memory), B_OK);
	EXPECT_TRUE(fromMemory.HasSameData(message));
}

TEST(MessageFlatten, StreamWriteFailureIsReported)
{
	const BMessage message = RichMessage();
	TrickleStream failing;
	// The rich message needs more than 1200 bytes, so even one full step cannot finish it before
	// the limit is noticed.
	failing.fStep = 1000;
	failing.fFailAfter = 100;
	ssize_t written = -5;
	EXPECT_EQ(message.Flatten(&failing, &written), B_IO_ERROR);
	EXPECT_LT(written, message.FlattenedSize());
	EXPECT_EQ(message.Flatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
}

// Works only if each read stops at the last byte of its own message: the second one starts at
// offset 46. The third read begins at the end of the stream and must fail, not return an empty
// message.
TEST(MessageFlatten, MessagesFollowOneAnotherInAStream)
{
	BMallocIO stream;
	const BMessage first = WorkedExampleMessage();
	const BMessage second = RichMessage();
	ASSERT_EQ(first.Flatten(&stream), B_OK);
	ASSERT_EQ(second.Flatten(&stream), B_OK);
	stream.Seek(0, SEEK_SET);
	BMessage a;
	BMessage b;
	ASSERT_EQ(a.Unflatten(&stream), B_OK);
	ASSERT_EQ(b.Unflatten(&stream), B_OK);
	EXPECT_TRUE(a.HasSameData(first));
	EXPECT_TRUE(b.HasSameData(second));
	BMessage none;
	EXPECT_NE(none.Unflatten(&stream), B_OK);
}

TEST(MessageFlatten, UnsizedUnflattenReadsOnlyWhatTheHeaderDeclares)
{
	Bytes padded = kWorkedExample;
	// The first call below gets no length, so the declared 46 bytes are its only bound. The sized
	// call is given 46 + 64 = 110 bytes and must accept the unused tail.
	padded.resize(padded.size() + 64, 0xEE);
	BMessage message;
	ASSERT_EQ(message.Unflatten(reinterpret_cast<const char*>(padded.data())), B_OK);
	EXPECT_TRUE(message.HasSameData(WorkedExampleMessage()));
	ASSERT_EQ(UnflattenBytes(&message, padded), B_OK);
	EXPECT_TRUE(message.HasSameData(WorkedExampleMessage()));
	// The cast picks the buffer overload; a bare nullptr would fit the stream one as well.
	EXPECT_EQ(message.Unflatten(static_cast<const char*>(nullptr)), B_BAD_VALUE);
}

struct HeaderFlagsCase {
	uint8 flags;
	// Header bytes that the flags call for: in the cases below 0x02 adds 4, 0x04 adds 16 and 0x08
	// adds none, so 0x07 needs 20.
	size_t extra;
};

class HeaderFlagsTest : public testing::TestWithParam<HeaderFlagsCase> {};

TEST_P(HeaderFlagsTest, FieldsAreFoundAfterTheOptionalHeaderParts)
{
	const HeaderFlagsCase& c = GetParam();
	// Fields start at 17 plus the extra bytes. The filler begins with 0x40, which lacks the valid
	// bit, so a reader that failed to skip it would take it for a bad field.
	const Bytes bytes = R5Builder('flgs', c.flags, c.extra)
		.Field(0x0f, B_INT32_TYPE, 1, 4, "a", Int32Bytes(1))
		.Field(0x0b, B_STRING_TYPE, 1, 8, "s", VariableItem(std::string("hi\0", 3)))
		.Finish();
	BMessage message;
	ASSERT_EQ(UnflattenBytes(&message, bytes), B_OK);
	EXPECT_EQ(message.what, 'flgs');
	EXPECT_EQ(message.FindInt32("a"), 1);
	EXPECT_STREQ(message.FindString("s"), "hi");

	TrickleStream stream(bytes, 7);
	BMessage fromStream;
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
	EXPECT_TRUE(fromStream.HasSameData(message));
	EXPECT_EQ(stream.fReadAt, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(AllCombinations, HeaderFlagsTest, testing::Values(
	HeaderFlagsCase{0x01, 0}, HeaderFlagsCase{0x03, 4}, HeaderFlagsCase{0x05, 16},
	HeaderFlagsCase{0x07, 20}, HeaderFlagsCase{0x09, 0}, HeaderFlagsCase{0x0f, 20}));

// These counts and sizes would fit in a byte, so Flatten would set the mini flag. Only bytes built
// by hand show that the reader follows the flag and not the values.
TEST(MessageUnflatten, FullWidthFieldsWithCountsAreRead)
{
	Bytes data;
	for (int32 v : {7, 8, 9}) {
		const Bytes b = Int32Bytes(v);
		data.insert(data.end(), b.begin(), b.end());
	}
	// The explicit length keeps the NUL inside the string. The items take 4 + 4 = 8 and 4 + 9 = 13
	// bytes, the latter padded to 16, so the field holds 24.
	Bytes strings = VariableItem(std::string("one\0", 4));
	const Bytes two = VariableItem(std::string("two!!!!!\0", 9));
	strings.insert(strings.end(), two.begin(), two.end());
	const Bytes bytes = R5Builder(0)
		.Field(0x05, B_INT32_TYPE, 3, 12, "ints", data)
		.Field(0x01, B_STRING_TYPE, 2, static_cast<uint32>(strings.size()), "strs", strings)
		.Finish();
	BMessage message;
	ASSERT_EQ(UnflattenBytes(&message, bytes), B_OK);
	int32 v = 0;
	ASSERT_EQ(message.FindInt32("ints", 2, &v), B_OK);
	EXPECT_EQ(v, 9);
	EXPECT_STREQ(message.FindString("strs", 1), "two!!!!!");
}

TEST(MessageUnflatten, LastItemPaddingMayBeCutShort)
{
	Bytes item = VariableItem(std::string("hi\0", 3));
	// Size word and text take 4 + 3 = 7 bytes, and the field declares 7 too. No item follows, so
	// the reader must not insist on the eighth.
	item.resize(7);   // no padding byte at all
	const Bytes bytes = R5Builder(0).Field(0x0b, B_STRING_TYPE, 1, 7, "s", item).Finish();
	BMessage message;
	ASSERT_EQ(UnflattenBytes(&message, bytes), B_OK);
	EXPECT_STREQ(message.FindString("s"), "hi");
}

struct MalformedCase {
	const char* what;
	Bytes bytes;
};

// The entries aim at one fault at a time. Where a size is altered after Finish(), the checksum is
// computed again, or the message would be refused for its checksum and the size check would not be
// reached.
std::vector<MalformedCase> MalformedCases()
{
	std::vector<MalformedCase> cases;
	auto add = [&](const char* what, Bytes bytes) { cases.push_back({what, std::move(bytes)}); };
	const Bytes four = Int32Bytes(4);
	add("data size zero", R5Builder(0).Field(0x0f, B_INT32_TYPE, 1, 0, "a", {}).Finish());
	add("count zero", R5Builder(0).Field(0x07, B_INT32_TYPE, 0, 4, "a", four).Finish());
	add("size not a multiple of count",
		R5Builder(0).Field(0x07, B_INT32_TYPE, 3, 4, "a", four).Finish());
	add("data size past the end",
		R5Builder(0).Field(0x0d, B_RAW_TYPE, 1, 0x7FFFFFF0, "a", four).Finish());
	// As a signed number this is -4, which a signed comparison with the bytes left would let
	// through.
	add("negative data size",
		R5Builder(0).Field(0x0d, B_RAW_TYPE, 1, 0xFFFFFFFC, "a", four).Finish());
	add("huge count", R5Builder(0).Field(0x05, B_RAW_TYPE, 0x7FFFFFFF, 4, "a", four).Finish());
	// Each item needs a 4-byte size word, and 0x40000000 * 4 is 2^32, which wraps to 0 in 32 bits.
	add("huge variable count",
		R5Builder(0).Field(0x01, B_STRING_TYPE, 0x40000000, 8, "s", VariableItem("x")).Finish());
	add("item size past the field", R5Builder(0)
		.Field(0x0b, B_STRING_TYPE, 1, 8, "s", Bytes{0xF0, 0, 0, 0, 'x', 0, 0, 0}).Finish());
	add("negative item size", R5Builder(0)
		.Field(0x0b, B_STRING_TYPE, 1, 8, "s", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}).Finish());
	// The one item takes 4 + 1 bytes, padded to 8; the other 8 of the declared 16 belong to no
	// item.
	add("bytes left after the items", R5Builder(0)
		.Field(0x0b, B_STRING_TYPE, 1, 16, "s", Bytes{1, 0, 0, 0, 'x', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})
		.Finish());
	add("two fields with one name", R5Builder(0)
		.Field(0x0f, B_INT32_TYPE, 1, 4, "a", four).Field(0x0f, B_INT32_TYPE, 1, 4, "a", four)
		.Finish());
	add("field not marked valid", R5Builder(0).Field(0x0e, B_INT32_TYPE, 1, 4, "a", four).Finish());
	add("unknown field flag", R5Builder(0).Field(0x1f, B_INT32_TYPE, 1, 4, "a", four).Finish());
	add("no end mark",
		R5Builder(0).Field(0x0f, B_INT32_TYPE, 1, 4, "a", four).Finish(false));
	Bytes badChecksum = R5Builder(0).Finish();
	badChecksum[4] ^= 1;
	add("wrong checksum", badChecksum);
	Bytes badMagic = R5Builder(0).Finish();
	badMagic[0] = 'X';
	add("unknown magic", badMagic);
	Bytes shortSize = R5Builder(0).Field(0x0f, B_INT32_TYPE, 1, 4, "a", four).Finish();
	// One less than the 18 bytes of an empty message.
	platform::WriteLE32(&shortSize[8], 17);
	platform::WriteLE32(&shortSize[4], platform::detail::WordChecksum(&shortSize[8], 9));
	add("declared size below the smallest message", shortSize);
	Bytes longSize = R5Builder(0).Finish();
	platform::WriteLE32(&longSize[8], 0x7FFFFFFF);
	platform::WriteLE32(&longSize[4], platform::detail::WordChecksum(&longSize[8], 9));
	add("declared size past the input", longSize);
	Bytes hugeSize = R5Builder(0).Finish();
	platform::WriteLE32(&hugeSize[8], 0xFFFFFFF0);
	platform::WriteLE32(&hugeSize[4], platform::detail::WordChecksum(&hugeSize[8], 9));
	add("negative declared size", hugeSize);
	add("empty input", {});
	add("magic only", {0x31, 0x42, 0x4f, 0x46});
	return cases;
}

TEST(MessageUnflatten, MalformedInputIsRefusedAndLeavesTheMessageEmpty)
{
	for (const MalformedCase& c : MalformedCases()) {
		// Starting with a field shows that a refusal also clears what was there before.
		BMessage message('kept');
		message.AddInt32("old", 1);
		EXPECT_LT(UnflattenBytes(&message, c.bytes), 0) << c.what;
		EXPECT_TRUE(message.IsEmpty()) << c.what;

		TrickleStream stream(c.bytes, 64);
		BMessage fromStream;
		EXPECT_LT(fromStream.Unflatten(&stream), 0) << c.what;
		EXPECT_TRUE(fromStream.IsEmpty()) << c.what;
	}
}

TEST(MessageUnflatten, EveryTruncationOfTheWorkedExampleFails)
{
	// The header declares 46 bytes, so each prefix of 0 to 45 is short. The stream gets a cut
	// copy, since it meets an end of input and not a length argument.
	for (size_t length = 0; length < kWorkedExample.size(); length++) {
		BMessage message;
		message.AddInt32("old", 1);
		EXPECT_LT(UnflattenBytes(&message, kWorkedExample, length), 0) << length;
		EXPECT_TRUE(message.IsEmpty());
		Bytes cut(kWorkedExample.begin(), kWorkedExample.begin() + length);
		TrickleStream stream(cut, 4);
		EXPECT_LT(message.Unflatten(&stream), 0) << length;
	}
}

TEST(MessageUnflatten, EveryTruncationOfARichMessageFails)
{
	const Bytes bytes = FlattenToBytes(RichMessage());
	for (size_t length = 0; length < bytes.size(); length++) {
		BMessage message;
		ASSERT_LT(UnflattenBytes(&message, bytes, length), 0) << length;
	}
}

// Whatever a damaged message gives, it never crashes, and what it accepts
// survives another round trip unchanged.
void ExpectSoundOrRefused(const Bytes& bytes, const std::string& what)
{
	BMessage message;
	if (UnflattenBytes(&message, bytes) != B_OK) {
		EXPECT_TRUE(message.IsEmpty()) << what;
		return;
	}
	// Compared with its own second trip and not with the undamaged original, because a flipped
	// data byte can give a valid message with other contents. ASSERT leaves only this helper, so
	// the caller's loop goes on.
	const Bytes again = FlattenToBytes(message);
	BMessage back;
	ASSERT_EQ(UnflattenBytes(&back, again), B_OK) << what;
	EXPECT_TRUE(back.HasSameData(message)) << what;
}

TEST(MessageUnflatten, EveryFlippedByteIsHandled)
{
	const Bytes rich = FlattenToBytes(RichMessage());
	for (const Bytes* original : {&kWorkedExample, &rich}) {
		// The checksum covers the header alone, so a flip inside a field gets through to the field
		// checks. The masks change the lowest bit, a middle bit, the top bit and the whole byte.
		for (size_t i = 0; i < original->size(); i++) {
			for (uint8 mask : {0x01, 0x10, 0x80, 0xFF}) {
				Bytes bytes = *original;
				bytes[i] ^= mask;
				ExpectSoundOrRefused(bytes, "byte " + std::to_string(i));
			}
		}
	}
}

TEST(MessageUnflatten, HugeDeclaredStreamSizeIsNotAllocatedUpFront)
{
	Bytes bytes = R5Builder(0).Finish();
	// Just under 2 GiB and positive, so a sign check lets it pass. With the checksum renewed, only
	// the 1000 bytes actually present can reveal the lie.
	platform::WriteLE32(&bytes[8], 0x7FFFFFF0);
	platform::WriteLE32(&bytes[4], platform::detail::WordChecksum(&bytes[8], 9));
	bytes.resize(1000, 0x01);
	TrickleStream stream(bytes, 100);
	BMessage message;
	EXPECT_LT(message.Unflatten(&stream), 0);
	// The stream was never asked for far more than it had given.
	EXPECT_LE(stream.fLargestRead, 128u * 1024);
}

// ---- the later form -----------------------------------------------------------

class HMF1Builder {
public:
	// Becomes a 24-byte header plus a share of the data area. In the header, flags and name length
	// take two bytes each; type, count, data size, offset and a closing word take four each.
	struct Field {
		uint16 flags;
		std::string name;   // without NUL
		uint32 type;
		uint32 count;
		Bytes items;
	};

	// The result is a fixed part of 68 bytes, the field headers, then one shared data area.
	// Headers and area are gathered apart because each header holds an offset into the area, and
	// the fixed part needs the area's size at 36 and the field count at 40.
	Bytes Build(uint32 what, const std::vector<Field>& fields) const
	{
		Bytes area;
		Bytes headers;
		for (const Field& f : fields) {
			// Taken before the name is appended, so it points at the name, counted from the start
			// of the area. "ints" with 12 bytes of data fills 5 + 12 = 17, so the next field gets
			// offset 17.
			const uint32 offset = static_cast<uint32>(area.size());
			area.insert(area.end(), f.name.begin(), f.name.end());
			area.push_back(0);
			area.insert(area.end(), f.items.begin(), f.items.end());
			Put16(headers, f.flags);
			// Counts the NUL, unlike the name length in the R5 form.
			Put16(headers, static_cast<uint16>(f.name.size() + 1));
			Put32(headers, f.type);
			Put32(headers, f.count);
			Put32(headers, static_cast<uint32>(f.items.size()));
			Put32(headers, offset);
			Put32(headers, 0xFFFFFFFF);
		}
		Bytes bytes;
		bytes.insert(bytes.end(), {'H', 'M', 'F', '1'});
		Put32(bytes, what);
		Put32(bytes, 1);
		for (int i = 0; i < 6; i++)
			Put32(bytes, 0xFFFFFFFF);
		Put32(bytes, static_cast<uint32>(area.size()));
		Put32(bytes, static_cast<uint32>(fields.size()));
		Put32(bytes, 5);
		for (int i = 0; i < 5; i++)
			Put32(bytes, 0xFFFFFFFF);
		bytes.insert(bytes.end(), headers.begin(), headers.end());
		bytes.insert(bytes.end(), area.begin(), area.end());
		return bytes;
	}

	static void Put16(Bytes& b, uint16 v)
	{
		b.push_back(static_cast<uint8>(v));
		b.push_back(static_cast<uint8>(v >> 8));
	}
	static void Put32(Bytes& b, uint32 v)
	{
		uint8 x[4];
		platform::WriteLE32(x, v);
		b.insert(b.end(), x, x + 4);
	}
};

// Items here are not padded: "first" takes 4 + 6 = 10 bytes and the next size word follows at
// once.
Bytes HMF1Strings(std::initializer_list<const char*> strings)
{
	Bytes items;
	for (const char* s : strings) {
		HMF1Builder::Put32(items, static_cast<uint32>(strlen(s) + 1));
		items.insert(items.end(), s, s + strlen(s) + 1);
	}
	return items;
}

TEST(MessageUnflatten, LaterFormFixedAndVariableFields)
{
	Bytes ints;
	for (uint32 v : {10u, 20u, 30u})
		HMF1Builder::Put32(ints, v);
	// The third field has flags of 0, without the valid bit, so the reader must skip it and report
	// two names.
	const Bytes bytes = HMF1Builder().Build('late', {
		{0x0003, "ints", B_INT32_TYPE, 3, ints},
		{0x0001, "strings", B_STRING_TYPE, 2, HMF1Strings({"first", "second"})},
		{0x0000, "removed", B_INT32_TYPE, 1, Bytes(4, 0)},
	});
	BMessage message;
	ASSERT_EQ(UnflattenBytes(&message, bytes), B_OK);
	EXPECT_EQ(message.what, 'late');
	int32 v = 0;
	ASSERT_EQ(message.FindInt32("ints", 2, &v), B_OK);
	EXPECT_EQ(v, 30);
	EXPECT_STREQ(message.FindString("strings", 1), "second");
	EXPECT_FALSE(message.HasInt32("removed"));
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 2);

	// It re-flattens in the R5 form, and reads the same from a stream.
	BMessage again;
	ASSERT_EQ(UnflattenBytes(&again, FlattenToBytes(message)), B_OK);
	EXPECT_TRUE(again.HasSameData(message));
	TrickleStream stream(bytes, 9);
	BMessage fromStream;
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
	EXPECT_TRUE(fromStream.HasSameData(message));
	BMessage unsized;
	// This form has no word for the total size; it follows from field count and area size, here 68
	// + 3 * 24 + 58 = 198 bytes.
	ASSERT_EQ(unsized.Unflatten(reinterpret_cast<const char*>(bytes.data())), B_OK);
	EXPECT_TRUE(unsized.HasSameData(message));
}

TEST(MessageUnflatten, LaterFormFaultsAreRefused)
{
	const Bytes good = HMF1Builder().Build(0, {
		{0x0001, "types", B_STRING_TYPE, 1, HMF1Strings({"image"})}});
	struct Fault {
		const char* what;
		size_t at;
		uint32 value;
	};
	// The first field header starts here, right after the fixed part. Within it the name length is
	// at 2, the count at 8, the data size at 12 and the offset at 16; the data area begins at 68 +
	// 24 = 92.
	const size_t field = 68;
	// The oversized field count also tests arithmetic: 0x10000000 headers of 24 bytes exceed 32
	// bits.
	const Fault faults[] = {
		{"name past the data", field + 16, 0x1000},
		{"name length zero", field + 2, 0},
		{"name length past the data", field + 2, 0xFFFF},
		{"data size past the data", field + 12, 0x7FFFFFFF},
		{"count zero", field + 8, 0},
		{"count beyond the data", field + 8, 0x10000000},
		{"field count beyond the input", 40, 0x10000000},
		{"data size beyond the input", 36, 0x7FFFFF00},
		{"hash table of another size", 44, 7},
	};
	for (const Fault& f : faults) {
		Bytes bytes = good;
		platform::WriteLE32(&bytes[f.at], f.value);
		BMessage message;
		EXPECT_LT(UnflattenBytes(&message, bytes), 0) << f.what;
		TrickleStream stream(bytes, 50);
		EXPECT_LT(message.Unflatten(&stream), 0) << f.what;
	}
	Bytes noNul = good;
	noNul[68 + 24 + 5] = 'X';   // the name's NUL
	BMessage message;
	EXPECT_LT(UnflattenBytes(&message, noNul), 0);
	for (size_t length = 0; length < good.size(); length++)
		EXPECT_LT(UnflattenBytes(&message, good, length), 0) << length;
	// There is no checksum in this form, so a flip in the fixed part must be caught by the size
	// and offset checks or be accepted as different data.
	for (size_t i = 0; i < good.size(); i++) {
		for (uint8 mask : {0x01, 0x80, 0xFF}) {
			Bytes bytes = good;
			bytes[i] ^= mask;
			ExpectSoundOrRefused(bytes, "HMF1 byte " + std::to_string(i));
		}
	}
}

}  // namespace
