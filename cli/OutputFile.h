// Where a command writes what it makes: the file OUT names, or standard
// output for "-". What is written reaches OUT whole or not at all.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
	explicit OutputFile(std::string path);
	// An output that was not committed leaves nothing behind.
	~OutputFile();

	// The stream to write to, or null with the reason ("cannot be written:
	// ...") in *reason.
	FILE* Open(std::string* reason);
	// Finishes the output: true once every byte is in place. False, with
	// the reason ("disk full", "cannot be written"), when it could not be.
	bool Commit(std::string* reason);

	const std::string& Path() const { return fPath; }

	OutputFile(const OutputFile&) = delete;
	OutputFile& operator=(const OutputFile&) = delete;

private:
	std::string fPath;
	std::string fTemporary;
	FILE* fFile = nullptr;
};
