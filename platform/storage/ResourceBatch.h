// Several additions and replacements to one resource file, made as one
// change: after a crash or a power cut at any moment the file holds all of
// them or none, and the syncs the change costs do not grow with their
// number. Each resource's data goes to the file when it is given and is not
// kept, so a batch of any size needs the memory of one resource at a time.
//
//	BResourceBatch batch(&resources);
//	for (...) batch.AddResource(...);     // written now, not yet lasting
//	status_t status = batch.Commit();     // one durable step
//
// While a batch lives, its BResources is changed only through it. A batch
// that is destroyed or abandoned before Commit leaves the file as it was.
#pragma once

#include <memory>

#include "../support/SupportDefs.h"

class BGatheredData;
class BResources;

namespace platform::detail {
class ResourceBatchWriter;
}

class BResourceBatch {
public:
	// resources must be open for writing (B_NOT_ALLOWED otherwise, from
	// InitCheck and every call).
	explicit BResourceBatch(BResources* resources);
	~BResourceBatch();

	status_t InitCheck() const;

	// Adds one resource after the file's resources and those this batch
	// added before it, as BResources::AddResource would. The data is
	// written before this returns and may be freed then.
	status_t AddResource(type_code type, int32 id, const void* data, size_t length,
		const char* name = nullptr);
	status_t AddResource(type_code type, int32 id, const BGatheredData* data,
		const char* name = nullptr);
	// Gives the resource at index (a position in the file as it was when the
	// batch began) new data and a new name, as BResources::ReplaceResourceAt
	// would: it keeps its type, id and position. A resource is replaced at
	// most once in a batch (B_BAD_VALUE).
	status_t ReplaceResourceAt(int32 index, const void* data, size_t length, const char* name);
	status_t ReplaceResourceAt(int32 index, const BGatheredData* data, const char* name);

	// Makes every change of the batch last, as one durable step. B_OK: the
	// file and its BResources hold them all. Otherwise none of them, and
	// the file is as it was, except as for BResources::AddResource when the
	// folder could not be synced after the file was replaced. After the
	// first failed call the batch refuses everything with that status.
	status_t Commit();
	// Drops every change; the file is as it was. Nothing more can be added.
	void Abandon();

	// How many additions and replacements the batch holds.
	int32 CountChanges() const;

	BResourceBatch(const BResourceBatch&) = delete;
	BResourceBatch& operator=(const BResourceBatch&) = delete;

private:
	std::unique_ptr<platform::detail::ResourceBatchWriter> fWriter;
	status_t fStatus = B_NO_INIT;
};
