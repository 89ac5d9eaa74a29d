// extract: one resource out as a PNG or as its bytes; thumbnail: the first
// image of a file, small, for file managers.
#include "CommandLine.h"
#include "Commands.h"
#include "OutputFile.h"
#include "ResourceContent.h"
#include "ResourceTool.h"
#include "RgbaImage.h"

#include <app/Message.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// One line on failure, naming OUT ("standard output" for "-").
int WriteOut(const std::string& target, const RgbaImage* image, const void* bytes, size_t size)
{
	// Exactly one source is used: image when it is not null, otherwise size bytes from bytes. Each
	// failure returns before Commit, which is reached only after the whole content has been
	// written.
	OutputFile output(target);
	std::string reason;
	FILE* out = output.Open(&reason);
	if (out == nullptr)
		return output.Report(reason);
	// Stays 0 when the failure did not come from writing; the report then uses the encoder's
	// reason instead of the text for an error number.
	int error = 0;
	bool ok;
	if (image != nullptr) {
		ok = image->WritePng(out, &reason, &error);
		if (!ok && error == 0)
			reason = "cannot be made a PNG: " + reason;
	} else {
		// Cleared first so that an old errno is not blamed for this write; EIO stands in when
		// fwrite falls short without setting one. With an item size of 1 the result counts bytes,
		// so 0 of 0 passes and an empty resource is no failure.
		errno = 0;
		ok = fwrite(bytes, 1, size, out) == size;
		if (!ok)
			error = errno != 0 ? errno : EIO;
	}
	if (!ok)
		return output.Report(error != 0 ? OutputFile::WriteFailure(error) : reason);
	if (!output.Commit(&reason))
		return output.Report(reason);
	return 0;
}

// Binary data is not poured onto a terminal unless asked for by name.
bool RefusedForTerminal(const std::string& target, bool named)
{
	// Giving -o at all counts as naming the target, so "-o -" reaches the terminal while the
	// default "-" does not. A pipe or redirected output is let through either way.
	if (named || target != "-" || !isatty(STDOUT_FILENO))
		return false;
	Fail("standard output", "is a terminal: binary data is written to one only with -o -");
	return true;
}

}  // namespace

int RunExtract(const Command& command, int argc, char** argv)
{
	CommandLine line({"--id", "--name", "--index", "--type", "-o"}, {"--raw"});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (line.Words().size() != 1)
		return UsageError(command.usage, line.Words().empty() ? "no file given" : "one file only");
	std::string problem = SelectionProblem(line);
	if (!problem.empty())
		return UsageError(command.usage, problem);
	const std::string& path = line.Words()[0];

	BFile file;
	BResources resources;
	status_t status = OpenForReading(path.c_str(), &file, &resources);
	if (status != B_OK)
		return Fail(path, ReasonFor(status));
	int32 index;
	std::string reason;
	if (!FindResource(&resources, line, &index, &reason))
		return Fail(path, reason);

	// Failure of LoadAt is told by a non-empty reason, not by the pointer, so the string
	// FindResource was given has to be cleared before it is used again.
	size_t size = 0;
	reason.clear();
	const void* data = LoadAt(&resources, index, &size, &reason);
	if (!reason.empty())
		return Fail(path, reason);

	std::string target = line.Has("-o") ? line.Value("-o") : "-";
	// Applies to PNG output as well as raw bytes, and comes before any decoding.
	if (RefusedForTerminal(target, line.Has("-o")))
		return 1;
	// Tested before the content is examined, so --raw gives an image's stored bytes too.
	if (line.Has("--raw"))
		return WriteOut(target, nullptr, data, size);
	ResourceContent content(data, size);
	// Content that is no image goes out unchanged, just as with --raw. Once it presents an image,
	// a failed decode is an error and does not fall back to the bytes.
	if (!content.PresentsImage())
		return WriteOut(target, nullptr, data, size);
	RgbaImage image;
	if (!content.Decode(&image, &reason))
		return Fail(path, reason);
	return WriteOut(target, &image, nullptr, 0);
}

int RunThumbnail(const Command& command, int argc, char** argv)
{
	CommandLine line({}, {});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (line.Words().size() != 3)
		return UsageError(command.usage, "give FILE, OUT.png and SIZE");
	const std::string& path = line.Words()[0];
	const std::string& target = line.Words()[1];
	char* end = nullptr;
	long size = strtol(line.Words()[2].c_str(), &end, 10);
	// The first test catches text with no digits, the second trailing characters: "64px" stops at
	// "p" and is refused. A number too large for long comes back as LONG_MAX or LONG_MIN and fails
	// the range test.
	if (end == line.Words()[2].c_str() || *end != '\0' || size < 1 || size > 4096)
		return UsageError(command.usage, "SIZE is a number of pixels from 1 to 4096");

	BFile file;
	BResources resources;
	status_t status = OpenForReading(path.c_str(), &file, &resources);
	if (status != B_OK)
		return Fail(path, ReasonFor(status));
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	// The first image that can be shown. When there are images but none of
	// them can (colour-mapped bitmaps, whose colours are in the platform's
	// palette), the user hears why rather than that there are none.
	std::string firstRefusal;
	// Goes in index order and stops at the first image that decodes. The result of writing that
	// one is final: if the output fails, later images are not tried.
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		size_t dataSize = 0;
		std::string reason;
		const void* data = LoadAt(&resources, i, &dataSize, &reason);
		ResourceContent content(data, dataSize);
		if (!content.PresentsImage())
			continue;
		RgbaImage image;
		if (!content.Decode(&image, &reason)) {
			// Only the earliest refusal is kept, so the message at the end concerns the first
			// image that could not be decoded.
			if (firstRefusal.empty())
				firstRefusal = reason;
			continue;
		}
		// The cast loses nothing, as size was limited to 4096 above.
		RgbaImage thumbnail = image.ScaledToFit(static_cast<int32>(size));
		return WriteOut(target, &thumbnail, nullptr, 0);
	}
	// Reached only when no image decoded; an empty firstRefusal then means that none was refused
	// with a reason.
	if (!firstRefusal.empty())
		return Fail(path, "no image that can be shown: " + firstRefusal);
	return Fail(path, "no bitmap or picture resource");
}
