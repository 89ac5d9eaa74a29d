// convert: a resource file of either layout, PowerPC-era ones above all,
// rewritten as a compact x86 resource file with the same resources, in the
// same order and with the same bytes, which the other commands then change.
#include "CommandLine.h"
#include "Commands.h"
#include "OutputFile.h"
#include "ResourceTool.h"

#include <storage/File.h>
#include <storage/Resources.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {


}  // namespace

// OUT has no default: the one name at hand is FILE's own, and writing over
// it would take away the only copy of the file in its old layout, which no
// command can make again; any other name would be one the user must then
// go and find.
int RunConvert(const Command& command, int argc, char** argv)
{
	CommandLine line({"-o"}, {});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (line.Words().size() != 1)
		return UsageError(command.usage, line.Words().empty() ? "no file given" : "one file only");
	if (!line.Has("-o"))
		return UsageError(command.usage, "give -o OUT, the file to write");
	const std::string& path = line.Words()[0];
	std::string target = line.Value("-o");
	if (target.empty())
		return UsageError(command.usage, "-o takes a file name");
	std::error_code error;
	if (target != "-" && std::filesystem::equivalent(target, path, error))
		return Fail(target, "is the file converted and cannot be its output");

	BFile file;
	BResources resources;
	status_t status = OpenForReading(path.c_str(), &file, &resources);
	if (status != B_OK)
		return Fail(path, ReasonFor(status));

	// A damaged file converts into what a reader reads of it, which is how
	// what it still holds is saved; the user hears that the rest is not.
	int32 count = 0;
	std::vector<BResources::CheckFinding> faults;
	if (BResources::CheckFile(&file, BResources::B_CHECK_READABLE, &count, &faults, nullptr)
			== B_BAD_DATA && !faults.empty()) {
		fprintf(stderr, "%s: %s: warning: damaged (%zu %s; `tamsel-res check` lists them): "
			"the copy holds the %d %s a reader reads\n", kProgramName, path.c_str(),
			faults.size(), faults.size() == 1 ? "fault" : "faults", resources.CountResources(),
			resources.CountResources() == 1 ? "resource" : "resources");
	}

	OutputFile output(target);
	std::string reason;
	FILE* out = output.Open(&reason);
	if (out == nullptr)
		return output.Report(reason);
	// The copy is written to the descriptor, past whatever the stream holds.
	if (fflush(out) != 0)
		return output.Report(OutputFile::WriteFailure(errno));
	status = resources.WriteCopyTo(fileno(out));
	if (status != B_OK)
		return output.Report(ReasonFor(status));
	if (!output.Commit(&reason))
		return output.Report(reason);
	// Typed as a new resource file is; standard output, a device or a FIFO
	// is no file of ours to type.
	if (!output.Direct()) {
		BFile written(target.c_str(), B_READ_ONLY);
		if (written.InitCheck() == B_OK)
			TypeAsResourceFile(&written);
	}
	return 0;
}
