// What every command of tamsel-res shares: how it reports, how it reads IDs
// and types, how it opens a resource file and finds a resource in it.
#pragma once

#include <support/SupportDefs.h>

#include <string>

class BFile;
class BResources;
class CommandLine;

extern const char* const kProgramName;

// Prints "tamsel-res: FILE: reason" on stderr ("standard input" for the
// FILE "-"); returns the exit status 1.
int Fail(const std::string& file, const std::string& reason);
// Prints the reason and the usage line on stderr; returns the exit status 2.
int UsageError(const char* usage, const std::string& reason);

// True once SIGINT or SIGTERM came during a command that changes a file:
// it then gives up what it has not made last, and the process ends as the
// signal would have ended it.
bool Interrupted();

// What a failed storage or translation status means to the user.
std::string ReasonFor(status_t status);
// The same after a failed OpenForWriting, which says how much of a damaged
// file a write would lose.
std::string ReasonFor(status_t status, const BResources& resources, const std::string& path);
std::string ImageReasonFor(status_t status);

// Reads an ID as the naming dialog does (a decimal number, or up to four
// characters, optionally after an apostrophe), refusing text that the dialog
// would read only in part or that gives no value. isCode tells which form.
bool ReadId(const char* text, int32* id, bool* isCode = nullptr);
// An ID as the user wrote it: its characters between apostrophes ('ICON',
// 'AB') when typed as characters, else decimal.
std::string IdText(int32 id, bool isCode);
// "ID not valid: TEXT (what is)": the usage error of an ID that ReadId refuses.
std::string IdProblem(const char* text);

// A type as four characters ('ICON' or ICON), or as "0x" and eight hex
// digits, the form list gives one whose characters do not print.
bool ReadType(const char* text, type_code* type);
// A position as list numbers it, from 1; *index is where it is counted from 0.
bool ReadIndex(const char* text, int32* index);

// What is read from path where it cannot be read as a file: "-" (or a name
// of standard input) and a FIFO are read to their end into memory, and *fd
// is then an open descriptor of the copy, readable at SpooledPath(*fd). -1
// for a file read where it is.
status_t SpoolInput(const char* path, int* fd);
std::string SpooledPath(int fd);
// Opens a file for reading, "-" being standard input (see SpoolInput).
status_t OpenInput(const char* path, BFile* file);

// Opens a resource file, "-" being standard input; for writing it is created, as "New Resource"
// creates one, when create is true and nothing is there. *created tells
// whether it was. An empty file opened for writing with create becomes an
// empty resource file; *wasEmpty tells whether it was one.
status_t OpenForReading(const char* path, BFile* file, BResources* resources);
// Gives a resource file the file type "New Resource" gives it.
void TypeAsResourceFile(BFile* file);
status_t OpenForWriting(const char* path, bool create, BFile* file, BResources* resources,
	bool* created = nullptr, bool* wasEmpty = nullptr);

// The position (from 0) of the one resource that --id, --name or --index
// (with --type) names, once SelectionProblem has found none. On failure
// *reason says why: no such resource, or several.
bool FindResource(BResources* resources, const CommandLine& line, int32* index,
	std::string* reason);
// The data of the resource at index (from 0), every resource reachable, those
// that share type, ID and name with an earlier one too. Null with *reason
// set when a resource that has data cannot be read.
const void* LoadAt(BResources* resources, int32 index, size_t* size, std::string* reason);

// Usage problems of the selection options (one of --id, --name and
// --index, each well formed, and a well-formed --type), or the empty text.
std::string SelectionProblem(const CommandLine& line);

// A code as its four characters between apostrophes ('RAWT'), or in hex
// (0x00000000) when one of them does not print.
std::string CodeText(uint32 code);
