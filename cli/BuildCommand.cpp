// build: a resource file from its definition, all of it as one change.
#include "CommandLine.h"
#include "Commands.h"
#include "Definition.h"
#include "ImagePipeline.h"
#include "OutputFile.h"
#include "ResourceTool.h"

#include <storage/File.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {


struct Failure {
	std::string file;
	std::string reason;
};

std::string Folder(const std::string& path)
{
	std::string folder = std::filesystem::path(path).parent_path().string();
	return folder.empty() ? "." : folder;
}

// A new file beside path, for what replaces it once complete. Its mode is
// what a new file of the user's gets.
int CreateBeside(const std::string& path, std::string* temporary)
{
	std::string leaf = std::filesystem::path(path).filename().string();
	for (int attempt = 0; attempt < 100; attempt++) {
		*temporary = Folder(path) + "/." + leaf + ".build-" + std::to_string(getpid()) + "-"
			+ std::to_string(attempt);
		int fd = open(temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	errno = EEXIST;
	return -1;
}

status_t StatusOfErrno()
{
	switch (errno) {
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case ENOSPC:
		case EDQUOT:
			return B_DEVICE_FULL;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		default:
			return B_IO_ERROR;
	}
}

// Gives the finished temporary the path's name, and makes the name last.
status_t PutInPlace(const std::string& temporary, const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (rename(temporary.c_str(), path.c_str()) != 0)
		return StatusOfErrno();
	int folder = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return StatusOfErrno();
	int synced = fsync(folder);
	close(folder);
	return synced == 0 ? B_OK : StatusOfErrno();
}

// Writes bytes to path as OutputFile writes: a regular file complete or
// not at all, anything else directly. One line on failure.
int WriteWhole(const std::string& path, const std::string& bytes)
{
	OutputFile output(path);
	std::string reason;
	FILE* out = output.Open(&reason);
	if (out == nullptr)
		return output.Report(reason);
	errno = 0;
	if (fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
		return output.Report(OutputFile::WriteFailure(errno));
	if (!output.Commit(&reason))
		return output.Report(reason);
	return 0;
}

// Copies a finished file to an output written directly (standard output,
// a device, a FIFO).
int CopyOut(const std::string& from, const std::string& path)
{
	std::ifstream in(from, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	if (!in && !in.eof())
		return Fail(path, "cannot be written: the built file cannot be read back");
	return WriteWhole(path, bytes.str());
}

// A name as make reads it in a rule.
std::string ForMake(const std::string& path)
{
	std::string text;
	for (char c : path) {
		if (c == ' ' || c == '\t' || c == '#' || c == ':' || c == '\\')
			text += '\\';
		if (c == '$')
			text += '$';
		text += c;
	}
	return text;
}

// As a compiler's -MD -MP writes it: the output depends on the definition
// and every file it names, and each of those is a target of its own, so that
// make does not stop when one of them is removed.
std::string Dependencies(const std::string& output, const std::string& definitionPath,
	const std::vector<std::string>& files)
{
	std::vector<std::string> needed{definitionPath};
	for (const std::string& file : files) {
		if (file != definitionPath)
			needed.push_back(file);
	}
	std::string text = ForMake(output) + ":";
	for (const std::string& file : needed)
		text += " \\\n  " + ForMake(file);
	text += "\n";
	for (const std::string& file : needed)
		text += "\n" + ForMake(file) + ":\n";
	return text;
}

// Every resource in order; images come from the pipeline of their mode,
// each handing its images out in the order they were given.
std::optional<Failure> WriteAll(const std::vector<DefinedResource>& resources,
	BResourceBatch* batch, ImagePipeline* bitmaps, ImagePipeline* pictures,
	const std::string& path)
{
	for (const DefinedResource& resource : resources) {
		const char* name = resource.named ? resource.name.c_str() : nullptr;
		if (!resource.isImage) {
			status_t status = batch->AddResource(resource.type, resource.id,
				resource.data.data(), resource.data.size(), name);
			if (status != B_OK)
				return Failure{path, ReasonFor(status)};
			continue;
		}
		ImagePipeline* pipeline = resource.picture ? pictures : bitmaps;
		std::unique_ptr<ImagePipeline::Image> image = pipeline->Next();
		if (image == nullptr)
			return Failure{path, ReasonFor(B_NO_MEMORY)};
		if (image->status != B_OK)
			return Failure{resource.imageWhere, image->reason + ": " + resource.imageText};
		status_t status = batch->AddResource(resource.type, resource.id, &image->flattened,
			name);
		pipeline->Done(std::move(image));
		if (status != B_OK)
			return Failure{path, ReasonFor(status)};
	}
	status_t status = batch->Commit();
	if (status != B_OK)
		return Failure{path, ReasonFor(status)};
	return std::nullopt;
}

std::optional<Failure> Build(const std::vector<DefinedResource>& resources,
	const std::string& temporary, const std::string& path)
{
	BFile file(temporary.c_str(), B_READ_WRITE);
	status_t status = file.InitCheck();
	BResources written;
	if (status == B_OK)
		status = written.SetTo(&file, true);
	if (status != B_OK)
		return Failure{path, ReasonFor(status)};
	TypeAsResourceFile(&file);

	std::vector<std::string> images[2];
	for (const DefinedResource& resource : resources) {
		if (resource.isImage)
			images[resource.picture ? 1 : 0].push_back(resource.image);
	}
	BResourceBatch batch(&written);
	status = batch.InitCheck();
	if (status != B_OK)
		return Failure{path, ReasonFor(status)};
	std::unique_ptr<ImagePipeline> pipelines[2];
	for (int mode = 0; mode < 2; mode++) {
		if (!images[mode].empty()) {
			size_t count = images[mode].size();
			pipelines[mode] = std::make_unique<ImagePipeline>(std::move(images[mode]), mode == 1,
				false, ImagePipeline::ThreadsFor(count));
		}
	}
	std::optional<Failure> failure = WriteAll(resources, &batch, pipelines[0].get(),
		pipelines[1].get(), path);
	if (failure) {
		for (std::unique_ptr<ImagePipeline>& pipeline : pipelines) {
			if (pipeline != nullptr)
				pipeline->Stop();
		}
		batch.Abandon();
	}
	return failure;
}

int WriteDependencies(const CommandLine& line, const std::string& output,
	const std::string& definitionPath, const Definition& definition)
{
	if (!line.Has("--deps"))
		return 0;
	return WriteWhole(line.Value("--deps"),
		Dependencies(output, definitionPath, definition.Files()));
}

}  // namespace

int RunBuild(const Command& command, int argc, char** argv)
{
	CommandLine line({"-o", "--deps"}, {});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	const std::vector<std::string>& words = line.Words();
	if (words.size() != 1)
		return UsageError(command.usage, words.empty() ? "no definition given"
			: "one definition at a time");
	const std::string& definitionPath = words[0];
	std::string output = line.Has("-o") ? line.Value("-o")
		: std::filesystem::path(definitionPath).replace_extension(".rsrc").string();
	if (output.empty())
		return UsageError(command.usage, "-o takes a file name");

	// Everything is read and checked before anything is written.
	Definition definition;
	if (!definition.ReadFile(definitionPath)) {
		fprintf(stderr, "%s: %s\n", kProgramName, definition.Error().c_str());
		return 1;
	}

	// A build never replaces what it reads.
	std::vector<std::string> inputs{definitionPath};
	inputs.insert(inputs.end(), definition.Files().begin(), definition.Files().end());
	for (const std::string& input : inputs) {
		std::error_code error;
		if (std::filesystem::equivalent(output, input, error))
			return Fail(output, "is read by the build (" + input + ") and cannot be its output");
	}

	// The file is made beside the one it replaces (where links lead), or,
	// for an output that is no regular file, among the temporary files and
	// copied there: nothing is renamed over a device or a FIFO.
	bool direct = false;
	std::string reason;
	std::string place = OutputFile::ReplacedFile(output, &direct, &reason);
	if (place.empty() && !direct)
		return Fail(output, reason);
	if (direct)
		place = (std::filesystem::temp_directory_path() / "tamsel-res-build").string();
	std::string temporary;
	int fd = CreateBeside(place, &temporary);
	if (fd < 0)
		return Fail(output, ReasonFor(StatusOfErrno()));
	close(fd);
	std::optional<Failure> failure = Build(definition.Resources(), temporary, output);
	if (!failure && direct) {
		int copied = CopyOut(temporary, output);
		unlink(temporary.c_str());
		return copied != 0 ? copied : WriteDependencies(line, output, definitionPath, definition);
	}
	// A file replaced keeps its mode.
	struct stat replaced;
	if (!failure && stat(place.c_str(), &replaced) == 0)
		chmod(temporary.c_str(), replaced.st_mode & 0777);
	if (!failure) {
		status_t status = PutInPlace(temporary, place);
		if (status != B_OK)
			failure = Failure{output, ReasonFor(status)};
	}
	if (failure) {
		unlink(temporary.c_str());
		if (failure->file == output)
			return Fail(failure->file, failure->reason);
		// A definition's place comes with its own "file:line:column".
		fprintf(stderr, "%s: %s: %s\n", kProgramName, failure->file.c_str(),
			failure->reason.c_str());
		return 1;
	}
	return WriteDependencies(line, output, definitionPath, definition);
}
