// A regular file, opened by path or ref. Opening refuses at once what is not
// a regular file (folder, FIFO, device, socket). Descriptors are close-on-exec.
#pragma once

#include <string>

#include "../support/PositionIO.h"
#include "Entry.h"
#include "StorageDefs.h"

class BDirectory;

class BFile : public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const BDirectory* dir, const char* path, uint32 openMode);
	BFile(const BFile& other);   // a second descriptor on the same file, same mode
	BFile& operator=(const BFile& other);
	~BFile() override;

	status_t InitCheck() const { return fStatus; }
	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(const BDirectory* dir, const char* path, uint32 openMode);
	void Unset();

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;
	status_t Sync();

	// The open descriptor (-1 when not open) and the path it was opened by.
	int Descriptor() const { return fFd; }
	const char* PathName() const { return fPath.c_str(); }
	uint32 OpenMode() const { return fMode; }

private:
	int fFd = -1;
	uint32 fMode = 0;
	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
