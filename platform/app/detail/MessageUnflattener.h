// Reads a flattened message, in the R5 form (in either byte order) or the
// later 'HMF1' form, into a what-code and fields. Every length is checked
// against the bytes that are really there before anything is allocated from
// it.
#pragma once

#include <memory>
#include <vector>

#include "../../support/DataIO.h"
#include "MessageField.h"

namespace platform::detail {

class MessageUnflattener {
public:
	// Bytes of header needed before DeclaredSize can answer, once the first
	// four bytes (the form's magic) are known; B_BAD_DATA for an unknown form.
	static status_t HeaderSize(const char* magic, size_t* headerSize);
	// The whole flattened size that a complete header declares.
	static status_t DeclaredSize(const char* header, size_t headerSize, size_t* total);
	// Reads one whole flattened message from a stream. The buffer grows only
	// as bytes arrive, so a huge declared size costs nothing until it is met.
	static status_t ReadFlattened(BDataIO* stream, std::unique_ptr<char[]>* buffer,
		size_t* size);

	// Reads the message in the first size bytes of data.
	status_t Unflatten(const char* data, size_t size);

	uint32 What() const { return fWhat; }
	std::vector<MessageField>& Fields() { return fFields; }

private:
	status_t UnflattenR5(const char* data, size_t size);
	status_t UnflattenBigEndianR5(const char* data, size_t size);
	status_t UnflattenHMF1(const char* data, size_t size);
	status_t AddField(MessageField&& field);

	uint32 fWhat = 0;
	std::vector<MessageField> fFields;
};

}  // namespace platform::detail
