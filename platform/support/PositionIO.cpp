#include "PositionIO.h"

BPositionIO::~BPositionIO() = default;

namespace {

// Moves bytes at the stream's position with transfer, then advances past
// what moved.
template <typename Transfer>
ssize_t AtPosition(BPositionIO& stream, Transfer transfer)
{
	off_t position = stream.Position();
	if (position < 0)
		return position;
	ssize_t moved = transfer(position);
	if (moved > 0)
		stream.Seek(position + moved, SEEK_SET);
	return moved;
}

}  // namespace

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	return AtPosition(*this, [&](off_t position) { return ReadAt(position, buffer, size); });
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	return AtPosition(*this, [&](off_t position) { return WriteAt(position, buffer, size); });
}

status_t BPositionIO::SetSize(off_t size)
{
	(void)size;
	return B_UNSUPPORTED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	// Seeking is the one size query every stream has; the position is put back.
	auto* self = const_cast<BPositionIO*>(this);
	off_t position = Position();
	if (position < 0)
		return static_cast<status_t>(position);
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return static_cast<status_t>(end);
	*size = end;
	return B_OK;
}
