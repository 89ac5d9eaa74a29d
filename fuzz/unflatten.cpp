// Feeds arbitrary bytes to BMessage::Unflatten, from a buffer and from a
// stream. Whatever is accepted must flatten again and read back as the same
// message.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <app/Message.h>
#include <support/MemoryIO.h>

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition)
{
	if (!condition)
		abort();
}

void CheckRoundTrip(const BMessage& message)
{
	const ssize_t size = message.FlattenedSize();
	Check(size > 0);
	std::vector<char> flat(size);
	Check(message.Flatten(flat.data(), size) == B_OK);
	BMessage again;
	Check(again.Unflatten(flat.data(), flat.size()) == B_OK);
	Check(again.HasSameData(message));

	// Walk every item through the typed finds, which must never overrun.
	char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count && j < 16; j++) {
			const char* text = nullptr;
			message.FindString(name, j, &text);
			BMessage nested;
			message.FindMessage(name, j, &nested);
			BRect rect;
			message.FindRect(name, j, &rect);
			int64 value = 0;
			message.FindInt64(name, j, &value);
		}
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > kMaxInput)
		return 0;
	const char* bytes = reinterpret_cast<const char*>(data);

	BMessage fromBuffer;
	const status_t bufferStatus = fromBuffer.Unflatten(bytes, size);
	if (bufferStatus == B_OK)
		CheckRoundTrip(fromBuffer);
	else
		Check(fromBuffer.IsEmpty());

	BMemoryIO stream(data, size);
	BMessage fromStream;
	const status_t streamStatus = fromStream.Unflatten(&stream);
	if (streamStatus == B_OK) {
		CheckRoundTrip(fromStream);
		// A stream reads exactly one message; the buffer form agrees on it.
		Check(bufferStatus == B_OK && fromStream.HasSameData(fromBuffer));
	}
	return 0;
}
