/*
 * Holds what the commands share: messages and exit statuses, the reading and printing of IDs,
 * types and indexes, the opening of resource files, and the choice of one resource. Input passes
 * through SpoolInput, which turns pipes and standard input into something seekable before BFile
 * and BResources see it. Selection takes two steps: SelectionProblem checks the options, then
 * FindResource searches with them. Functions that can fail return a status or fill in a reason,
 * and ReasonFor and ImageReasonFor turn statuses into text for the user.
 */
#include "ResourceTool.h"

#include "CommandLine.h"

#include <codes/Codes.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>
#include <storage/Resources.h>
#include <support/Errors.h>
#include <translation/ImportLimit.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

const char* const kProgramName = "tamsel-res";

namespace {

const char* const kResourceFileType = "application/x-be-resource";

// Accepts blanks, one sign and then digits up to the end: " +7" and "-12" pass, "12a" and "-" do
// not.
bool IsDecimal(const char* text)
{
	const char* p = text;
	while (*p == ' ' || *p == '\t')
		p++;
	if (*p == '+' || *p == '-')
		p++;
	if (!isdigit(static_cast<unsigned char>(*p)))
		return false;
	while (isdigit(static_cast<unsigned char>(*p)))
		p++;
	return *p == '\0';
}

}  // namespace

// Returns the exit status for a failed operation, so that a command can print and return in one
// statement. "-" is named as an input here; OutputFile passes its own name for standard output
// instead.
int Fail(const std::string& file, const std::string& reason)
{
	fprintf(stderr, "%s: %s: %s\n", kProgramName, file == "-" ? "standard input" : file.c_str(),
		reason.c_str());
	return 1;
}

// Status 2 sets a wrong command line apart from the 1 of a failed operation.
int UsageError(const char* usage, const std::string& reason)
{
	fprintf(stderr, "%s: %s\nusage: %s\n", kProgramName, reason.c_str(), usage);
	return 2;
}

std::string ReasonFor(status_t status)
{
	switch (status) {
		case B_ENTRY_NOT_FOUND:
		case B_FILE_NOT_FOUND:
			return "no such file";
		case B_PERMISSION_DENIED:
			return "permission denied";
		case B_READ_ONLY_DEVICE:
			return "read-only file system";
		case B_BUSY:
			return "locked by another program";
		case B_DEVICE_FULL:
			return "disk full";
		case B_NO_MEMORY:
			return "out of memory";
		case B_IS_A_DIRECTORY:
		case B_UNSUPPORTED_FILE_TYPE:
			return "not a regular file";
		case B_NAME_TOO_LONG:
			return "name too long";
		case B_NOT_A_DIRECTORY:
			return "a folder on its path is not a folder";
		case B_NOT_ALLOWED:
			return "not open for writing";
		case B_BAD_DATA:
		case B_BAD_VALUE:
		case B_BAD_TYPE:
			return "not a resource file";
		case B_IO_ERROR:
			return "input/output error";
		case B_FOLDER_NOT_WRITABLE:
			return "permission denied: its folder may not be written";
		case B_FILE_DAMAGED:
			return "damaged: resources would be lost; `tamsel-res check` says where";
		case B_DANGLING_LINK:
			return "a symbolic link to a file that does not exist";
		case B_FILE_EXISTS:
			return "a file of that name is there already";
		case B_LEGACY_RESOURCE_FILE:
			return "a resource file of the PowerPC era: convert it first";
		default:
			// errno is read here, so call this before anything else can change it.
			return std::string("failed (") + strerror(errno) + ")";
	}
}

// Adds what the status alone cannot tell: the folder's name, or how many resources would be lost.
// Every other case falls back to the plain text.
std::string ReasonFor(status_t status, const BResources& resources, const std::string& path)
{
	if (status == B_FOLDER_NOT_WRITABLE) {
		// Made absolute first, because a bare "x.rsrc" has no parent path to name.
		std::string folder = std::filesystem::absolute(path).parent_path().string();
		return "permission denied: the folder " + folder + " may not be written";
	}
	if (status != B_FILE_DAMAGED || resources.CountLeftOut() <= 0)
		return ReasonFor(status);
	int32 lost = resources.CountLeftOut();
	return "damaged: " + std::to_string(lost) + (lost == 1 ? " resource" : " resources")
		+ " would be lost; `tamsel-res check` says where";
}

namespace {

// The translation that refused the image ran on this thread, just before.
std::string TooLargeReason()
{
	char limit[96];
	snprintf(limit, sizeof(limit), "at most %llu pixels and %llu MiB",
		static_cast<unsigned long long>(B_IMPORT_MAX_PIXELS),
		static_cast<unsigned long long>(B_IMPORT_MAX_BYTES >> 20));
	uint64 width = 0;
	uint64 height = 0;
	// When no refused size is on record, only the limits are given.
	if (!get_refused_import_size(&width, &height))
		return std::string("image too large (") + limit + ")";
	char reason[192];
	snprintf(reason, sizeof(reason), "image too large (%llu x %llu pixels; %s)",
		static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), limit);
	return reason;
}

}  // namespace

// Kept apart from ReasonFor because there bad data reads as "not a resource file", which would
// mislead about an image. Only file access and memory errors share its wording.
std::string ImageReasonFor(status_t status)
{
	switch (status) {
		case B_ENTRY_NOT_FOUND:
		case B_FILE_NOT_FOUND:
		case B_PERMISSION_DENIED:
		case B_IS_A_DIRECTORY:
		case B_UNSUPPORTED_FILE_TYPE:
			return ReasonFor(status);
		case B_NO_MEMORY:
			return ReasonFor(status);
		case B_IMAGE_TOO_LARGE:
			return TooLargeReason();
		case B_IMAGE_TOO_LARGE_TO_DECODE:
			return "image too large to decode in memory";
		default:
			return "image truncated, corrupt or of no known format";
	}
}

// Reads a decimal number or one to four characters, and refuses whatever AlphaToLong would cut
// short or misread. On false *id is untouched; isCode may be null, and otherwise tells which form
// was given, as IdText needs to print it back.
bool ReadId(const char* text, int32* id, bool* isCode)
{
	if (text == nullptr)
		return false;
	if (IsDecimal(text)) {
		// strtoll reports overflow through errno alone, so it is cleared first. The value serves
		// only for the range check.
		errno = 0;
		long long value = strtoll(text, nullptr, 10);
		if (errno != 0 || value < INT32_MIN || value > INT32_MAX)
			return false;
		*id = AlphaToLong(text);
		if (isCode != nullptr)
			*isCode = false;
		return true;
	}
	// Text that begins as a number is read as one, the rest dropped.
	const char* start = text;
	// IsDecimal has already refused this text, so a digit after the blanks and sign means
	// something like "12ab", which would quietly become 12.
	while (*start == ' ' || *start == '\t')
		start++;
	if (*start == '+' || *start == '-')
		start++;
	if (isdigit(static_cast<unsigned char>(*start)))
		return false;
	// Characters: the dialog takes up to four bytes after one leading
	// apostrophe and ignores the rest, so anything past them (but a closing
	// apostrophe) would be lost here.
	const char* body = text[0] == '\'' ? text + 1 : text;
	size_t length = strlen(body);
	// "'ICON'" leaves five bytes after the opening apostrophe; the closing one is not part of the
	// ID.
	if (text[0] == '\'' && length == 5 && body[4] == '\'')
		length = 4;
	if (length == 0 || length > 4)
		return false;
	bool blank = true;
	for (size_t i = 0; i < length; i++) {
		unsigned char c = static_cast<unsigned char>(body[i]);
		if (c < 0x20 || c > 0x7e)
			return false;
		blank = blank && (c == ' ' || c == '\t');
	}
	// Blanks alone are taken as an ID only when an apostrophe shows that they are meant.
	if (blank && text[0] != '\'')
		return false;
	*id = AlphaToLong(text);
	if (isCode != nullptr)
		*isCode = true;
	return true;
}

namespace {

// A resource file's offsets are 32-bit: more than that is no resource file.
constexpr uint64 kMostSpooled = uint64(UINT32_MAX) + 1;

// Tells whether two names or descriptors reach the same file, as when /dev/stdin is given for "-".
bool SameNode(const struct stat& a, const struct stat& b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

status_t StatusOfRead(int error)
{
	switch (error) {
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case ENOMEM:
		// The copy lives in memory, so a lack of space there is a lack of memory.
		case ENOSPC:
			return B_NO_MEMORY;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		default:
			return B_IO_ERROR;
	}
}

// Copies what fd gives, to its end, into an anonymous file in memory.
status_t CopyIntoMemory(int fd, int* copy)
{
	int memory = memfd_create("tamsel-res-input", MFD_CLOEXEC);
	if (memory < 0)
		return StatusOfRead(errno);
	char buffer[65536];
	uint64 total = 0;
	// Stops once the copy has passed 4 GiB, so that endless input cannot go on filling memory.
	while (total <= kMostSpooled) {
		ssize_t n = read(fd, buffer, sizeof(buffer));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			status_t status = StatusOfRead(errno);
			close(memory);
			return status;
		}
		if (n == 0)
			break;
		// write may take only part of the buffer, so the rest is offered again until all n bytes
		// are stored.
		for (ssize_t done = 0; done < n;) {
			ssize_t written = write(memory, buffer + done, size_t(n - done));
			if (written < 0 && errno == EINTR)
				continue;
			if (written <= 0) {
				close(memory);
				return B_NO_MEMORY;
			}
			done += written;
		}
		total += uint64(n);
	}
	*copy = memory;
	return B_OK;
}

}  // namespace

// Makes input that cannot be seeked readable as a file. B_OK with *fd still -1 means that the path
// can be opened as it is; otherwise *fd is a descriptor that the caller must close. Standard input
// is recognised under any name, such as /dev/stdin, and a FIFO is copied into memory.
status_t SpoolInput(const char* path, int* fd)
{
	*fd = -1;
	struct stat in;
	bool isStandardInput = strcmp(path, "-") == 0;
	if (!isStandardInput) {
		struct stat named;
		if (stat(path, &named) != 0)
			return B_OK;   // the open says why
		isStandardInput = fstat(STDIN_FILENO, &in) == 0 && SameNode(named, in);
		if (!isStandardInput && !S_ISFIFO(named.st_mode))
			return B_OK;
	}
	if (isStandardInput) {
		if (fstat(STDIN_FILENO, &in) != 0)
			return B_FILE_NOT_FOUND;
		// A file given as standard input is read where it is.
		if (S_ISREG(in.st_mode)) {
			*fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
			return *fd >= 0 ? B_OK : StatusOfRead(errno);
		}
		return CopyIntoMemory(STDIN_FILENO, fd);
	}
	// Opening a FIFO for reading waits until some program opens it for writing.
	int pipe = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
	if (pipe < 0)
		return StatusOfRead(errno);
	status_t status = CopyIntoMemory(pipe, fd);
	close(pipe);
	return status;
}

// Opening this name gives a new descriptor whose offset starts at 0, even though copying left the
// memory file's own offset at its end. It works only while fd is open.
std::string SpooledPath(int fd)
{
	return "/proc/self/fd/" + std::to_string(fd);
}

status_t OpenInput(const char* path, BFile* file)
{
	int spooled = -1;
	status_t status = SpoolInput(path, &spooled);
	if (status != B_OK)
		return status;
	if (spooled < 0)
		return file->SetTo(path, B_READ_ONLY);
	status = file->SetTo(SpooledPath(spooled).c_str(), B_READ_ONLY);
	// The file was opened through the /proc name and has its own descriptor, so this one is no
	// longer needed.
	close(spooled);
	return status;
}

std::string IdText(int32 id, bool isCode)
{
	if (!isCode)
		return std::to_string(id);
	// Characters fill the ID from its top byte; fewer than four leave the
	// rest zero.
	std::string chars;
	// Taken from the top byte down, 0x41420000 gives 'AB': the first zero byte ends the text.
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = static_cast<char>((static_cast<uint32>(id) >> shift) & 0xff);
		if (c == '\0')
			break;
		chars += c;
	}
	return "'" + chars + "'";
}

std::string IdProblem(const char* text)
{
	return std::string("ID not valid: ") + (text != nullptr ? text : "")
		+ " (a decimal number, or one to four characters)";
}

// Takes "RAWT", "'RAWT'" or "0x52415754", all the same type. The lengths 4, 6 and 10 keep the
// forms apart, and both forms that CodeText prints can be read back.
bool ReadType(const char* text, type_code* type)
{
	if (text == nullptr)
		return false;
	size_t length = strlen(text);
	if (length == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
		for (size_t i = 2; i < length; i++) {
			if (!isxdigit(static_cast<unsigned char>(text[i])))
				return false;
		}
		*type = static_cast<type_code>(strtoul(text + 2, nullptr, 16));
		return true;
	}
	const char* body = text;
	if (length == 6 && text[0] == '\'' && text[5] == '\'') {
		body = text + 1;
		length = 4;
	}
	if (length != 4)
		return false;
	uint32 value = 0;
	for (size_t i = 0; i < 4; i++) {
		unsigned char c = static_cast<unsigned char>(body[i]);
		if (c < 0x20 || c > 0x7e)
			return false;
		// The first character ends up in the top byte, the order in which CodeText takes them out.
		value = (value << 8) | c;
	}
	*type = value;
	return true;
}

bool ReadIndex(const char* text, int32* index)
{
	// strtoll would skip blanks and accept a sign; asking for a digit first rules both out.
	if (text == nullptr || !isdigit(static_cast<unsigned char>(text[0])))
		return false;
	errno = 0;
	char* end = nullptr;
	long long value = strtoll(text, &end, 10);
	// Users count from 1 and BResources from 0, so "1" gives 0 and "0" is refused.
	if (errno != 0 || *end != '\0' || value < 1 || value > INT32_MAX)
		return false;
	*index = static_cast<int32>(value - 1);
	return true;
}

void TypeAsResourceFile(BFile* file)
{
	// A file system without attributes keeps the file untyped.
	BNodeInfo info;
	if (info.SetTo(file) == B_OK)
		info.SetType(kResourceFileType);
}

// Each step runs only if the one before succeeded, and the first failure is returned. The false
// leaves the file's contents alone.
status_t OpenForReading(const char* path, BFile* file, BResources* resources)
{
	status_t status = OpenInput(path, file);
	if (status == B_OK)
		status = file->InitCheck();
	if (status == B_OK)
		status = resources->SetTo(file, false);
	return status;
}

namespace {

bool IsDanglingLink(const char* path)
{
	struct stat st;
	// lstat sees the link itself and stat its target, so this holds when the link is there and
	// what it points to is not.
	return lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && stat(path, &st) != 0 && errno == ENOENT;
}

}  // namespace

// Opens a file to be changed and, with create, makes a missing one or fills an empty one. The two
// flags may be null; they are cleared at the start, so that they hold on failure too.
status_t OpenForWriting(const char* path, bool create, BFile* file, BResources* resources,
	bool* created, bool* wasEmpty)
{
	if (created != nullptr)
		*created = false;
	if (wasEmpty != nullptr)
		*wasEmpty = false;
	// "-" is standard input elsewhere; no file of that name is made here.
	if (strcmp(path, "-") == 0)
		return B_NOT_ALLOWED;
	status_t status = file->SetTo(path, B_READ_WRITE);
	// A link that leads nowhere is not created through; it ends as B_DANGLING_LINK below.
	if (status == B_ENTRY_NOT_FOUND && create && !IsDanglingLink(path)) {
		// The file appears whole or not at all; one that another program
		// made meanwhile is opened instead.
		status = BResources::CreateFile(path);
		// Remembered apart from status, so that a file another program made meanwhile is opened
		// but not reported as created.
		bool made = status == B_OK;
		if (made || status == B_FILE_EXISTS)
			status = file->SetTo(path, B_READ_WRITE);
		if (made && status == B_OK) {
			if (created != nullptr)
				*created = true;
			TypeAsResourceFile(file);
		}
	}
	if (status == B_ENTRY_NOT_FOUND && IsDanglingLink(path))
		return B_DANGLING_LINK;
	if (status != B_OK)
		return status;
	status = resources->SetTo(file, false);
	// An empty file (touch x.rsrc) holds nothing to lose: it becomes an
	// empty resource file, as a missing one would be made.
	off_t size = -1;
	// All four conditions must hold before the file is overwritten: a file with any bytes in it
	// keeps them and the error stands.
	if (status == B_BAD_DATA && create && file->GetSize(&size) == B_OK && size == 0) {
		status = resources->SetTo(file, true);
		if (status == B_OK) {
			if (wasEmpty != nullptr)
				*wasEmpty = true;
			TypeAsResourceFile(file);
		}
	}
	return status;
}

// A null result is not always a failure: an empty resource gives null, size 0 and no reason.
// Callers must pass an empty reason and test that, as ReadEntries does, rather than the pointer.
const void* LoadAt(BResources* resources, int32 index, size_t* size, std::string* reason)
{
	*size = 0;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	if (!resources->GetResourceInfo(index, &type, &id, &name, &length)) {
		*reason = "no such resource";
		return nullptr;
	}
	const void* data = resources->LoadResourceAt(index, size);
	if (data == nullptr) {
		*size = 0;
		// The length listed for the resource tells unreadable data from data that is simply empty.
		if (length > 0)
			*reason = "the resource cannot be read";
	}
	return data;
}

// Returns the first fault in the selection options as text for the user, or an empty string when
// they can be used. The values read here are dropped; FindResource reads them again.
std::string SelectionProblem(const CommandLine& line)
{
	int given = (line.Has("--id") ? 1 : 0) + (line.Has("--name") ? 1 : 0)
		+ (line.Has("--index") ? 1 : 0);
	if (given != 1)
		return "give one of --id, --name and --index";
	int32 value;
	if (line.Has("--id") && !ReadId(line.Value("--id"), &value))
		return IdProblem(line.Value("--id"));
	if (line.Has("--index") && !ReadIndex(line.Value("--index"), &value)) {
		return std::string("index not valid: ") + line.Value("--index")
			+ " (a position in the file, counting from 1)";
	}
	type_code type;
	if (line.Has("--type") && !ReadType(line.Value("--type"), &type)) {
		return std::string("type not valid: ") + line.Value("--type")
			+ " (four characters, or 0x and eight hex digits)";
	}
	return "";
}

// Finds the one resource that the options select, and fails when none or several match. A value
// that does not parse counts as not given, so SelectionProblem should have passed the line first.
// --type narrows each of the three ways to select.
bool FindResource(BResources* resources, const CommandLine& line, int32* index,
	std::string* reason)
{
	type_code wantedType = 0;
	bool typeGiven = line.Has("--type") && ReadType(line.Value("--type"), &wantedType);
	int32 wantedId = 0;
	bool byId = line.Has("--id") && ReadId(line.Value("--id"), &wantedId);
	int32 wantedIndex = -1;
	bool byIndex = line.Has("--index") && ReadIndex(line.Value("--index"), &wantedIndex);
	if (!byId && !byIndex && !line.Has("--name")) {
		*reason = SelectionProblem(line);
		return false;
	}

	int32 found = -1;
	int32 matches = 0;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources->GetResourceInfo(i, &type, &id, &name, &length); i++) {
		if (typeGiven && type != wantedType)
			continue;
		// An index goes before an ID, and an ID before a name. A resource without a name matches
		// an empty --name.
		bool match = byIndex ? i == wantedIndex
			: byId ? id == wantedId
			: strcmp(name != nullptr ? name : "", line.Value("--name")) == 0;
		if (!match)
			continue;
		// The search goes on after the first match, since only the full count shows whether the
		// choice is unique.
		if (matches++ == 0)
			found = i;
	}
	if (matches == 0) {
		*reason = "no such resource";
		return false;
	}
	if (matches > 1) {
		*reason = "several resources match (give --type, or --index)";
		return false;
	}
	*index = found;
	return true;
}

// Prints 0x52415754 as 'RAWT' with its apostrophes, and a code with any byte outside printable
// ASCII as hex, so 0 is 0x00000000. Callers that strip the apostrophes rely on the quoted form
// being exactly six characters long.
std::string CodeText(uint32 code)
{
	bool prints = true;
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		unsigned char c = static_cast<unsigned char>((code >> shift) & 0xff);
		prints = prints && c >= 0x20 && c <= 0x7e;
		text += static_cast<char>(c);
	}
	if (prints)
		return "'" + text + "'";
	char hex[16];
	snprintf(hex, sizeof(hex), "0x%08X", code);
	return hex;
}
