// The translators a program can use, and the way to them: identify what a
// source holds, and translate it into another form (here: a bitmap).
#pragma once

#include <memory>
#include <vector>

#include "../support/SupportDefs.h"
#include "TranslationDefs.h"

class BMessage;
class BPositionIO;

namespace platform::detail {
class Translator;
}

class BTranslatorRoster {
public:
	// A roster holding the built-in translators.
	BTranslatorRoster();
	virtual ~BTranslatorRoster();

	// The process-wide roster; made on first use, safe from any thread.
	static BTranslatorRoster* Default();

	// The best translator for the source, read from its current position,
	// which is restored afterwards. B_NO_TRANSLATOR when none claims it.
	status_t Identify(BPositionIO* source, BMessage* ioExtension, translator_info* info,
		uint32 hintType = 0, const char* hintMIME = nullptr, uint32 wantType = 0);
	// Every translator that claims the source, best first; *outInfo is an
	// array the caller frees with delete[].
	status_t GetTranslators(BPositionIO* source, BMessage* ioExtension,
		translator_info** outInfo, int32* outNumInfo, uint32 hintType = 0,
		const char* hintMIME = nullptr, uint32 wantType = 0);

	// Translates the source into wantOutType on destination. With info null the
	// translators that claim the source are tried in turn, best first. B_OK
	// only when a translator wrote the wanted type to the destination.
	status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
		BPositionIO* destination, uint32 wantOutType, uint32 hintType = 0,
		const char* hintMIME = nullptr);

	// The ids of every translator; *outList is freed by the caller with delete[].
	status_t GetAllTranslators(translator_id** outList, int32* outCount);
	status_t GetTranslatorInfo(translator_id id, const char** outName, const char** outInfo,
		int32* outVersion);

	BTranslatorRoster(const BTranslatorRoster&) = delete;
	BTranslatorRoster& operator=(const BTranslatorRoster&) = delete;

private:
	const platform::detail::Translator* TranslatorFor(translator_id id) const;
	std::vector<translator_info> Claimants(BPositionIO* source, uint32 wantType) const;
	status_t TranslateWith(const platform::detail::Translator& translator, BPositionIO* source,
		off_t sourceStart, BPositionIO* destination) const;

	std::vector<std::unique_ptr<platform::detail::Translator>> fTranslators;
};
