// Fields that hold bytes shared with their owners rather than a copy: they
// flatten, copy and read back as a field holding the same bytes does, and
// changing one never changes the bytes it shares.
#include <app/Message.h>
#include <support/GatheredData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the text into its own allocation, so the piece does not depend on the string's lifetime.
// The array deleter is needed because the memory comes from new[]; no NUL is added.
shared_piece PieceOf(const std::string& text)
{
	std::shared_ptr<char> bytes(new char[text.size()], std::default_delete<char[]>());
	memcpy(bytes.get(), text.data(), text.size());
	return {bytes, text.size()};
}

// An empty result stands for failure, so a caller must check for it before comparing two results,
// or two failures would look equal.
std::vector<char> Flattened(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::vector<char> buffer(size > 0 ? size_t(size) : 0);
	if (size <= 0 || message.Flatten(buffer.data(), size) != B_OK)
		buffer.clear();
	return buffer;
}

// The bytes are copied out in one run before the gathered object, a local, goes away.
std::vector<char> Gathered(const BMessage& message)
{
	BGatheredData gathered;
	if (message.Flatten(&gathered) != B_OK)
		return {};
	std::vector<char> bytes(gathered.Size());
	gathered.CopyTo(bytes.data());
	return bytes;
}

}  // namespace

TEST(SharedData, AFieldOfSharedPiecesIsTheFieldOfTheirBytes)
{
	// Small pieces, and one large enough to be written from where it lies.
	const std::string large(100000, 'L');
	// The first list names its type because the loop's element type is deduced from it. The joined
	// sizes are 3, 5 + 100000 + 5 = 100010, and 100000.
	for (std::vector<std::string> texts :
		{std::vector<std::string>{"one"}, {"head ", large, " tail"}, {large}}) {
		std::string joined;
		std::vector<shared_piece> pieces;
		for (const std::string& text : texts) {
			joined += text;
			pieces.push_back(PieceOf(text));
		}
		SCOPED_TRACE(joined.size());
		BMessage copied('ARCV');
		ASSERT_EQ(copied.AddString("class", "Thing"), B_OK);
		ASSERT_EQ(copied.AddData("_data", B_RAW_TYPE, joined.data(), ssize_t(joined.size())), B_OK);
		BMessage shared('ARCV');
		ASSERT_EQ(shared.AddString("class", "Thing"), B_OK);
		ASSERT_EQ(shared.AddSharedData("_data", B_RAW_TYPE, pieces.data(), int32(pieces.size())),
			B_OK);

		// The field added by plain copy sets the reference; the shared one must match it both in a
		// flat buffer and when gathered.
		std::vector<char> expected = Flattened(copied);
		ASSERT_FALSE(expected.empty());
		EXPECT_EQ(Flattened(shared), expected);
		EXPECT_EQ(Gathered(shared), expected);
		BMessage copy(shared);
		EXPECT_EQ(Gathered(copy), expected);
		EXPECT_TRUE(copy.HasSameData(copied));

		const void* data = nullptr;
		ssize_t size = 0;
		// A lookup returns one contiguous run even where the field was given as three pieces.
		ASSERT_EQ(copy.FindData("_data", B_RAW_TYPE, &data, &size), B_OK);
		EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), joined);

		// A change to a copy leaves the shared bytes, and the original, alone.
		std::string other(joined.size(), 'x');
		ASSERT_EQ(copy.ReplaceData("_data", B_RAW_TYPE, other.data(), ssize_t(other.size())), B_OK);
		EXPECT_EQ(Gathered(shared), expected);
		// Reads the owner's own memory, so a write through the copy would be caught even if
		// flattening hid it.
		EXPECT_EQ(std::string(pieces.front().bytes.get(), pieces.front().size), texts.front());
	}
}

TEST(SharedData, OnlyANewFixedFieldOfSoundPiecesIsAdded)
{
	shared_piece piece = PieceOf("bytes");
	shared_piece empty{nullptr, 0};
	BMessage message('ARCV');
	ASSERT_EQ(message.AddInt32("taken", 1), B_OK);
	EXPECT_EQ(message.AddSharedData("taken", B_RAW_TYPE, &piece, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddSharedData("none", B_RAW_TYPE, &piece, 0), B_BAD_VALUE);
	// The piece has neither bytes nor size, and is refused even though the count of 1 is valid.
	EXPECT_EQ(message.AddSharedData("null", B_RAW_TYPE, &empty, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddSharedData(nullptr, B_RAW_TYPE, &piece, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddSharedData("any", B_ANY_TYPE, &piece, 1), B_BAD_TYPE);
	EXPECT_FALSE(message.HasData("none", B_RAW_TYPE));

	ASSERT_EQ(message.AddSharedData("one", B_RAW_TYPE, &piece, 1), B_OK);
	shared_piece found;
	ASSERT_EQ(message.FindSharedData("one", B_RAW_TYPE, &found), B_OK);
	// Equal pointers, not just equal bytes, prove that the field kept the owner's memory.
	EXPECT_EQ(found.bytes.get(), piece.bytes.get());
	// Name and type both match an existing field, but it was added by value, so there is no shared
	// piece to find.
	EXPECT_EQ(message.FindSharedData("taken", B_INT32_TYPE, &found), B_NAME_NOT_FOUND);
}
