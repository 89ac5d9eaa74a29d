// One built-in translator: it recognises its format from the first bytes of
// a source and turns such a source into the bitmap stream form.
#pragma once

#include "../support/SupportDefs.h"
#include "TranslationDefs.h"

class BPositionIO;

namespace platform::detail {

class Translator {
public:
	virtual ~Translator();

	virtual const char* Name() const = 0;
	virtual const char* Info() const = 0;
	virtual int32 Version() const { return 100; }

	// Whether the first bytes of a source (header, at most a few KiB) are of
	// this translator's format; on a match fills in type, group, quality,
	// capability, name and MIME of info (the caller sets the id).
	virtual bool Identify(const uint8* header, size_t length, translator_info* info) const = 0;

	// Reads the source from its current position and writes the bitmap
	// stream form to destination. B_OK only when the whole bitmap was written.
	virtual status_t Translate(BPositionIO* source, BPositionIO* destination) const = 0;

protected:
	static void Describe(translator_info* info, uint32 type, float quality, float capability,
		const char* name, const char* mime);
};

}  // namespace platform::detail
