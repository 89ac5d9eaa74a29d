// The file type (MIME type) of a file, kept in its user.mime_type attribute.
#pragma once

#include "../support/SupportDefs.h"

class BFile;

#define B_MIME_TYPE_LENGTH 256

class BNodeInfo {
public:
	BNodeInfo();
	explicit BNodeInfo(BFile* file);
	~BNodeInfo();

	status_t InitCheck() const { return fStatus; }
	status_t SetTo(BFile* file);
	status_t SetType(const char* type);
	status_t GetType(char* type) const;   // buffer of B_MIME_TYPE_LENGTH

private:
	BFile* fFile = nullptr;
	status_t fStatus = B_NO_INIT;
};
