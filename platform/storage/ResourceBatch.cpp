/*
 * Puts a sticky status in front of a batch writer. Each add, replace or commit returns fStatus at
 * once unless it is B_OK, then hands its data to the writer as a list of pieces and passes the
 * outcome through Settle. The writer exists only when the constructor reached B_OK, so that check
 * is also what makes dereferencing fWriter valid.
 */
#include "ResourceBatch.h"

#include "../support/GatheredData.h"
#include "Resources.h"
#include "detail/DurableIO.h"
#include "detail/ResourceBatchWriter.h"
#include "detail/ResourceFile.h"

using platform::detail::DurableIO;
using platform::detail::ResourceBatchWriter;

namespace {

std::vector<iovec> PiecesOf(const BGatheredData* data)
{
	// Copies the piece descriptors, not the bytes they point to, so the caller's data must stay
	// alive until the add or replace returns.
	return std::vector<iovec>(data->Pieces(), data->Pieces() + data->CountPieces());
}

// Any failure ends the batch: what it wrote is cut off the file again, and
// every later call gets the failure's status.
status_t Settle(ResourceBatchWriter& writer, status_t& batchStatus, status_t status)
{
	if (status != B_OK) {
		// Does nothing after a failed Commit, which has already closed the writer; a file that was
		// replaced before its last sync failed is therefore not cut.
		writer.Abandon();
		batchStatus = status;
	}
	return status;
}

}  // namespace

BResourceBatch::BResourceBatch(BResources* resources)
{
	if (resources == nullptr) {
		fStatus = B_BAD_VALUE;
		return;
	}
	if (!resources->fFile || !resources->fFile->IsWritable()) {
		fStatus = B_NOT_ALLOWED;
		return;
	}
	fWriter = std::make_unique<ResourceBatchWriter>(resources->fFile.get());
	fStatus = B_OK;
}

BResourceBatch::~BResourceBatch() = default;

status_t BResourceBatch::InitCheck() const
{
	return fStatus;
}

status_t BResourceBatch::AddResource(type_code type, int32 id, const void* data, size_t length,
	const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (data == nullptr && length > 0)
		return Settle(*fWriter, fStatus, B_BAD_VALUE);
	return Settle(*fWriter, fStatus, fWriter->Add(type, id, DurableIO::OnePiece(data, length), name));
}

status_t BResourceBatch::AddResource(type_code type, int32 id, const BGatheredData* data,
	const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (data == nullptr)
		return Settle(*fWriter, fStatus, B_BAD_VALUE);
	return Settle(*fWriter, fStatus, fWriter->Add(type, id, PiecesOf(data), name));
}

status_t BResourceBatch::ReplaceResourceAt(int32 index, const void* data, size_t length,
	const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (data == nullptr && length > 0)
		return Settle(*fWriter, fStatus, B_BAD_VALUE);
	return Settle(*fWriter, fStatus, fWriter->Replace(index, DurableIO::OnePiece(data, length), name));
}

status_t BResourceBatch::ReplaceResourceAt(int32 index, const BGatheredData* data,
	const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	if (data == nullptr)
		return Settle(*fWriter, fStatus, B_BAD_VALUE);
	return Settle(*fWriter, fStatus, fWriter->Replace(index, PiecesOf(data), name));
}

status_t BResourceBatch::Commit()
{
	if (fStatus != B_OK)
		return fStatus;
	// After success fStatus stays B_OK and the writer has begun afresh, so the same object can
	// take another batch.
	return Settle(*fWriter, fStatus, fWriter->Commit());
}

void BResourceBatch::Abandon()
{
	if (fWriter)
		fWriter->Abandon();
	// An earlier failure keeps its own status; only a batch still in order turns to B_CANCELED.
	if (fStatus == B_OK)
		fStatus = B_CANCELED;
}

int32 BResourceBatch::CountChanges() const
{
	return fWriter ? fWriter->CountChanges() : 0;
}
