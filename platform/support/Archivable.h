// An object that can store itself in a message (an archive) and be rebuilt
// from one. Every archive holds "class", the class name, as its first field.
#pragma once

#include "SupportDefs.h"

class BMessage;

class BArchivable {
public:
	BArchivable() = default;
	virtual ~BArchivable();
	// Adds the object's fields to archive; deep also archives owned objects.
	virtual status_t Archive(BMessage* archive, bool deep = true) const = 0;
};
