// Constants of the two flattened message forms, shared by the writer and the
// readers.
#pragma once

#include "../../support/SupportDefs.h"

namespace platform::detail {

// The R5 form, written and read.
inline constexpr uint32 kMessageR5Magic = 'FOB1';
inline constexpr size_t kMessageR5HeaderSize = 17;   // magic, checksum, size, what, flags
inline constexpr uint8 kMessageR5Always = 0x01;
inline constexpr uint8 kMessageR5HasTarget = 0x02;
inline constexpr uint8 kMessageR5HasReply = 0x04;
inline constexpr uint8 kMessageR5Scripting = 0x08;
inline constexpr size_t kMessageR5TargetSize = 4;
inline constexpr size_t kMessageR5ReplySize = 16;
// The header checksum covers the header from this offset on.
inline constexpr size_t kMessageR5ChecksumStart = 8;

inline constexpr uint8 kFieldValid = 0x01;
inline constexpr uint8 kFieldMini = 0x02;
inline constexpr uint8 kFieldFixedSize = 0x04;
inline constexpr uint8 kFieldSingleItem = 0x08;
inline constexpr size_t kMaxNameLength = 255;
// Variable-size items are padded to this, counted from their size word.
inline constexpr size_t kItemAlignment = 8;

// The later form, read only.
// Unlike the R5 magic, this one lies on disk as the bytes "HMF1" in that order.
inline constexpr uint32 kMessageHMF1Magic = '1FMH';
inline constexpr size_t kMessageHMF1HeaderSize = 68;
inline constexpr size_t kMessageHMF1FieldHeaderSize = 24;
inline constexpr uint16 kHMF1FieldValid = 0x0001;
inline constexpr uint16 kHMF1FieldFixedSize = 0x0002;

// Flattened sizes are int32 on disk.
inline constexpr size_t kMaxFlattenedSize = 0x7FFFFFFF;

// An R5 header's size: its fixed part, and the target and reply its flags say
// follow.
inline constexpr size_t R5HeaderSize(uint8 flags)
{
	size_t size = kMessageR5HeaderSize;
	if (flags & kMessageR5HasTarget)
		size += kMessageR5TargetSize;
	if (flags & kMessageR5HasReply)
		size += kMessageR5ReplySize;
	return size;
}

inline size_t AlignItem(size_t size)
{
	return (size + kItemAlignment - 1) / kItemAlignment * kItemAlignment;
}

}  // namespace platform::detail
