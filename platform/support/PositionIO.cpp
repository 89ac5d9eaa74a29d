#include "PositionIO.h"

BPositionIO::~BPositionIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return position;
	ssize_t moved = ReadAt(position, buffer, size);
	if (moved > 0)
		Seek(position + moved, SEEK_SET);
	return moved;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return position;
	ssize_t moved = WriteAt(position, buffer, size);
	if (moved > 0)
		Seek(position + moved, SEEK_SET);
	return moved;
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
