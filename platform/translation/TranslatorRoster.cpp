/*
 * Picks translators for a source and runs them. Claimants shows the first bytes of the source to
 * each translator and ranks those that accept; Identify returns the first, GetTranslators returns
 * them all, and Translate tries them in turn unless the caller names one. TranslateWith runs a
 * single attempt and rolls source and destination back when it fails, which is what makes trying
 * the next one possible. A translator's id is its place in the list plus one, so ids depend on the
 * order set up in the constructor.
 */
#include "TranslatorRoster.h"

#include <algorithm>

#include "../support/PositionIO.h"
#include "BitmapStream.h"
#include "detail/BitmapStreamAccess.h"
#include "Translator.h"
#include "translators/AVIFTranslator.h"
#include "translators/BMPTranslator.h"
#include "translators/HEIFTranslator.h"
#include "translators/BitsTranslator.h"
#include "translators/JPEGTranslator.h"
#include "translators/JXLTranslator.h"
#include "translators/PAMTranslator.h"
#include "translators/PNGTranslator.h"
#include "translators/PixbufTranslator.h"
#include "translators/WebPTranslator.h"

using platform::detail::BitmapStreamAccess;
using platform::detail::Translator;

namespace {

// Enough for every signature the translators look for.
constexpr size_t kSniffSize = 4096;

bool CanProduce(uint32 wantType)
{
	return wantType == B_TRANSLATOR_ANY_TYPE || wantType == B_TRANSLATOR_BITMAP;
}

// Both factors count: 0.9 quality with 0.5 capability ranks 0.45, below 0.7 with 0.7 at 0.49.
float Rank(const translator_info& info)
{
	return info.quality * info.capability;
}

}  // namespace

BTranslatorRoster::BTranslatorRoster()
{
	// Order matters twice here: it fixes the ids, and it decides which of two equally ranked
	// translators is tried first. Inserting an entry shifts the ids of those after it.
	fTranslators.push_back(std::make_unique<platform::detail::PNGTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::JPEGTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::WebPTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::AVIFTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::HEIFTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::JXLTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::BitsTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::BMPTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::PAMTranslator>());
	fTranslators.push_back(std::make_unique<platform::detail::PixbufTranslator>());
}

BTranslatorRoster::~BTranslatorRoster() = default;

BTranslatorRoster* BTranslatorRoster::Default()
{
	static BTranslatorRoster roster;
	return &roster;
}

const Translator* BTranslatorRoster::TranslatorFor(translator_id id) const
{
	// Ids start at 1, so 0 from a zeroed translator_info finds nothing. Testing the lower bound
	// first keeps a negative id from turning into a huge size_t.
	if (id < 1 || static_cast<size_t>(id) > fTranslators.size())
		return nullptr;
	return fTranslators[static_cast<size_t>(id) - 1].get();
}

std::vector<translator_info> BTranslatorRoster::Claimants(BPositionIO* source,
	uint32 wantType) const
{
	std::vector<translator_info> claims;
	if (source == nullptr || !CanProduce(wantType))
		return claims;
	off_t start = source->Position();
	if (start < 0)
		return claims;
	uint8 header[kSniffSize];
	// A source shorter than the buffer is fine, as translators are told the length actually read.
	// An empty or failing read gives no claims.
	ssize_t length = source->ReadAt(start, header, sizeof(header));
	if (length <= 0)
		return claims;

	for (size_t i = 0; i < fTranslators.size(); i++) {
		translator_info info{};
		if (!fTranslators[i]->Identify(header, static_cast<size_t>(length), &info))
			continue;
		info.translator = static_cast<translator_id>(i + 1);
		claims.push_back(info);
	}
	// The stable sort keeps list order among equal ranks, so the choice is the same on every run.
	std::stable_sort(claims.begin(), claims.end(),
		[](const translator_info& a, const translator_info& b) { return Rank(a) > Rank(b); });
	return claims;
}

status_t BTranslatorRoster::Identify(BPositionIO* source, BMessage* /*ioExtension*/,
	translator_info* info, uint32 /*hintType*/, const char* /*hintMIME*/, uint32 wantType)
{
	if (source == nullptr || info == nullptr)
		return B_BAD_VALUE;
	std::vector<translator_info> claims = Claimants(source, wantType);
	if (claims.empty())
		return B_NO_TRANSLATOR;
	*info = claims.front();
	return B_OK;
}

status_t BTranslatorRoster::GetTranslators(BPositionIO* source, BMessage* /*ioExtension*/,
	translator_info** outInfo, int32* outNumInfo, uint32 /*hintType*/,
	const char* /*hintMIME*/, uint32 wantType)
{
	if (source == nullptr || outInfo == nullptr || outNumInfo == nullptr)
		return B_BAD_VALUE;
	std::vector<translator_info> claims = Claimants(source, wantType);
	*outInfo = nullptr;
	*outNumInfo = 0;
	// The outputs are already null and 0 here, so a caller that gets B_NO_TRANSLATOR has nothing
	// to free.
	if (claims.empty())
		return B_NO_TRANSLATOR;
	*outInfo = new translator_info[claims.size()];
	std::copy(claims.begin(), claims.end(), *outInfo);
	*outNumInfo = static_cast<int32>(claims.size());
	return B_OK;
}

status_t BTranslatorRoster::Translate(BPositionIO* source, const translator_info* info,
	BMessage* /*ioExtension*/, BPositionIO* destination, uint32 wantOutType,
	uint32 /*hintType*/, const char* /*hintMIME*/)
{
	if (source == nullptr || destination == nullptr)
		return B_BAD_VALUE;
	if (!CanProduce(wantOutType))
		return B_NO_TRANSLATOR;
	off_t start = source->Position();
	if (start < 0)
		return B_IO_ERROR;

	// Only the id in info is used. The source is not sniffed again, and no other translator is
	// tried if this one fails.
	if (info != nullptr) {
		const Translator* translator = TranslatorFor(info->translator);
		if (translator == nullptr)
			return B_NO_TRANSLATOR;
		return TranslateWith(*translator, source, start, destination);
	}

	std::vector<translator_info> claims = Claimants(source, wantOutType);
	// B_NO_TRANSLATOR doubles as the mark for no error so far and as the result when nothing
	// claims the source. Otherwise the error kept is from the best ranked claimant, not from the
	// last one tried.
	status_t firstError = B_NO_TRANSLATOR;
	for (const translator_info& claim : claims) {
		// The ids come from Claimants, which numbers this same list, so the lookup cannot give
		// null.
		status_t status = TranslateWith(*TranslatorFor(claim.translator), source, start,
			destination);
		if (status == B_OK)
			return B_OK;
		if (firstError == B_NO_TRANSLATOR)
			firstError = status;
	}
	return firstError;
}

status_t BTranslatorRoster::TranslateWith(const Translator& translator, BPositionIO* source,
	off_t sourceStart, BPositionIO* destination) const
{
	// An earlier attempt may have moved the source, so each one begins by going back to the same
	// start.
	if (source->Seek(sourceStart, SEEK_SET) != sourceStart)
		return B_IO_ERROR;

	// The destination's state is noted before the translator runs, as the rollback below depends
	// on it. For a destination that is not a bitmap stream the cast gives null and only position
	// and size matter.
	auto* stream = dynamic_cast<BBitmapStream*>(destination);
	bool hadBitmap = BitmapStreamAccess::Bitmap(stream) != nullptr;
	off_t destinationStart = destination->Position();
	off_t destinationSize = 0;
	bool sized = destination->GetSize(&destinationSize) == B_OK;

	status_t status = translator.Translate(source, destination);
	// A translator that reports success without leaving a bitmap in the stream counts as failed,
	// so a caller can detach one after B_OK.
	if (status == B_OK && stream != nullptr && BitmapStreamAccess::Bitmap(stream) == nullptr)
		status = B_ERROR;
	if (status == B_OK)
		return B_OK;

	// Undo what the failed attempt left, so that the next one starts clean and
	// a caller never finds half an image.
	source->Seek(sourceStart, SEEK_SET);
	if (stream != nullptr) {
		// A bitmap that was there before the attempt is kept; only one the attempt itself built is
		// deleted.
		if (!hadBitmap)
			BitmapStreamAccess::Discard(stream);
		stream->Seek(destinationStart, SEEK_SET);
		return status;
	}
	off_t size = 0;
	// Cut back only if the destination grew and its old size is known: one that went from 100 to
	// 5000 bytes returns to 100.
	if (sized && destination->GetSize(&size) == B_OK && size > destinationSize)
		destination->SetSize(destinationSize);
	destination->Seek(destinationStart, SEEK_SET);
	return status;
}

status_t BTranslatorRoster::GetAllTranslators(translator_id** outList, int32* outCount)
{
	if (outList == nullptr || outCount == nullptr)
		return B_BAD_VALUE;
	*outCount = static_cast<int32>(fTranslators.size());
	*outList = new translator_id[fTranslators.size()];
	// Numbered as in Claimants, so each id works with GetTranslatorInfo and Translate.
	for (size_t i = 0; i < fTranslators.size(); i++)
		(*outList)[i] = static_cast<translator_id>(i + 1);
	return B_OK;
}

status_t BTranslatorRoster::GetTranslatorInfo(translator_id id, const char** outName,
	const char** outInfo, int32* outVersion)
{
	const Translator* translator = TranslatorFor(id);
	if (translator == nullptr)
		return B_NO_TRANSLATOR;
	// Each output is optional; a null pointer just skips that detail.
	if (outName != nullptr)
		*outName = translator->Name();
	if (outInfo != nullptr)
		*outInfo = translator->Info();
	if (outVersion != nullptr)
		*outVersion = translator->Version();
	return B_OK;
}
