// Where a command writes what it makes: the file OUT names, or standard
// output for "-". A regular file (or a name that is not there yet) is
// written into a temporary beside it and renamed into place, so that it
// gets what is written whole or not at all; a symbolic link is followed and
// the file it leads to so replaced, its mode kept. What is no regular file
// (standard output, a device, a FIFO) is written to directly: nothing is
// ever renamed over it.
#pragma once

#include <cstdio>
#include <string>

#include <sys/types.h>

class OutputFile {
public:
	explicit OutputFile(std::string path);
	// An output that was not committed leaves nothing behind.
	~OutputFile();

	// The stream to write to, or null with the reason ("cannot be written:
	// ...") in *reason.
	FILE* Open(std::string* reason);
	// Finishes the output: true once every byte is in place. False, with
	// the reason ("disk full", "cannot be written: ..."), when it could not be.
	bool Commit(std::string* reason);

	const std::string& Path() const { return fPath; }
	// The output as messages name it: "standard output" for "-".
	std::string Name() const;
	// True when what is written goes straight to OUT (standard output, a
	// device, a FIFO), known once Open succeeded.
	bool Direct() const { return fDirect; }

	// Says on stderr that the output failed, naming it; returns the exit
	// status 1.
	int Report(const std::string& reason) const;

	// What a failed write's errno means to the user.
	static std::string WriteFailure(int error);
	// The file a temporary for path is renamed to: path itself, or where
	// its symbolic links lead. Empty, with *direct set, when path names
	// standard output or something other than a regular file, which is
	// written to directly; empty with *reason when path cannot be written.
	static std::string ReplacedFile(const std::string& path, bool* direct, std::string* reason);

	OutputFile(const OutputFile&) = delete;
	OutputFile& operator=(const OutputFile&) = delete;

private:
	std::string fPath;
	std::string fTarget;
	std::string fTemporary;
	FILE* fFile = nullptr;
	bool fDirect = false;
	bool fKeepMode = false;
	mode_t fMode = 0;
	uid_t fOwner = 0;
	gid_t fGroup = 0;
};

// Standard output as the process ends: true when everything written to it
// got there. Otherwise one line on stderr says why, unless a command has
// already said so.
bool FinishStandardOutput();
