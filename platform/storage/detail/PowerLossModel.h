// The power-loss model behind DurableIO's test hooks. From arming on, every
// file the kit changes has its durable image, every folder whose names change
// its durable names; a power cut puts back on disk only what was synced, with
// the unsynced changes a test chooses.
#pragma once

#include <string>

#include "../../support/SupportDefs.h"

namespace platform::detail {

class PowerLossModel {
public:
	// Forgets every file and folder, as when a hook is armed.
	static void Reset();
	static void NoteWrite(int fd, uint64 position, const uint8* data, size_t length);
	static void NoteTruncate(int fd, uint64 size);
	static void NoteSync(int fd);
	// Before a name in the folder changes.
	static void NoteFolderChange(const std::string& folder);
	static void NoteFolderSync(const std::string& folder);
	// Puts on disk what a power cut leaves: each file's durable image with
	// the kept changes (bit i the i'th most recent unsynced change), each
	// tracked folder with its durable names.
	static void LosePower(uint32 keptChanges);
};

}  // namespace platform::detail
