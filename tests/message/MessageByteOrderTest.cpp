// R5 messages written on big-endian machines: magic "FOB1" on disk, every
// number of the framing and every fixed-size numeric value most significant
// byte first. They read as the same messages as their little-endian twins.
#include <gtest/gtest.h>

#include "LegacyResourceBytes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <app/Message.h>
#include <app/Messenger.h>
#include <storage/Entry.h>
#include <support/ByteOrder.h>
#include <support/Checksum.h>
#include <support/MemoryIO.h>

namespace {

using Bytes = std::vector<char>;

// Flattens into a buffer of exactly FlattenedSize bytes. The checks are EXPECTs, so a failure is
// recorded and the test runs on; a size of zero or below then gives an empty vector, where a
// negative one would turn into a huge unsigned length.
Bytes Flat(const BMessage& message)
{
	const ssize_t size = message.FlattenedSize();
	EXPECT_GT(size, 0);
	Bytes bytes(size > 0 ? size : 0);
	EXPECT_EQ(message.Flatten(bytes.data(), size), B_OK);
	return bytes;
}

// ---- the test's own converter, little-endian to big-endian ------------------

uint32 Little(const char* p)
{
	return platform::ReadLE32(p);
}

// Turns one number of n bytes round in place. The converter reads a number with Little first
// whenever it still needs the value, because after this call Little would give the wrong one.
void Reverse(char* p, size_t n)
{
	std::reverse(p, p + n);
}

// The width of each number in an item of this type; 0 keeps it as it is.
size_t Width(type_code type, size_t itemSize)
{
	// Points and rectangles are made of floats, so their width is 4, not the size of the item: a
	// 16-byte rectangle is four separate reversals. The types that return itemSize are one number
	// of whatever length was stored, 4 or 8 bytes.
	switch (type) {
		case B_INT16_TYPE: case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE: case B_UINT32_TYPE: case B_FLOAT_TYPE: case B_POINT_TYPE:
		case B_RECT_TYPE:
			return 4;
		case B_INT64_TYPE: case B_UINT64_TYPE: case B_DOUBLE_TYPE: case B_OFF_T_TYPE:
			return 8;
		case B_SIZE_T_TYPE: case B_SSIZE_T_TYPE: case B_TIME_TYPE: case B_POINTER_TYPE:
			return itemSize;
		// Strings, raw data, colours, patterns and unknown types end here. One-byte numbers do
		// too, as they have no order to change.
		default:
			return 0;
	}
}

// Declared ahead because SwapItem and SwapMessage call each other for nested messages.
void SwapMessage(char* m);

// Converts one item in place. The size must be a multiple of the type's width, as the loop
// reverses whole numbers and does not check for a shorter rest at the end.
void SwapItem(type_code type, char* item, size_t size)
{
	// A nested message is a complete message with its own header and checksum, so it is converted
	// as one and not as a row of numbers.
	if (type == B_MESSAGE_TYPE) {
		SwapMessage(item);
		return;
	}
	const size_t width = Width(type, size);
	if (width < 2)
		return;
	for (size_t at = 0; at < size; at += width)
		Reverse(item + at, width);
}

// Rewrites one well-formed little-endian message, nested ones included.
void SwapMessage(char* m)
{
	// The fixed header is 17 bytes: magic at 0, checksum at 4, total size at 8, what at 12 and the
	// flags at 16. Flag 2 adds 4 bytes and flag 4 adds 16, so with both set the fields begin at 17
	// + 4 + 16 = 37.
	const uint8 headerFlags = static_cast<uint8>(m[16]);
	const size_t header = 17 + (headerFlags & 2 ? 4 : 0) + (headerFlags & 4 ? 16 : 0);
	memcpy(m, "FOB1", 4);
	Reverse(m + 8, 4);
	Reverse(m + 12, 4);
	size_t at = 17;
	if (headerFlags & 2)
		Reverse(m + at, 4), at += 4;
	// Of the 16 bytes of this part the first three words are reversed; the last four bytes stay as
	// they are.
	if (headerFlags & 4)
		for (int i = 0; i < 3; i++)
			Reverse(m + at, 4), at += 4;
	// The checksum is taken over the converted bytes from offset 8 to the end of the header, so it
	// has to come after the reversals above. The fields lie outside it, and converting them below
	// does not spoil it.
	platform::WriteBE32(m + 4, platform::detail::WordChecksum(m + 8, header - 8));

	size_t p = header;
	// Each field is a flag byte, type, count, data size, name length, name and data. A zero where
	// the next flag byte would be is the end mark.
	while (m[p] != 0) {
		const uint8 flags = static_cast<uint8>(m[p++]);
		const type_code type = Little(m + p);
		Reverse(m + p, 4);
		p += 4;
		const bool mini = flags & 2;
		// Reads the next framing number and steps p past it. With flag 2 it is a single byte,
		// which has no order; otherwise it is a word, whose value is taken before it is reversed.
		// Each call moves p, so count has to be asked for before the data size.
		auto number = [&]() -> size_t {
			if (mini)
				return static_cast<uint8>(m[p++]);
			const size_t value = Little(m + p);
			Reverse(m + p, 4);
			p += 4;
			return value;
		};
		// Flag 8 marks a field with one item, whose count is not written at all. Reading one
		// anyway would take the data size for the count.
		const size_t count = flags & 8 ? 1 : number();
		const size_t dataSize = number();
		// Steps over the name: one length byte and that many characters.
		p += 1 + static_cast<uint8>(m[p]);
		// With flag 4 the items are of equal length and lie end to end without size words, so
		// dataSize / count is the length of each: 1200 bytes of 300 items give 4.
		if (flags & 4) {
			for (size_t i = 0; i < count; i++)
				SwapItem(type, m + p + i * (dataSize / count), dataSize / count);
		} else {
			// Items of varying length each carry a size word and are padded to a multiple of 8,
			// the size word included. A size of 3 takes (4 + 3 + 7) / 8 * 8 = 8 bytes. The last
			// padding may be cut short, so the step is held to what is left of the field: a size
			// of 6 would take 16, but with 10 bytes left q moves by 10.
			size_t q = p;
			for (size_t i = 0; i < count; i++) {
				const size_t size = Little(m + q);
				Reverse(m + q, 4);
				SwapItem(type, m + q + 4, size);
				q += std::min((4 + size + 7) / 8 * 8, p + dataSize - q);
			}
		}
		p += dataSize;
	}
}

// Takes its argument by value, so the caller keeps the little-endian bytes to compare with. They
// must be a whole, well-formed message, since SwapMessage checks no bounds.
Bytes BigEndian(Bytes little)
{
	SwapMessage(little.data());
	return little;
}

// ---- messages ---------------------------------------------------------------

BMessage Nested(int depth)
{
	// Adding depth to the constant changes its last character, so depth 2 gives 'nst2'. The name's
	// length and the rectangle change with depth too, which makes a message taken from the wrong
	// level show up as different data.
	BMessage message('nst0' + depth);
	message.AddInt32("depth", depth);
	message.AddString("name", std::string(depth + 1, 'n'));
	message.AddRect("rect", BRect(depth, -depth, 10.5f, 20.25f));
	if (depth > 0) {
		// The same inner message goes in twice, so the number doubles at each level: Nested(4)
		// holds 1 + 2 + 4 + 8 + 16 = 31 messages, itself included. The second copy can be reached
		// only by stepping correctly over the first.
		BMessage inner = Nested(depth - 1);
		message.AddMessage("inner", &inner);
		message.AddMessage("inner", &inner);
	}
	return message;
}

// One field of every type the kits add, several with many items, so that
// both the one-byte and the full-width framing are written.
BMessage EveryType()
{
	BMessage message('evry');
	message.AddInt8("int8", -7);
	message.AddInt16("int16", 0x1234);
	message.AddInt16("int16", -2);
	message.AddInt32("int32", 0x12345678);
	message.AddInt64("int64", 0x0102030405060708LL);
	message.AddBool("bool", true);
	message.AddFloat("float", -1.5f);
	message.AddDouble("double", 6.02214076e23);
	message.AddPoint("point", BPoint(3.5f, -4.25f));
	message.AddRect("rect", BRect(1, 2, 300, 400));
	message.AddColor("colour", make_color(10, 20, 30, 40));
	// The address is just a number to carry through the conversion; nothing here follows the
	// pointer.
	message.AddPointer("pointer", &message);
	message.AddMessenger("messenger", BMessenger());
	message.AddString("string", "text");
	message.AddString("string", "");
	entry_ref ref("/a/folder", "file.name");
	message.AddRef("ref", &ref);
	const uint8 u8 = 200;
	const uint16 u16 = 0xBEEF;
	const uint32 u32 = 0xDEADBEEF;
	const uint64 u64 = 0xFEEDFACECAFEBEEFULL;
	const int64 offset = -123456789012LL;
	const size_t size = 0x0A0B0C0D;
	const ssize_t signedSize = -5;
	const int64 time = 1000000000;
	message.AddData("uint8", B_UINT8_TYPE, &u8, sizeof u8);
	message.AddData("char", B_CHAR_TYPE, "c", 1);
	message.AddData("uint16", B_UINT16_TYPE, &u16, sizeof u16);
	message.AddData("uint32", B_UINT32_TYPE, &u32, sizeof u32);
	message.AddData("uint64", B_UINT64_TYPE, &u64, sizeof u64);
	message.AddData("off_t", B_OFF_T_TYPE, &offset, sizeof offset);
	message.AddData("size_t", B_SIZE_T_TYPE, &size, sizeof size);
	message.AddData("ssize_t", B_SSIZE_T_TYPE, &signedSize, sizeof signedSize);
	message.AddData("time", B_TIME_TYPE, &time, sizeof time);
	message.AddData("pattern", B_PATTERN_TYPE, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
	message.AddData("mime", B_MIME_TYPE, "image/png", 10, false);
	message.AddData("raw", B_RAW_TYPE, "\x01\x02\x03\x04", 4);
	message.AddData("raw", B_RAW_TYPE, "\x05\x06\x07\x08", 4);
	// The last argument false lets the items of one field differ in length, here 3 and 5 bytes, so
	// each is written with its own size word.
	message.AddData("variable raw", B_RAW_TYPE, "abc", 3, false);
	message.AddData("variable raw", B_RAW_TYPE, "defgh", 5, false);
	message.AddData("unknown", 'what', "\x11\x22\x33\x44", 4);
	// 300 items are 1200 bytes, and neither number fits in one byte, so this field needs the
	// full-width framing. The 70 doubles are 560 bytes: there the count would fit in a byte but
	// the data size would not.
	for (int32 i = 0; i < 300; i++)
		message.AddInt32("many", i * 1000003);
	for (int32 i = 0; i < 70; i++)
		message.AddDouble("doubles", i / 7.0);
	// The lengths run from 0 to 39, so the items go through each padding length several times, the
	// empty string included.
	for (int32 i = 0; i < 40; i++)
		message.AddString("strings", std::string(i, 'a' + i % 26));
	std::string big(400, '\x5a');
	message.AddData("big raw", B_RAW_TYPE, big.data(), big.size());
	BMessage nested = Nested(2);
	message.AddMessage("nested", &nested);
	return message;
}

// Reads bytes in both ways a caller has them, and checks they agree.
void ExpectReadsAs(const Bytes& bytes, const BMessage& expected)
{
	// The ASSERTs in here leave this helper and not the test that called it, so a caller goes on
	// after a failed read.
	BMessage fromBuffer;
	ASSERT_EQ(fromBuffer.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_TRUE(fromBuffer.HasSameData(expected));
	BMessage unsized;
	ASSERT_EQ(unsized.Unflatten(bytes.data()), B_OK);
	EXPECT_TRUE(unsized.HasSameData(expected));
	BMemoryIO stream(bytes.data(), bytes.size());
	BMessage fromStream;
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
	EXPECT_TRUE(fromStream.HasSameData(expected));
	// The stream has to stand exactly behind the message, not further, or whatever follows it in
	// the same stream would be read from the wrong place.
	EXPECT_EQ(stream.Position(), static_cast<off_t>(bytes.size()));
}

// Converts one message with all the field types and reads it back, then compares it as a whole, as
// flattened bytes and by a few single values.
TEST(MessageByteOrder, EveryFieldTypeReadsBackAsTheLittleEndianMessage)
{
	const BMessage original = EveryType();
	const Bytes little = Flat(original);
	const Bytes big = BigEndian(little);
	ASSERT_EQ(memcmp(big.data(), "FOB1", 4), 0);
	// Guards against a converter that changed nothing, which would let the checks below pass
	// without a big-endian byte being read.
	ASSERT_NE(big, little);
	ExpectReadsAs(big, original);

	// Flattened again it is what this side writes, to the byte.
	BMessage read;
	ASSERT_EQ(read.Unflatten(big.data(), big.size()), B_OK);
	EXPECT_EQ(Flat(read), little);
	int64 value = 0;
	ASSERT_EQ(read.FindInt64("int64", &value), B_OK);
	EXPECT_EQ(value, 0x0102030405060708LL);
	BRect rect;
	ASSERT_EQ(read.FindRect("rect", &rect), B_OK);
	EXPECT_EQ(rect, BRect(1, 2, 300, 400));
	int32 last = 0;
	ASSERT_EQ(read.FindInt32("many", 299, &last), B_OK);
	EXPECT_EQ(last, 299 * 1000003);
}

// Values written big-endian by hand, not through the converter above.
struct ValueCase {
	const char* name;
	type_code type;
	Bytes big;      // as a big-endian machine wrote it
	Bytes little;   // the same value as this side holds it
};

// Takes ints because values such as 0x80 do not fit a signed char and would be refused as
// narrowing in a braced list of chars.
Bytes B(std::initializer_list<int> bytes)
{
	Bytes out;
	for (int b : bytes)
		out.push_back(static_cast<char>(b));
	return out;
}

// Each row becomes a field of one item. The size_t, ssize_t and time rows are 4 bytes long
// whatever the width of those types on this side, so the item's own size has to decide how many
// bytes are reversed.
const ValueCase kValues[] = {
	{"int8", B_INT8_TYPE, B({0x80}), B({0x80})},
	{"uint8", B_UINT8_TYPE, B({0x7f}), B({0x7f})},
	{"bool", B_BOOL_TYPE, B({1}), B({1})},
	{"int16", B_INT16_TYPE, B({0x12, 0x34}), B({0x34, 0x12})},
	{"uint16", B_UINT16_TYPE, B({0xbe, 0xef}), B({0xef, 0xbe})},
	{"int32", B_INT32_TYPE, B({1, 2, 3, 4}), B({4, 3, 2, 1})},
	{"uint32", B_UINT32_TYPE, B({0xde, 0xad, 0xbe, 0xef}), B({0xef, 0xbe, 0xad, 0xde})},
	{"int64", B_INT64_TYPE, B({1, 2, 3, 4, 5, 6, 7, 8}), B({8, 7, 6, 5, 4, 3, 2, 1})},
	{"uint64", B_UINT64_TYPE, B({1, 2, 3, 4, 5, 6, 7, 8}), B({8, 7, 6, 5, 4, 3, 2, 1})},
	{"off_t", B_OFF_T_TYPE, B({1, 2, 3, 4, 5, 6, 7, 8}), B({8, 7, 6, 5, 4, 3, 2, 1})},
	// 1.0f and 1.0
	{"float", B_FLOAT_TYPE, B({0x3f, 0x80, 0, 0}), B({0, 0, 0x80, 0x3f})},
	{"double", B_DOUBLE_TYPE, B({0x3f, 0xf0, 0, 0, 0, 0, 0, 0}), B({0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
	// (1, 2) and (0, 0, 19, 19): each float on its own
	{"point", B_POINT_TYPE, B({0x3f, 0x80, 0, 0, 0x40, 0, 0, 0}), B({0, 0, 0x80, 0x3f, 0, 0, 0, 0x40})},
	{"rect", B_RECT_TYPE, B({0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x98, 0, 0, 0x41, 0x98, 0, 0}),
		B({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x98, 0x41, 0, 0, 0x98, 0x41})},
	{"size_t", B_SIZE_T_TYPE, B({0, 0, 1, 2}), B({2, 1, 0, 0})},
	{"ssize_t", B_SSIZE_T_TYPE, B({0xff, 0xff, 0xff, 0xfe}), B({0xfe, 0xff, 0xff, 0xff})},
	{"time", B_TIME_TYPE, B({0x3b, 0x9a, 0xca, 0}), B({0, 0xca, 0x9a, 0x3b})},
	{"colour", B_RGB_COLOR_TYPE, B({1, 2, 3, 4}), B({1, 2, 3, 4})},
	{"pattern", B_PATTERN_TYPE, B({1, 2, 3, 4, 5, 6, 7, 8}), B({1, 2, 3, 4, 5, 6, 7, 8})},
	{"raw", B_RAW_TYPE, B({1, 2, 3, 4}), B({1, 2, 3, 4})},
	{"unknown", 'zzzz', B({1, 2, 3, 4}), B({1, 2, 3, 4})},
	// an int32 field whose item is not an int32 is kept as it came
	{"odd int32", B_INT32_TYPE, B({1, 2, 3}), B({1, 2, 3})},
};

// A message by hand, in either byte order: for values and faults that the
// converter above does not make.
class Builder {
public:
	// Size and checksum are written as zero and filled in by Set. The caller has to give extra to
	// match flags: 4 for flag 2, 16 for flag 4, 20 for both. Neither is checked against the other.
	explicit Builder(uint32 what, uint8 flags = 0x01, size_t extra = 0, bool big = true)
		: fBig(big)
	{
		// The magic goes through the same word writer as the numbers, so it comes out as "FOB1" in
		// big-endian order and as "1BOF" in little-endian.
		Put(Word(fBig, 'FOB1'));
		Put(Word(fBig, 0));
		Put(Word(fBig, 0));
		Put(Word(fBig, what));
		fBytes.push_back(static_cast<char>(flags));
		for (size_t i = 0; i < extra; i++)
			fBytes.push_back(static_cast<char>(0x40 + i));
		// Remembered before any field is added, because the checksum covers the header alone.
		fHeaderEnd = fBytes.size();
	}

	static Bytes Word(bool big, uint32 value)
	{
		Bytes b(4);
		if (big)
			platform::WriteBE32(b.data(), value);
		else
			platform::WriteLE32(b.data(), value);
		return b;
	}

	// Appends a field just as it is described: count and size are not compared with data, which is
	// what lets the fault cases disagree with themselves. With flag 8 the count is dropped,
	// whatever was passed. For items of varying length the caller puts the size words and padding
	// into data, in the builder's byte order.
	Builder& Field(uint8 flags, type_code type, uint32 count, uint32 size, const std::string& name,
		const Bytes& data)
	{
		fBytes.push_back(static_cast<char>(flags));
		Put(Word(fBig, type));
		if (!(flags & 0x08))
			Number(count, flags & 0x02);
		Number(size, flags & 0x02);
		fBytes.push_back(static_cast<char>(name.size()));
		fBytes.insert(fBytes.end(), name.begin(), name.end());
		Put(data);
		return *this;
	}

	// Closes the message and writes its true length, end mark included. It returns a copy, so a
	// temporary Builder can be used up in one expression. Call it once: a second call would append
	// another end mark.
	Bytes Finish(bool endMark = true)
	{
		if (endMark)
			fBytes.push_back(0);
		Set(8, static_cast<uint32>(fBytes.size()));
		return fBytes;
	}
	// Gives the bytes as they stand, for callers that set a false size after Finish; calling
	// Finish again would put the true one back.
	const Bytes& Taken() const { return fBytes; }

	// Changes a header word and the checksum with it.
	void Set(size_t at, uint32 value)
	{
		// The offset must be that of a header word from 8 on, since the four bytes at 4 are
		// overwritten with the new sum. Renewing the sum keeps a message with a false size from
		// being refused merely for its checksum.
		const Bytes word = Word(fBig, value);
		std::copy(word.begin(), word.end(), fBytes.begin() + at);
		const Bytes sum = Word(fBig, platform::detail::WordChecksum(&fBytes[8], fHeaderEnd - 8));
		std::copy(sum.begin(), sum.end(), fBytes.begin() + 4);
	}

private:
	void Put(const Bytes& b) { fBytes.insert(fBytes.end(), b.begin(), b.end()); }
	// In the one-byte form just the low byte of value is kept, so callers stay below 256 there.
	void Number(uint32 value, bool mini)
	{
		if (mini)
			fBytes.push_back(static_cast<char>(value));
		else
			Put(Word(fBig, value));
	}

	bool fBig;
	Bytes fBytes;
	size_t fHeaderEnd = 0;
};

Bytes BigWord(uint32 value)
{
	return Builder::Word(true, value);
}

TEST(MessageByteOrder, FixedSizeValuesAreSwappedByTheirType)
{
	for (const ValueCase& c : kValues) {
		// Flags 0x0f are 1 for a valid field, 2 for one-byte framing, 4 for items of fixed size
		// and 8 for a single item, so the count passed here is not written.
		const Bytes bytes = Builder('vals')
			.Field(0x0f, c.type, 1, static_cast<uint32>(c.big.size()), c.name, c.big)
			.Finish();
		BMessage message;
		ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK) << c.name;
		EXPECT_EQ(message.what, static_cast<uint32>('vals')) << c.name;
		const void* data = nullptr;
		ssize_t size = 0;
		ASSERT_EQ(message.FindData(c.name, c.type, &data, &size), B_OK) << c.name;
		EXPECT_EQ(Bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size),
			c.little) << c.name;
	}
}

TEST(MessageByteOrder, StringsAndVariableItemsKeepTheirBytes)
{
	// Two strings, full-width framing, each item's size word big-endian.
	Bytes items = BigWord(3);
	items.insert(items.end(), {'h', 'i', 0, 0x55});   // padding that held whatever was there
	const Bytes second = BigWord(6);
	items.insert(items.end(), second.begin(), second.end());
	items.insert(items.end(), {'w', 'o', 'r', 'l', 'd', 0});   // the last padding cut short
	const Bytes bytes = Builder(0)
		.Field(0x01, B_STRING_TYPE, 2, static_cast<uint32>(items.size()), "s", items)
		.Finish();
	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_STREQ(message.FindString("s", 0), "hi");
	EXPECT_STREQ(message.FindString("s", 1), "world");
}

// The header flags and the number of bytes they add behind the fixed 17.
struct HeaderCase {
	uint8 flags;
	size_t extra;
};

class BigHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(BigHeaderTest, FieldsFollowTheOptionalHeaderParts)
{
	// The added bytes are filler. If the reader took the header to be longer or shorter than the
	// flags say, it would look for the field in the wrong place and not find "a".
	const Bytes bytes = Builder('flgs', GetParam().flags, GetParam().extra)
		.Field(0x0f, B_INT32_TYPE, 1, 4, "a", BigWord(0x01020304))
		.Finish();
	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(message.what, static_cast<uint32>('flgs'));
	EXPECT_EQ(message.FindInt32("a"), 0x01020304);
	BMemoryIO stream(bytes.data(), bytes.size());
	BMessage fromStream;
	ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
	EXPECT_TRUE(fromStream.HasSameData(message));
}

INSTANTIATE_TEST_SUITE_P(AllCombinations, BigHeaderTest, testing::Values(
	HeaderCase{0x01, 0}, HeaderCase{0x03, 4}, HeaderCase{0x05, 16}, HeaderCase{0x07, 20}));

TEST(MessageByteOrder, NestedMessagesAreReadByTheirOwnHeaders)
{
	const BMessage deep = Nested(4);
	const Bytes little = Flat(deep);
	const Bytes big = BigEndian(little);
	ExpectReadsAs(big, deep);
	BMessage read;
	ASSERT_EQ(read.Unflatten(big.data(), big.size()), B_OK);
	EXPECT_EQ(Flat(read), little);   // every level is little-endian now
	BMessage level = read;
	// Goes down one level at a time by the second inner message, comparing each with a freshly
	// built one, until depth 0, which has no inner field.
	for (int depth = 4; depth > 0; depth--) {
		BMessage inner;
		ASSERT_EQ(level.FindMessage("inner", 1, &inner), B_OK) << depth;
		EXPECT_TRUE(inner.HasSameData(Nested(depth - 1))) << depth;
		level = inner;
	}

	// Orders mix: a big-endian message inside a little-endian one, and the
	// other way round, each read by its own header.
	const BMessage child = Nested(1);
	const Bytes bigChild = BigEndian(Flat(child));
	BMessage parent('prnt');
	// AddData stores the flattened child as plain bytes, so it stays big-endian inside the parent
	// until FindMessage reads it.
	parent.AddData("child", B_MESSAGE_TYPE, bigChild.data(), bigChild.size(), false);
	BMessage found;
	ASSERT_EQ(parent.FindMessage("child", &found), B_OK);
	EXPECT_TRUE(found.HasSameData(child));

	// This is the expected result: the same two fields, with the child's bytes in little-endian
	// order.
	BMessage bigParent('prnt');
	const Bytes littleChild = Flat(child);
	bigParent.AddInt32("x", 5);
	bigParent.AddData("child", B_MESSAGE_TYPE, littleChild.data(), littleChild.size(), false);
	// Convert only the parent's own framing: its child stays little-endian.
	BMessage shell('prnt');
	shell.AddInt32("x", 5);
	// Under the raw type the converter leaves the child's bytes alone; as a message it would be
	// converted along with the parent.
	shell.AddData("child", B_RAW_TYPE, littleChild.data(), littleChild.size(), false);
	Bytes shellBytes = BigEndian(Flat(shell));
	const Bytes rawType = BigWord(B_RAW_TYPE);
	// The type code is searched for in its big-endian form, as the shell is already converted.
	// Changing it needs no new checksum, because the sum covers the header and not the fields.
	const auto rawAt = std::search(shellBytes.begin(), shellBytes.end(), rawType.begin(),
		rawType.end());
	ASSERT_NE(rawAt, shellBytes.end());
	const size_t typeAt = rawAt - shellBytes.begin();
	platform::WriteBE32(&shellBytes[typeAt], B_MESSAGE_TYPE);
	BMessage mixed;
	ASSERT_EQ(mixed.Unflatten(shellBytes.data(), shellBytes.size()), B_OK);
	EXPECT_TRUE(mixed.HasSameData(bigParent));
	ASSERT_EQ(mixed.FindMessage("child", &found), B_OK);
	EXPECT_TRUE(found.HasSameData(child));
}

TEST(MessageByteOrder, NestingDeeperThanAnyStackIsRead)
{
	// Converted level by level without recursion: a few thousand levels,
	// each one field, do not exhaust the stack.
	Bytes little = Flat(BMessage('leaf'));
	constexpr int kLevels = 3000;
	for (int i = 0; i < kLevels; i++) {
		// Each pass wraps the bytes made so far in one more message, with the empty 'leaf'
		// innermost.
		BMessage level('levl');
		level.AddData("m", B_MESSAGE_TYPE, little.data(), little.size(), false);
		little = Flat(level);
	}
	// The converter of this test does recurse, two calls for each level, so kLevels is also
	// bounded by the stack that SwapMessage needs.
	const Bytes big = BigEndian(little);
	BMessage read;
	ASSERT_EQ(read.Unflatten(big.data(), big.size()), B_OK);
	EXPECT_EQ(Flat(read), little);
}

TEST(MessageByteOrder, EveryTruncationIsRefused)
{
	const Bytes big = BigEndian(Flat(EveryType()));
	// Tries each length from zero to one byte short of the whole. The message starts with a field
	// of its own to show that a refused read empties it and does not leave the old content behind.
	for (size_t length = 0; length < big.size(); length++) {
		BMessage message('kept');
		message.AddInt32("old", 1);
		ASSERT_LT(message.Unflatten(big.data(), length), 0) << length;
		EXPECT_TRUE(message.IsEmpty()) << length;
		BMemoryIO stream(big.data(), length);
		BMessage fromStream;
		ASSERT_LT(fromStream.Unflatten(&stream), 0) << length;
	}
}

// The same faults in both byte orders: each is refused in both.
struct FaultCase {
	const char* what;
	Bytes bytes;
};

// Builds each case as a message with one fault, in the byte order asked for. The size and checksum
// are right unless they are the fault, so that a case is not refused for another reason.
std::vector<FaultCase> Faults(bool big)
{
	std::vector<FaultCase> cases;
	auto add = [&](const char* what, Bytes bytes) { cases.push_back({what, std::move(bytes)}); };
	// Starts a fresh message for each case, so that no case inherits fields from the one before.
	auto message = [&]() { return Builder(0, 0x01, 0, big); };
	auto word = [&](uint32 value) { return Builder::Word(big, value); };
	const Bytes four = word(4);
	add("data size zero", message().Field(0x0f, B_INT32_TYPE, 1, 0, "a", {}).Finish());
	add("count zero", message().Field(0x07, B_INT32_TYPE, 0, 4, "a", four).Finish());
	// Three items cannot share four bytes equally.
	add("size not a multiple of count",
		message().Field(0x07, B_INT32_TYPE, 3, 4, "a", four).Finish());
	// Flags 0x0d leave out the one-byte framing, as these sizes need the full word. 0x7FFFFFF0 is
	// still positive in a signed 32-bit number but far beyond the input; 0xFFFFFFFC in the next
	// case is -4.
	add("data size past the end",
		message().Field(0x0d, B_RAW_TYPE, 1, 0x7FFFFFF0, "a", four).Finish());
	add("negative data size",
		message().Field(0x0d, B_RAW_TYPE, 1, 0xFFFFFFFC, "a", four).Finish());
	add("huge count", message().Field(0x05, B_RAW_TYPE, 0x7FFFFFFF, 4, "a", four).Finish());
	add("huge variable count",
		message().Field(0x01, B_STRING_TYPE, 0x40000000, 8, "s", word(1)).Finish());
	// The item claims 0xF0, or 240, bytes in a field of 8.
	Bytes item = word(0xF0);
	item.insert(item.end(), {'x', 0, 0, 0});
	add("item size past the field", message().Field(0x0b, B_STRING_TYPE, 1, 8, "s", item).Finish());
	Bytes negative = word(0xFFFFFFFF);
	negative.insert(negative.end(), {0, 0, 0, 0});
	add("negative item size",
		message().Field(0x0b, B_STRING_TYPE, 1, 8, "s", negative).Finish());
	// Two items of 8 bytes each, in a field whose flag 8 says there is one: the second 8 bytes
	// belong to no item.
	Bytes twoItems = word(1);
	twoItems.insert(twoItems.end(), {'x', 0, 0, 0});
	const Bytes second = word(1);
	twoItems.insert(twoItems.end(), second.begin(), second.end());
	twoItems.insert(twoItems.end(), {0, 0, 0, 0});
	add("bytes left after the items",
		message().Field(0x0b, B_STRING_TYPE, 1, 16, "s", twoItems).Finish());
	add("two fields with one name", message()
		.Field(0x0f, B_INT32_TYPE, 1, 4, "a", four).Field(0x0f, B_INT32_TYPE, 1, 4, "a", four)
		.Finish());
	// 0x0e is 0x0f without the valid bit; 0x1f in the next case adds a bit, 0x10, that none of the
	// other cases use.
	add("field not marked valid", message().Field(0x0e, B_INT32_TYPE, 1, 4, "a", four).Finish());
	add("unknown field flag", message().Field(0x1f, B_INT32_TYPE, 1, 4, "a", four).Finish());
	add("no end mark", message().Field(0x0f, B_INT32_TYPE, 1, 4, "a", four).Finish(false));
	Bytes badChecksum = message().Finish();
	// The checksum lies in bytes 4 to 7. Its lowest byte is the last of them in big-endian order
	// and the first in little-endian, so both orders get the same one-bit error.
	badChecksum[big ? 7 : 4] ^= 1;
	add("wrong checksum", badChecksum);
	// Finish is called for its end mark, then Set replaces the size it wrote, with a matching
	// checksum, so that the size is the fault to be found.
	Builder longSize = message();
	longSize.Finish();
	longSize.Set(8, 0x7FFFFFFF);
	add("declared size past the input", longSize.Taken());
	Builder shortSize = message();
	shortSize.Field(0x0f, B_INT32_TYPE, 1, 4, "a", four).Finish();
	// 17 bytes are a header without an end mark, one less than an empty message needs.
	shortSize.Set(8, 17);
	add("declared size below the smallest message", shortSize.Taken());
	Builder hugeSize = message();
	hugeSize.Finish();
	hugeSize.Set(8, 0xFFFFFFF0);
	add("negative declared size", hugeSize.Taken());
	// Four bytes: enough to tell the byte order, but no header behind them.
	add("magic only", word('FOB1'));
	return cases;
}

TEST(MessageByteOrder, FaultsAreRefusedInBothOrders)
{
	for (bool big : {false, true}) {
		for (const FaultCase& c : Faults(big)) {
			BMessage message('kept');
			message.AddInt32("old", 1);
			EXPECT_LT(message.Unflatten(c.bytes.data(), c.bytes.size()), 0) << c.what << big;
			EXPECT_TRUE(message.IsEmpty()) << c.what << big;
			BMemoryIO stream(c.bytes.data(), c.bytes.size());
			BMessage fromStream;
			EXPECT_LT(fromStream.Unflatten(&stream), 0) << c.what << big;
			EXPECT_TRUE(fromStream.IsEmpty()) << c.what << big;
		}
	}
}

// Whatever a damaged message gives, it never crashes, and what it accepts
// survives another round trip unchanged.
TEST(MessageByteOrder, EveryFlippedByteIsHandled)
{
	// The checksum covers the header alone, so a changed byte in a value or a name can still give
	// a readable message. The test therefore takes either outcome, but a refused message must be
	// empty.
	const Bytes big = BigEndian(Flat(EveryType()));
	for (size_t i = 0; i < big.size(); i++) {
		// Flips the lowest bit, the highest bit and then all bits of the byte.
		for (uint8 mask : {0x01, 0x80, 0xFF}) {
			Bytes bytes = big;
			bytes[i] ^= mask;
			BMessage message;
			if (message.Unflatten(bytes.data(), bytes.size()) != B_OK) {
				ASSERT_TRUE(message.IsEmpty()) << i;
				continue;
			}
			const Bytes again = Flat(message);
			BMessage back;
			ASSERT_EQ(back.Unflatten(again.data(), again.size()), B_OK) << i;
			ASSERT_TRUE(back.HasSameData(message)) << i;
		}
	}
}

// ---- real files -------------------------------------------------------------

TEST(MessageByteOrder, PowerPCFileTypesMessage)
{
	const legacy::Bytes file = legacy::LoadFixture("filetypes-ppc.rsrc");
	ASSERT_FALSE(file.empty());
	Bytes data;
	size_t offset = 0;
	ASSERT_TRUE(legacy::ResourceAt(file, 2, &data, &offset));
	// The exact offset and length pin the resource in the fixture; the padding positions further
	// down hold just for these 143 bytes.
	EXPECT_EQ(offset, 3284u);
	ASSERT_EQ(data.size(), 143u);
	ASSERT_EQ(memcmp(data.data(), "FOB1", 4), 0);

	// The message starts with a what other than zero, so that the zero checked below must have
	// come from the data.
	BMessage message('xxxx');
	ASSERT_EQ(message.Unflatten(data.data(), data.size()), B_OK);
	EXPECT_EQ(message.what, 0u);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(message.GetInfo("types", &type, &count), B_OK);
	EXPECT_EQ(type, static_cast<type_code>(B_STRING_TYPE));
	const char* const kTypes[] = {"text/xml", "text/xhtml", "text/x-email", "text/x-news",
		"message/news", "text/*"};
	ASSERT_EQ(count, 6);
	for (int32 i = 0; i < count; i++)
		EXPECT_STREQ(message.FindString("types", i), kTypes[i]) << i;
	ExpectReadsAs(data, message);

	// Written here it is the same message, little-endian, and as long; the
	// big-endian form of what is written here matches the file but for the
	// string padding, which held whatever was in memory there.
	const Bytes little = Flat(message);
	// Equal lengths are required before going on, since the loop below uses one index for both.
	ASSERT_EQ(little.size(), data.size());
	const Bytes big = BigEndian(little);
	// Each string item's padding: after "text/xml", "text/xhtml", "text/x-email",
	// "message/news" and "text/*" ("text/x-news" fills its eight bytes).
	const std::pair<size_t, size_t> kPadding[] = {{43, 46}, {61, 62}, {79, 86}, {119, 126},
		{137, 142}};
	// The ranges leave out their second number. The strings begin at byte 30: 17 of header, then
	// flags, type, count, size, name length and "types" take 1 + 4 + 1 + 1 + 1 + 5. The first item
	// has its size word at 30 and "text/xml" with its zero at 34 to 42; padding to 16 bytes leaves
	// 43 to 45, hence {43, 46}.
	auto isPadding = [&](size_t i) {
		return std::any_of(std::begin(kPadding), std::end(kPadding),
			[i](const auto& range) { return i >= range.first && i < range.second; });
	};
	for (size_t i = 0; i < big.size(); i++) {
		if (isPadding(i))
			EXPECT_EQ(big[i], 0) << "byte " << i;
		else
			EXPECT_EQ(big[i], data[i]) << "byte " << i;
	}
}

// The message's own magic decides how it is read, not the machine its file comes from: this
// resource holds a little-endian message.
TEST(MessageByteOrder, PowerPCFileWithALittleEndianBitmapArchive)
{
	const legacy::Bytes file = legacy::LoadFixture("bepdf-test-ppc.rsrc");
	ASSERT_FALSE(file.empty());
	Bytes data;
	size_t offset = 0;
	ASSERT_TRUE(legacy::ResourceAt(file, 2, &data, &offset));
	EXPECT_EQ(offset, 2688u);
	ASSERT_EQ(data.size(), 947u);
	ASSERT_EQ(memcmp(data.data(), "1BOF", 4), 0);

	BMessage message;
	ASSERT_EQ(message.Unflatten(data.data(), data.size()), B_OK);
	EXPECT_STREQ(message.FindString("class"), "BBitmap");
	BRect frame;
	ASSERT_EQ(message.FindRect("_frame", &frame), B_OK);
	EXPECT_EQ(frame, BRect(0, 0, 19, 19));
	EXPECT_EQ(message.FindInt32("_cspace"), 0x2010);   // B_RGBA15
	EXPECT_EQ(message.FindInt32("_bmflags"), 1);
	EXPECT_EQ(message.FindInt32("_rowbytes"), 40);
	const void* pixels = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(message.FindData("_data", B_RAW_TYPE, &pixels, &size), B_OK);
	// The frame includes both its edges, so 0 to 19 is 20 rows, and 20 rows of 40 bytes are 800.
	EXPECT_EQ(size, 800);
	ExpectReadsAs(data, message);
}

}  // namespace
