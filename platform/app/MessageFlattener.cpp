/*
 * Turns a message's what code and fields into the flattened R5 form: a header, one entry per field
 * and a zero byte as end mark. Each Flatten call first computes the full size, because the header
 * states it ahead of the data, and then runs the same Write template over a sink. The sinks differ
 * in where bytes go: a caller's buffer, a stream, or a gathered list that can refer to large data.
 * EntrySize and WriteField must agree byte for byte, or the stated size would be wrong.
 */
#include "detail/MessageFlattener.h"

#include <cstring>
#include <memory>

#include "../support/ByteOrder.h"
#include "../support/detail/Checksum.h"
#include "../support/GatheredData.h"
#include "detail/MessageFormat.h"

namespace platform::detail {

namespace {

// Bytes of a field's items as flattened: fixed items back to back, variable
// ones each framed by its size and padded.
size_t FramedDataSize(const MessageField& field)
{
	if (field.IsFixedSize())
		return field.DataSize();
	size_t total = 0;
	for (int32 i = 0; i < field.CountItems(); i++) {
		size_t size = 0;
		field.ItemAt(i, &size);
		total += AlignItem(sizeof(int32) + size);
	}
	return total;
}

// The short form holds both the item count and the data size in one byte each, so both must fit.
bool IsMini(const MessageField& field, size_t framedSize)
{
	return field.CountItems() <= 255 && framedSize <= 255;
}

// Adds up flags, type, count, data size, name length, name and data. A lone 4-byte fixed item
// named "x" takes 1 + 4 + 0 + 1 + 1 + 1 + 4 = 12 bytes; the count is left out for a single item.
size_t EntrySize(const MessageField& field)
{
	const size_t framed = FramedDataSize(field);
	const bool mini = IsMini(field, framed);
	const size_t number = mini ? 1 : 4;
	const size_t count = field.CountItems() == 1 ? 0 : number;
	return 1 + 4 + count + number + 1 + field.Name().size() + framed;
}

// Writes straight into the caller's buffer; the size was checked up front.
class BufferSink {
public:
	explicit BufferSink(char* buffer) : fCursor(buffer) {}
	status_t Put(const void* data, size_t size)
	{
		if (size > 0)
			memcpy(fCursor, data, size);
		fCursor += size;
		return B_OK;
	}

private:
	char* fCursor;
};

// Gathers the small pieces of framing into blocks, and hands large item
// data to the stream directly rather than copying it through the block.
class StreamSink {
public:
	// The block is held back until it fills or Flush is called, so the user of this sink must end
	// with Flush.
	explicit StreamSink(BDataIO* stream) : fStream(stream), fBlock(new char[kBlockSize]) {}

	status_t Put(const void* data, size_t size)
	{
		if (size >= kBlockSize) {
			// Bytes already gathered must go out first, or the large data would overtake them.
			if (status_t status = Flush(); status != B_OK)
				return status;
			return WriteAll(data, size);
		}
		// What doesn't fit is not split: with 65000 bytes used, another 1000 would pass 65536, so
		// the block is written and the new bytes start an empty one.
		if (fUsed + size > kBlockSize) {
			if (status_t status = Flush(); status != B_OK)
				return status;
		}
		memcpy(fBlock.get() + fUsed, data, size);
		fUsed += size;
		return B_OK;
	}

	status_t Flush()
	{
		const size_t used = fUsed;
		// Cleared before writing, so a failed block isn't sent a second time.
		fUsed = 0;
		return used == 0 ? B_OK : WriteAll(fBlock.get(), used);
	}

	// Counts what the stream accepted, not what still waits in the block.
	size_t Written() const { return fWritten; }

private:
	static constexpr size_t kBlockSize = 64 * 1024;

	status_t WriteAll(const void* data, size_t size)
	{
		const char* bytes = static_cast<const char*>(data);
		while (size > 0) {
			const ssize_t moved = fStream->Write(bytes, size);
			if (moved < 0)
				return static_cast<status_t>(moved);
			// A stream that takes nothing without reporting an error would keep this loop running
			// forever.
			if (moved == 0)
				return B_IO_ERROR;
			bytes += moved;
			size -= moved;
			fWritten += moved;
		}
		return B_OK;
	}

	BDataIO* fStream;
	std::unique_ptr<char[]> fBlock;
	size_t fUsed = 0;
	size_t fWritten = 0;
};

// Copies the framing and small items, and refers to large item data where
// the message holds it.
class GatherSink {
public:
	explicit GatherSink(BGatheredData* gathered) : fGathered(gathered) {}

	status_t Put(const void* data, size_t size)
	{
		// Data passed by reference must stay in place while the gathered data is used.
		// WriteField's head, a local array of 270 bytes, stays below this limit and so isn't
		// referred to after it is gone.
		if (size >= kReferFrom)
			return fGathered->AppendReference(data, size);
		return fGathered->Append(data, size);
	}

private:
	static constexpr size_t kReferFrom = 16 * 1024;

	BGatheredData* fGathered;
};

template <class Sink>
status_t PutInt32(Sink& sink, uint32 value)
{
	char bytes[4];
	WriteLE32(bytes, value);
	return sink.Put(bytes, sizeof bytes);
}

template <class Sink>
status_t PutInt8(Sink& sink, uint8 value)
{
	return sink.Put(&value, 1);
}

}  // namespace

MessageFlattener::MessageFlattener(uint32 what, const std::vector<MessageField>& fields)
	: fWhat(what), fFields(fields)
{
}

// Returns the exact output size, or an error code, which is negative. The extra 1 is the end mark.
ssize_t MessageFlattener::FlattenedSize() const
{
	size_t total = kMessageR5HeaderSize + 1;
	for (const MessageField& field : fFields) {
		if (field.Name().size() > kMaxNameLength)
			return B_BAD_VALUE;
		total += EntrySize(field);
		// Checked after every field, so the sum stops growing soon after it passes the limit.
		if (total > kMaxFlattenedSize)
			return B_BAD_VALUE;
	}
	return static_cast<ssize_t>(total);
}

status_t MessageFlattener::Flatten(char* buffer, size_t size) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	const ssize_t total = FlattenedSize();
	if (total < 0)
		return static_cast<status_t>(total);
	if (size < static_cast<size_t>(total))
		return B_BAD_VALUE;
	BufferSink sink(buffer);
	return Write(sink, total);
}

// On failure the stream may already hold part of the message; written then tells how many bytes it
// took.
status_t MessageFlattener::Flatten(BDataIO* stream, ssize_t* written) const
{
	if (written != nullptr)
		*written = 0;
	if (stream == nullptr)
		return B_BAD_VALUE;
	const ssize_t total = FlattenedSize();
	if (total < 0)
		return static_cast<status_t>(total);
	StreamSink sink(stream);
	status_t status = Write(sink, total);
	if (status == B_OK)
		status = sink.Flush();
	if (written != nullptr)
		*written = static_cast<ssize_t>(sink.Written());
	return status;
}

status_t MessageFlattener::Flatten(BGatheredData* gathered) const
{
	if (gathered == nullptr)
		return B_BAD_VALUE;
	// Emptied before anything can fail, so old contents are not mistaken for this message.
	gathered->MakeEmpty();
	const ssize_t total = FlattenedSize();
	if (total < 0)
		return static_cast<status_t>(total);
	GatherSink sink(gathered);
	status_t status = Write(sink, total);
	if (status != B_OK)
		gathered->MakeEmpty();
	return status;
}

template <class Sink>
status_t MessageFlattener::Write(Sink& sink, size_t total) const
{
	char header[kMessageR5HeaderSize];
	WriteLE32(header, kMessageR5Magic);
	WriteLE32(header + 8, static_cast<uint32>(total));
	WriteLE32(header + 12, fWhat);
	header[16] = static_cast<char>(kMessageR5Always);
	// Must come last, since the checksum covers header bytes filled in above. UnflattenR5
	// recomputes it over the same range.
	WriteLE32(header + 4, WordChecksum(header + kMessageR5ChecksumStart,
		kMessageR5HeaderSize - kMessageR5ChecksumStart));
	if (status_t status = sink.Put(header, sizeof header); status != B_OK)
		return status;
	for (const MessageField& field : fFields) {
		if (status_t status = WriteField(sink, field); status != B_OK)
			return status;
	}
	// A zero flags byte ends the message; entries can't be confused with it, as they carry
	// kFieldValid.
	return PutInt8(sink, 0);
}

template <class Sink>
status_t MessageFlattener::WriteField(Sink& sink, const MessageField& field) const
{
	const size_t framed = FramedDataSize(field);
	const bool mini = IsMini(field, framed);
	const bool single = field.CountItems() == 1;
	uint8 flags = kFieldValid;
	if (mini)
		flags |= kFieldMini;
	if (field.IsFixedSize())
		flags |= kFieldFixedSize;
	if (single)
		flags |= kFieldSingleItem;

	// The entry's head is at most 1 + 4 + 4 + 4 + 1 + 255 bytes.
	char head[270];
	size_t used = 0;
	head[used++] = static_cast<char>(flags);
	WriteLE32(head + used, field.Type());
	used += 4;
	// Writes one byte or four, matching the kFieldMini flag that tells the reader which to expect.
	auto putNumber = [&](uint32 value) {
		if (mini) {
			head[used++] = static_cast<char>(value);
		} else {
			WriteLE32(head + used, value);
			used += 4;
		}
	};
	if (!single)
		putNumber(static_cast<uint32>(field.CountItems()));
	putNumber(static_cast<uint32>(framed));
	head[used++] = static_cast<char>(field.Name().size());
	memcpy(head + used, field.Name().data(), field.Name().size());
	used += field.Name().size();
	if (status_t status = sink.Put(head, used); status != B_OK)
		return status;

	// Going piece by piece lets shared data out without joining it into a new block.
	if (field.IsFixedSize()) {
		for (int32 i = 0; i < field.CountPieces(); i++) {
			size_t size = 0;
			const char* piece = field.PieceAt(i, &size);
			if (status_t status = sink.Put(piece, size); status != B_OK)
				return status;
		}
		return B_OK;
	}

	static const char kPadding[kItemAlignment] = {};
	for (int32 i = 0; i < field.CountItems(); i++) {
		size_t size = 0;
		const char* item = field.ItemAt(i, &size);
		// The size word counts the item alone, not itself or the padding.
		if (status_t status = PutInt32(sink, static_cast<uint32>(size)); status != B_OK)
			return status;
		if (status_t status = sink.Put(item, size); status != B_OK)
			return status;
		// Padding is worked out over size word and item together, as FramedDataSize does.
		const size_t padding = AlignItem(sizeof(int32) + size) - sizeof(int32) - size;
		if (status_t status = sink.Put(kPadding, padding); status != B_OK)
			return status;
	}
	return B_OK;
}

}  // namespace platform::detail
