/*
 * Fills in the claim a translator makes when it recognises a source, with bitmap as the group and
 * the translator id left alone.
 */
#include "Translator.h"

#include <cstdio>

namespace platform::detail {

Translator::~Translator() = default;

void Translator::Describe(translator_info* info, uint32 type, float quality, float capability,
	const char* name, const char* mime)
{
	info->type = type;
	info->group = B_TRANSLATOR_BITMAP;
	info->quality = quality;
	info->capability = capability;
	// snprintf cuts longer text to 250 bytes and terminates it.
	std::snprintf(info->name, sizeof(info->name), "%s", name);
	std::snprintf(info->MIME, sizeof(info->MIME), "%s", mime);
}

}  // namespace platform::detail
