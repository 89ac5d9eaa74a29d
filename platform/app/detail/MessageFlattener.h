// Writes a message's what-code and fields in the R5 flattened form.
#pragma once

#include <sys/types.h>

#include <vector>

#include "../../support/DataIO.h"
#include "MessageField.h"

class BGatheredData;

namespace platform::detail {

class MessageFlattener {
public:
	MessageFlattener(uint32 what, const std::vector<MessageField>& fields);

	// The whole flattened size, or B_BAD_VALUE when it would not fit the form.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, size_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* written) const;
	status_t Flatten(BGatheredData* gathered) const;

private:
	template <class Sink>
	status_t Write(Sink& sink, size_t total) const;
	template <class Sink>
	status_t WriteField(Sink& sink, const MessageField& field) const;

	uint32 fWhat;
	const std::vector<MessageField>& fFields;
};

}  // namespace platform::detail
