// remove and rename: one durable step each.
#include "CommandLine.h"
#include "Commands.h"
#include "ResourceTool.h"

#include <storage/File.h>
#include <storage/Resources.h>

#include <cstdio>
#include <string>

namespace {

// Opens FILE for writing and finds the resource the options name.
int Select(const Command& command, const CommandLine& line, BFile* file,
	BResources* resources, int32* index)
{
	// Both usage checks run before OpenForWriting, so a mistyped command never opens the file. The
	// callers take any nonzero result as the exit status and 0 as leave to go on.
	if (line.Words().size() != 1)
		return UsageError(command.usage, line.Words().empty() ? "no file given" : "one file only");
	std::string problem = SelectionProblem(line);
	if (!problem.empty())
		return UsageError(command.usage, problem);
	const std::string& path = line.Words()[0];
	status_t status = OpenForWriting(path.c_str(), false, file, resources);
	if (status != B_OK)
		return Fail(path, ReasonFor(status, *resources, path));
	std::string reason;
	if (!FindResource(resources, line, index, &reason))
		return Fail(path, reason);
	return 0;
}

}  // namespace

int RunRemove(const Command& command, int argc, char** argv)
{
	CommandLine line({"--id", "--name", "--index", "--type"}, {});
	// Here -1 means carry on; any other status, 0 included, ends the command as its exit status.
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	BFile file;
	BResources resources;
	// Holds no value until Select returns 0, so it must not be read on the failure path.
	int32 index;
	if (int result = Select(command, line, &file, &resources, &index))
		return result;
	status_t status = resources.RemoveResourceAt(index);
	return status == B_OK ? 0 : Fail(line.Words()[0], ReasonFor(status));
}

int RunRename(const Command& command, int argc, char** argv)
{
	CommandLine line({"--id", "--name", "--index", "--type", "--new-id", "--new-name"}, {});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	if (!line.Has("--new-id") && !line.Has("--new-name"))
		return UsageError(command.usage, "give --new-id, --new-name or both");
	// The new id is parsed before Select opens the file, so a malformed one ends as a usage error.
	// newIsCode only serves the wording of the duplicate message below.
	int32 newId = 0;
	bool newIsCode = false;
	if (line.Has("--new-id") && !ReadId(line.Value("--new-id"), &newId, &newIsCode))
		return UsageError(command.usage, IdProblem(line.Value("--new-id")));
	BFile file;
	BResources resources;
	int32 index;
	if (int result = Select(command, line, &file, &resources, &index))
		return result;
	const std::string& path = line.Words()[0];

	type_code type;
	int32 id;
	const char* name;
	size_t length;
	// Only type and id matter from this call: the loop below reuses name and length for each
	// resource it visits.
	resources.GetResourceInfo(index, &type, &id, &name, &length);
	// A type and id pair must stay unique, while the same id under another type is no clash.
	// Skipping index itself lets a resource with id 5 be given --new-id 5, for instance to change
	// its name in the same step.
	if (line.Has("--new-id")) {
		type_code otherType;
		int32 otherId;
		for (int32 i = 0; resources.GetResourceInfo(i, &otherType, &otherId, &name, &length); i++) {
			if (i != index && otherType == type && otherId == newId) {
				return Fail(path, "resource " + CodeText(type) + " " + IdText(newId, newIsCode)
					+ " is there already");
			}
		}
	} else {
		// RenameResourceAt takes an id in every case, so with --new-name alone the present one is
		// passed back.
		newId = id;
	}
	status_t status = resources.RenameResourceAt(index, newId, line.Value("--new-name"));
	return status == B_OK ? 0 : Fail(path, ReasonFor(status));
}
