/*
 * Exercises BMessage as a container of named, typed fields. The tests fill a message through its
 * Add calls, read it back with Find, Has, GetInfo or CountNames, and change it by replacing,
 * removing, copying or assigning. Each test builds its own messages, so no variables pass between
 * them. Two helpers, one making a byte pattern from a seed and one comparing a stored block with
 * it, serve the tests with blocks of 8 MiB and more, where flattening and threads come in too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <app/Message.h>
#include <app/Messenger.h>
#include <storage/Entry.h>

namespace {

TEST(MessageFields, EveryTypeReadsBackWhatWasAdded)
{
	BMessage message('TEST');
	const rgb_color colour = make_color(1, 2, 3, 4);
	const entry_ref ref("/home/user/pictures", "cat.png");
	int anchor = 0;
	BMessage nested('NEST');
	nested.AddString("inner", "value");

	// These values are exact in binary, for example 1.5 and 40.25, so the reads below can compare
	// with plain equality.
	ASSERT_EQ(message.AddRect("rect", BRect(1.5f, 2, 30, 40.25f)), B_OK);
	ASSERT_EQ(message.AddPoint("point", BPoint(-3, 7.5f)), B_OK);
	ASSERT_EQ(message.AddString("string", "hello"), B_OK);
	ASSERT_EQ(message.AddString("stdstring", std::string("world")), B_OK);
	ASSERT_EQ(message.AddInt8("int8", -8), B_OK);
	ASSERT_EQ(message.AddInt16("int16", -1616), B_OK);
	ASSERT_EQ(message.AddInt32("int32", -32323232), B_OK);
	ASSERT_EQ(message.AddInt64("int64", -6464646464646464LL), B_OK);
	ASSERT_EQ(message.AddBool("bool", true), B_OK);
	ASSERT_EQ(message.AddFloat("float", 3.25f), B_OK);
	ASSERT_EQ(message.AddDouble("double", 2.5e300), B_OK);
	ASSERT_EQ(message.AddColor("colour", colour), B_OK);
	ASSERT_EQ(message.AddPointer("pointer", &anchor), B_OK);
	// A messenger is stored as its bytes; a pattern shows they all come back.
	alignas(BMessenger) unsigned char messengerBytes[sizeof(BMessenger)];
	// Neighbouring bytes differ, 0xA0, 0xA1 and so on, so a lost, shifted or swapped byte shows up
	// in the memcmp further down.
	for (size_t i = 0; i < sizeof messengerBytes; i++)
		messengerBytes[i] = static_cast<unsigned char>(0xA0 + i);
	ASSERT_EQ(message.AddMessenger("messenger",
		*reinterpret_cast<const BMessenger*>(messengerBytes)), B_OK);
	ASSERT_EQ(message.AddRef("ref", &ref), B_OK);
	ASSERT_EQ(message.AddMessage("message", &nested), B_OK);

	BRect rect;
	EXPECT_EQ(message.FindRect("rect", &rect), B_OK);
	EXPECT_EQ(rect, BRect(1.5f, 2, 30, 40.25f));
	BPoint point;
	EXPECT_EQ(message.FindPoint("point", &point), B_OK);
	EXPECT_EQ(point, BPoint(-3, 7.5f));
	const char* text = nullptr;
	EXPECT_EQ(message.FindString("string", &text), B_OK);
	EXPECT_STREQ(text, "hello");
	std::string stdText;
	EXPECT_EQ(message.FindString("stdstring", &stdText), B_OK);
	EXPECT_EQ(stdText, "world");
	int8 i8 = 0;
	EXPECT_EQ(message.FindInt8("int8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	int16 i16 = 0;
	EXPECT_EQ(message.FindInt16("int16", &i16), B_OK);
	EXPECT_EQ(i16, -1616);
	int32 i32 = 0;
	EXPECT_EQ(message.FindInt32("int32", &i32), B_OK);
	EXPECT_EQ(i32, -32323232);
	int64 i64 = 0;
	EXPECT_EQ(message.FindInt64("int64", &i64), B_OK);
	EXPECT_EQ(i64, -6464646464646464LL);
	bool flag = false;
	EXPECT_EQ(message.FindBool("bool", &flag), B_OK);
	EXPECT_TRUE(flag);
	float f = 0;
	EXPECT_EQ(message.FindFloat("float", &f), B_OK);
	EXPECT_EQ(f, 3.25f);
	double d = 0;
	EXPECT_EQ(message.FindDouble("double", &d), B_OK);
	EXPECT_EQ(d, 2.5e300);
	rgb_color c{};
	EXPECT_EQ(message.FindColor("colour", &c), B_OK);
	EXPECT_EQ(c, colour);
	void* pointer = nullptr;
	EXPECT_EQ(message.FindPointer("pointer", &pointer), B_OK);
	EXPECT_EQ(pointer, &anchor);
	alignas(BMessenger) unsigned char foundBytes[sizeof(BMessenger)] = {};
	EXPECT_EQ(message.FindMessenger("messenger", reinterpret_cast<BMessenger*>(foundBytes)), B_OK);
	EXPECT_EQ(memcmp(foundBytes, messengerBytes, sizeof foundBytes), 0);
	entry_ref foundRef;
	EXPECT_EQ(message.FindRef("ref", &foundRef), B_OK);
	EXPECT_EQ(foundRef, ref);
	// Starts without 'NEST' or the inner field. HasSameData compares the what code as well as the
	// fields, so FindMessage must restore both.
	BMessage foundNested;
	EXPECT_EQ(message.FindMessage("message", &foundNested), B_OK);
	EXPECT_TRUE(foundNested.HasSameData(nested));

	// Each typed field has the platform's type code and fixedness.
	struct Expectation {
		const char* name;
		type_code type;
		// True when the items of a field share one size; strings, refs and nested messages vary in
		// length.
		bool fixed;
	};
	const Expectation expectations[] = {
		{"rect", B_RECT_TYPE, true}, {"point", B_POINT_TYPE, true},
		{"string", B_STRING_TYPE, false}, {"int8", B_INT8_TYPE, true},
		{"int16", B_INT16_TYPE, true}, {"int32", B_INT32_TYPE, true},
		{"int64", B_INT64_TYPE, true}, {"bool", B_BOOL_TYPE, true},
		{"float", B_FLOAT_TYPE, true}, {"double", B_DOUBLE_TYPE, true},
		{"colour", B_RGB_COLOR_TYPE, true}, {"pointer", B_POINTER_TYPE, true},
		{"messenger", B_MESSENGER_TYPE, true}, {"ref", B_REF_TYPE, false},
		{"message", B_MESSAGE_TYPE, false},
	};
	for (const Expectation& e : expectations) {
		type_code type = 0;
		// Starts as the opposite of the expected answer, so a GetInfo that succeeds without
		// writing it fails the check below.
		bool fixed = !e.fixed;
		EXPECT_EQ(message.GetInfo(e.name, &type, &fixed), B_OK) << e.name;
		EXPECT_EQ(type, e.type) << e.name;
		EXPECT_EQ(fixed, e.fixed) << e.name;
	}
}

// Reads items as raw bytes through FindData to pin their stored layout. A changed layout would
// fail here even if the typed finds still agreed with the typed adds.
TEST(MessageFields, FixedItemsHaveThePlatformsBytes)
{
	BMessage message;
	message.AddRect("r", BRect(1, 2, 3, 4));
	message.AddColor("c", make_color(10, 20, 30, 40));
	message.AddInt32("i", 0x01020304);
	message.AddBool("b", true);
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(message.FindData("r", B_RECT_TYPE, &data, &size), B_OK);
	const float edges[4] = {1, 2, 3, 4};
	ASSERT_EQ(size, 16);
	EXPECT_EQ(memcmp(data, edges, 16), 0);
	ASSERT_EQ(message.FindData("c", B_RGB_COLOR_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, 4);
	EXPECT_EQ(memcmp(data, "\x0a\x14\x1e\x28", 4), 0);
	ASSERT_EQ(message.FindData("i", B_INT32_TYPE, &data, &size), B_OK);
	// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
	EXPECT_EQ(memcmp(data, "\x04\x03\x02\x01", 4), 0);
	ASSERT_EQ(message.FindData("b", B_BOOL_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, 1);
	EXPECT_EQ(*static_cast<const uint8*>(data), 1);
}

// Separates the error codes: an unknown name, a known name with another type, and an index outside
// the field each have their own. The end of the test checks that the refused calls changed
// nothing.
TEST(MessageFields, ErrorsSayWhatWentWrong)
{
	BMessage message;
	message.AddInt32("n", 5);
	message.AddString("s", "x");
	int32 value = 0;
	const char* text = nullptr;

	EXPECT_EQ(message.FindInt32("absent", &value), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindString("n", &text), B_BAD_TYPE);
	EXPECT_EQ(message.FindInt32("s", &value), B_BAD_TYPE);
	EXPECT_EQ(message.FindInt32("n", 1, &value), B_BAD_INDEX);
	EXPECT_EQ(message.FindInt32("n", -1, &value), B_BAD_INDEX);
	// The field n was created by AddInt32 and takes that type alone, not even a narrower integer.
	EXPECT_EQ(message.AddString("n", "text"), B_BAD_TYPE);
	EXPECT_EQ(message.AddInt16("n", 1), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceInt32("absent", 1), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.ReplaceInt32("s", 1), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceInt32("n", 1, 1), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveData("n", 3), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveData("absent"), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.RemoveName("absent"), B_NAME_NOT_FOUND);
	// A null text is refused, while an empty string is a valid item, as ReplaceChangesOneItemOnly
	// shows.
	EXPECT_EQ(message.AddString("t", static_cast<const char*>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
	// B_ANY_TYPE is a wildcard for lookups, as in HasData and CountNames, and cannot be the type
	// of a stored field.
	EXPECT_EQ(message.AddData("d", B_ANY_TYPE, "x", 1), B_BAD_TYPE);
	EXPECT_EQ(message.AddData("d", B_RAW_TYPE, nullptr, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("d", B_RAW_TYPE, "x", -1), B_BAD_VALUE);
	// The limit for a name is 255 bytes: 256 is refused here and 255 is accepted next.
	EXPECT_EQ(message.AddData(std::string(256, 'n').c_str(), B_RAW_TYPE, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddData(std::string(255, 'n').c_str(), B_RAW_TYPE, "x", 1), B_OK);
	// A fixed-size field keeps one item size.
	EXPECT_EQ(message.AddData("f", B_RAW_TYPE, "ab", 2), B_OK);
	// AddData without its last argument makes a fixed-size field, here with items of two bytes, so
	// three bytes are refused by both Add and Replace.
	EXPECT_EQ(message.AddData("f", B_RAW_TYPE, "abc", 3), B_BAD_VALUE);
	EXPECT_EQ(message.ReplaceData("f", B_RAW_TYPE, "abc", 3), B_BAD_VALUE);

	// The failed calls left the message as it was.
	EXPECT_EQ(message.FindInt32("n"), 5);
	EXPECT_STREQ(message.FindString("s"), "x");
	type_code type = 0;
	int32 count = -1;
	EXPECT_EQ(message.GetInfo("f", &type, &count), B_OK);
	EXPECT_EQ(count, 1);
}

// These Find forms return the value itself instead of a status. A 0 can mean a stored zero, a
// missing name or a wrong type, so a caller who must tell them apart needs the form with an output
// parameter.
TEST(MessageFields, ValueFormsGiveZeroOrNullWhenAbsent)
{
	BMessage message;
	message.AddInt32("n", 42);
	message.AddString("s", "one");
	message.AddString("s", "two");
	EXPECT_EQ(message.FindInt32("n"), 42);
	EXPECT_EQ(message.FindInt32("absent"), 0);
	EXPECT_EQ(message.FindInt32("s"), 0);
	EXPECT_STREQ(message.FindString("s"), "one");
	EXPECT_STREQ(message.FindString("s", 1), "two");
	EXPECT_EQ(message.FindString("s", 2), nullptr);
	EXPECT_EQ(message.FindString("n"), nullptr);
	EXPECT_EQ(message.FindString("absent"), nullptr);
}

TEST(MessageFields, ManyItemsKeepTheirOrderAndIndex)
{
	BMessage message;
	constexpr int32 kCount = 5000;
	for (int32 i = 0; i < kCount; i++) {
		ASSERT_EQ(message.AddInt32("n", i * 3), B_OK);
		// Lengths run from 0 to 16, so empty strings are among the items; item 97, for example, is
		// twelve letters t.
		ASSERT_EQ(message.AddString("s", std::string(i % 17, 'a' + i % 26)), B_OK);
	}
	type_code type = 0;
	int32 count = 0;
	ASSERT_EQ(message.GetInfo("s", &type, &count), B_OK);
	EXPECT_EQ(count, kCount);
	for (int32 i = 0; i < kCount; i += 97) {
		int32 value = 0;
		ASSERT_EQ(message.FindInt32("n", i, &value), B_OK);
		EXPECT_EQ(value, i * 3);
		std::string text;
		ASSERT_EQ(message.FindString("s", i, &text), B_OK);
		EXPECT_EQ(text, std::string(i % 17, 'a' + i % 26));
	}
}

// Replaces items with longer, shorter and equally sized ones and checks the neighbours, which
// would be misread if the positions of later items were not kept up to date.
TEST(MessageFields, ReplaceChangesOneItemOnly)
{
	BMessage message;
	for (const char* s : {"alpha", "beta", "gamma"})
		message.AddString("s", s);
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);

	// Item 1 grows from 4 to 18 characters, then item 0 shrinks to none but stays an item, so
	// gamma must still be found at index 2.
	EXPECT_EQ(message.ReplaceString("s", 1, "a much longer beta"), B_OK);
	EXPECT_EQ(message.ReplaceString("s", 0, ""), B_OK);
	EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
	EXPECT_STREQ(message.FindString("s", 0), "");
	EXPECT_STREQ(message.FindString("s", 1), "a much longer beta");
	EXPECT_STREQ(message.FindString("s", 2), "gamma");
	int32 value = 0;
	message.FindInt32("n", 1, &value);
	EXPECT_EQ(value, 20);
	EXPECT_EQ(message.FindInt32("n"), 1);

	BMessage nested('in  ');
	message.AddMessage("m", &nested);
	BMessage other('othr');
	other.AddInt64("big", 1);
	EXPECT_EQ(message.ReplaceMessage("m", &other), B_OK);
	BMessage found;
	EXPECT_EQ(message.FindMessage("m", &found), B_OK);
	EXPECT_TRUE(found.HasSameData(other));

	entry_ref ref("/", "root-file");
	message.AddRef("r", &ref);
	entry_ref ref2("/tmp", "");
	EXPECT_EQ(message.ReplaceRef("r", &ref2), B_OK);
	entry_ref back;
	EXPECT_EQ(message.FindRef("r", &back), B_OK);
	EXPECT_EQ(back, ref2);
}

TEST(MessageFields, RemovingItemsAndFields)
{
	BMessage message('keep');
	for (int32 i = 0; i < 4; i++)
		message.AddString("s", std::to_string(i));
	message.AddInt32("n", 7);

	// The items are "0" to "3". Taking out index 1 moves the later ones down, so indexes 0, 1 and
	// 2 now give "0", "2" and "3".
	EXPECT_EQ(message.RemoveData("s", 1), B_OK);
	EXPECT_STREQ(message.FindString("s", 0), "0");
	EXPECT_STREQ(message.FindString("s", 1), "2");
	EXPECT_STREQ(message.FindString("s", 2), "3");
	EXPECT_FALSE(message.HasString("s", 3));

	// Removing the last item removes the field.
	EXPECT_EQ(message.RemoveData("n"), B_OK);
	EXPECT_FALSE(message.HasInt32("n"));
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
	// The name is free again once its field has gone, so it can take another type.
	EXPECT_EQ(message.AddString("n", "now a string"), B_OK);

	EXPECT_EQ(message.RemoveName("s"), B_OK);
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
	EXPECT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	// MakeEmpty drops the fields but keeps the what code.
	EXPECT_EQ(message.what, 'keep');
}

// The index form of GetInfo counts fields of the asked type in the order they were added, not
// items. Index 1 is therefore c among the int32 fields, but b under B_ANY_TYPE.
TEST(MessageFields, GetInfoWalksFieldsByType)
{
	BMessage message;
	message.AddInt32("a", 1);
	message.AddString("b", "x");
	message.AddInt32("c", 2);
	message.AddInt32("c", 3);

	char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "c");
	EXPECT_EQ(type, static_cast<type_code>(B_INT32_TYPE));
	EXPECT_EQ(count, 2);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "b");
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, -1, &name, &type), B_BAD_INDEX);
	// With no rect field at all, the answer is a wrong type and not a wrong index.
	EXPECT_EQ(message.GetInfo(B_RECT_TYPE, 0, &name, &type), B_BAD_TYPE);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
	EXPECT_EQ(message.CountNames(B_RECT_TYPE), 0);
	// Earlier calls left count above zero, so the 0 below shows that a failed lookup by name
	// resets it.
	EXPECT_EQ(message.GetInfo("absent", &type, &count), B_NAME_NOT_FOUND);
	EXPECT_EQ(count, 0);
}

TEST(MessageFields, HasFindsOnlyMatchingTypeAndIndex)
{
	BMessage message;
	message.AddPoint("p", BPoint(1, 1));
	EXPECT_TRUE(message.HasPoint("p"));
	EXPECT_FALSE(message.HasPoint("p", 1));
	EXPECT_FALSE(message.HasRect("p"));
	EXPECT_TRUE(message.HasData("p", B_ANY_TYPE));
	EXPECT_FALSE(message.HasData("q", B_ANY_TYPE));
}

TEST(MessageFields, CopiesAreIndependent)
{
	BMessage original('orig');
	original.AddString("s", "text");
	original.AddData("raw", B_RAW_TYPE, "\0\1\2", 3);
	BMessage copy(original);
	EXPECT_TRUE(copy.HasSameData(original));
	copy.ReplaceString("s", "changed");
	EXPECT_STREQ(original.FindString("s"), "text");
	EXPECT_FALSE(copy.HasSameData(original));

	BMessage assigned;
	assigned.AddInt32("gone", 1);
	assigned = original;
	EXPECT_TRUE(assigned.HasSameData(original));
	EXPECT_FALSE(assigned.HasInt32("gone"));
	// An assignment that cleared its target before copying would lose the fields here.
	assigned = assigned;
	EXPECT_TRUE(assigned.HasSameData(original));
}

// Starts from two equal messages built in different orders, then varies one property at a time:
// what code, value, item count and type.
TEST(MessageFields, HasSameDataComparesEverything)
{
	BMessage a('what');
	a.AddInt32("x", 1);
	a.AddString("y", "y");
	BMessage b('what');
	b.AddString("y", "y");
	b.AddInt32("x", 1);
	EXPECT_TRUE(a.HasSameData(b));   // field order does not matter

	BMessage otherWhat(a);
	otherWhat.what = 'else';
	EXPECT_FALSE(a.HasSameData(otherWhat));
	BMessage otherValue(a);
	otherValue.ReplaceInt32("x", 2);
	EXPECT_FALSE(a.HasSameData(otherValue));
	BMessage moreItems(a);
	moreItems.AddInt32("x", 1);
	EXPECT_FALSE(a.HasSameData(moreItems));
	BMessage otherType('what');
	// These four bytes are the int32 value 1 in little-endian order, the same as in a, so the type
	// code is the one difference.
	otherType.AddData("x", B_UINT32_TYPE, "\1\0\0\0", 4);
	otherType.AddString("y", "y");
	EXPECT_FALSE(a.HasSameData(otherType));
}

// AddData accepts bytes under B_STRING_TYPE without asking for a terminator, so FindString has to
// look for it. The value form has no status to return and reports the same problem as null.
TEST(MessageFields, StringWithoutNulIsNotReadPastItsEnd)
{
	BMessage message;
	message.AddData("s", B_STRING_TYPE, "abc", 3, false);
	const char* text = "unchanged";
	EXPECT_EQ(message.FindString("s", &text), B_BAD_DATA);
	EXPECT_EQ(message.FindString("s"), nullptr);
	std::string stdText;
	EXPECT_EQ(message.FindString("s", &stdText), B_BAD_DATA);
}

// AddData takes the bytes as given, so malformed items can be stored, such as one byte for an
// int32 or 8 of the 16 bytes of a rect. The typed finds must check them before decoding.
TEST(MessageFields, WrongSizedItemsAreRefusedByTypedFinds)
{
	BMessage message;
	message.AddData("n", B_INT32_TYPE, "\1", 1);
	message.AddData("r", B_RECT_TYPE, "12345678", 8);
	message.AddData("ref", B_REF_TYPE, "no-nul", 6, false);
	message.AddData("m", B_MESSAGE_TYPE, "not a message", 13, false);
	int32 value = 0;
	BRect rect;
	entry_ref ref;
	BMessage nested;
	EXPECT_EQ(message.FindInt32("n", &value), B_BAD_DATA);
	EXPECT_EQ(message.FindRect("r", &rect), B_BAD_DATA);
	EXPECT_EQ(message.FindRef("ref", &ref), B_BAD_DATA);
	EXPECT_NE(message.FindMessage("m", &nested), B_OK);
}

// The std::string forms carry a length, so all three characters come back. The C string form finds
// the same item, but its reader stops at the first NUL and sees just the a.
TEST(MessageFields, StringsKeepEmbeddedNulsInStdForm)
{
	BMessage message;
	const std::string text("a\0b", 3);
	message.AddString("s", text);
	std::string back;
	EXPECT_EQ(message.FindString("s", &back), B_OK);
	EXPECT_EQ(back, text);
	EXPECT_STREQ(message.FindString("s"), "a");
}

// Looks for fragments of the output and not for exact text, so the layout can change without
// breaking the test. The nested message must be printed with its contents, and raw data as hex
// bytes.
TEST(MessageFields, PrintToStreamShowsFields)
{
	BMessage nested('nest');
	nested.AddInt32("deep", 99);
	BMessage message('ARCV');
	message.AddString("class", "BBitmap");
	message.AddRect("_frame", BRect(0, 0, 17, 15));
	message.AddMessage("child", &nested);
	message.AddData("raw", B_RAW_TYPE, "\x01\x02", 2);
	testing::internal::CaptureStdout();
	message.PrintToStream();
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("ARCV"), std::string::npos);
	EXPECT_NE(out.find("\"BBitmap\""), std::string::npos);
	EXPECT_NE(out.find("_frame"), std::string::npos);
	EXPECT_NE(out.find("deep"), std::string::npos);
	EXPECT_NE(out.find("99"), std::string::npos);
	EXPECT_NE(out.find("01 02"), std::string::npos);
}

}  // namespace

namespace {

// Makes a test block of the given size. The step of 7 repeats after 256 bytes, and i >> 16 adds
// one more for each 64 KiB, so data displaced by that distance does not match either. With seed 1
// the bytes start 1, 8, 15, and byte 65536 is 2.
std::string LargePattern(size_t size, char seed)
{
	std::string bytes(size, '\0');
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<char>(seed + i * 7 + (i >> 16));
	return bytes;
}

// True when the field big holds exactly the expected bytes. The status is tested first, as data
// and size mean nothing after a failed find, and the sizes are compared before memcmp so that it
// stays inside both blocks.
bool HoldsPattern(const BMessage& message, const std::string& expected)
{
	const void* data = nullptr;
	ssize_t size = 0;
	return message.FindData("big", B_RAW_TYPE, &data, &size) == B_OK
		&& size == static_cast<ssize_t>(expected.size())
		&& memcmp(data, expected.data(), size) == 0;
}

// Large blocks are handed on from one message to the next; none may see
// another's bytes or lose its own.
TEST(MessageFields, LargeFieldsSurviveReuseOfFreedBlocks)
{
	const std::string first = LargePattern(9 << 20, 1);
	const std::string second = LargePattern(10 << 20, 2);
	std::vector<char> flat;
	{
		// The scope ends the lives of message and copy before the next messages are built, so
		// their blocks can be reused; flat keeps the flattened bytes beyond it.
		BMessage message;
		ASSERT_EQ(message.AddData("big", B_RAW_TYPE, first.data(), first.size()), B_OK);
		BMessage copy(message);
		EXPECT_TRUE(HoldsPattern(copy, first));
		flat.resize(copy.FlattenedSize());
		ASSERT_EQ(copy.Flatten(flat.data(), flat.size()), B_OK);
	}
	BMessage other;
	ASSERT_EQ(other.AddData("big", B_RAW_TYPE, second.data(), second.size()), B_OK);
	// The message other is still alive here, so back needs storage of its own; checking both
	// afterwards shows whether one wrote over the other.
	BMessage back;
	ASSERT_EQ(back.Unflatten(flat.data(), flat.size()), B_OK);
	EXPECT_TRUE(HoldsPattern(back, first));
	EXPECT_TRUE(HoldsPattern(other, second));
}

TEST(MessageFields, LargeFieldsFromSeveralThreads)
{
	std::vector<std::thread> threads;
	// The threads count mismatches and the main thread makes the assertion. The counter is atomic
	// because several threads may add to it at once.
	std::atomic<int> failures{0};
	for (int t = 0; t < 3; t++) {
		// The loop goes on changing t, so it is captured by value; failures can be a reference
		// because the joins below come before it is destroyed.
		threads.emplace_back([t, &failures] {
			const std::string bytes = LargePattern((8 << 20) + t * 4096, static_cast<char>(t));
			for (int round = 0; round < 3; round++) {
				// Both messages die at the end of the round, so the threads release and take large
				// blocks while the others do the same.
				BMessage message;
				message.AddData("big", B_RAW_TYPE, bytes.data(), bytes.size());
				BMessage copy(message);
				if (!HoldsPattern(copy, bytes))
					failures++;
			}
		});
	}
	// Joining makes the count final, and destroying a std::thread that is still joinable would end
	// the program.
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failures.load(), 0);
}

}  // namespace
