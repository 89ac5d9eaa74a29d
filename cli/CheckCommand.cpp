// check: reads a file with the reader's checks, or strictly, and reports
// every finding; it changes nothing.
#include "CommandLine.h"
#include "Commands.h"
#include "OutputFile.h"
#include "ResourceTool.h"

#include <storage/File.h>
#include <storage/Resources.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Counted(size_t count, const char* one, const char* several)
{
	return std::to_string(count) + " " + (count == 1 ? one : several);
}

}  // namespace

// The findings are the command's output: faults one a line on stdout, in
// file order, so that they can be read or counted; warnings, which lose
// nothing, on stderr. A file with a fault ends the command as a failure
// does, with its verdict as the one line on stderr after the findings.
int RunCheck(const Command& command, int argc, char** argv)
{
	CommandLine line({}, {"--strict"});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (line.Words().size() != 1)
		return UsageError(command.usage, line.Words().empty() ? "no file given" : "one file only");
	const std::string& path = line.Words()[0];
	BFile file;
	status_t status = OpenInput(path.c_str(), &file);
	if (status == B_OK)
		status = file.InitCheck();
	if (status != B_OK)
		return Fail(path, ReasonFor(status));

	bool strict = line.Has("--strict");
	int32 count = 0;
	std::vector<BResources::CheckFinding> faults;
	std::vector<BResources::CheckFinding> warnings;
	status = BResources::CheckFile(&file,
		strict ? BResources::B_CHECK_STRICT : BResources::B_CHECK_READABLE, &count, &faults,
		&warnings);
	if (status != B_OK && status != B_BAD_DATA)
		return Fail(path, ReasonFor(status));
	if (status == B_BAD_DATA && faults.empty())
		faults.push_back({ReasonFor(status), 0});

	for (const BResources::CheckFinding& warning : warnings) {
		fprintf(stderr, "%s: %s: warning at offset %lld: %s\n", kProgramName, path.c_str(),
			static_cast<long long>(warning.offset), warning.reason.c_str());
	}
	for (const BResources::CheckFinding& fault : faults) {
		printf("fault at offset %lld: %s\n", static_cast<long long>(fault.offset),
			fault.reason.c_str());
	}
	if (faults.empty())
		printf("ok: %s\n", Counted(size_t(count), "resource", "resources").c_str());
	if (!FinishStandardOutput())
		return 1;
	if (faults.empty())
		return 0;
	return Fail(path, std::string(strict ? "failed the strict check: " : "damaged: ")
		+ Counted(faults.size(), "fault", "faults"));
}
