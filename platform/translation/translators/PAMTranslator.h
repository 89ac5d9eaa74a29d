// Netpbm's PAM ("P7") images: grey or colour, with or without alpha, 1 to 16
// bits a sample. The other Netpbm formats (P1 to P6) are read by gdk-pixbuf,
// which does not know this one.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class PAMTranslator : public Translator {
public:
	const char* Name() const override { return "PAM images"; }
	const char* Info() const override { return "Reads Netpbm PAM images"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
