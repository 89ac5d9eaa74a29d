// Shared types of the translation kit: what a translator says about a source
// it can read, and the groups of data translators turn things into.
#pragma once

#include "../support/SupportDefs.h"

typedef int32 translator_id;

struct translator_info {
	uint32 type;            // the format of the source, e.g. 'PNG '
	int32 translator;       // the translator that claimed it
	uint32 group;           // what it can be turned into, e.g. B_TRANSLATOR_BITMAP
	float quality;          // 0 to 1: how faithfully the translator reads the format
	float capability;       // 0 to 1: how much of the format it understands
	char name[251];
	char MIME[251];
};

enum {
	B_TRANSLATOR_BITMAP = 'bits',
	B_TRANSLATOR_PICTURE = 'pict',
	B_TRANSLATOR_TEXT = 'TEXT',
	B_TRANSLATOR_ANY_TYPE = 0,
};
