// add: images into a resource file, by the window program's own road, all
// of them as one change.
#include "BatchProgress.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ImagePipeline.h"
#include "Progress.h"
#include "ResourceTool.h"

#include <import/ImageImport.h>
#include <storage/File.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The position of the first B_RAW_TYPE resource of each ID, as a lookup by
// ID finds it.
std::unordered_map<int32, int32> RawIndexes(BResources* resources)
{
	std::unordered_map<int32, int32> indexes;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources->GetResourceInfo(i, &type, &id, &name, &length); i++) {
		if (type == B_RAW_TYPE)
			indexes.emplace(id, i);
	}
	return indexes;
}

struct Failure {
	std::string file;
	std::string reason;
};

// Stores every image in the batch in the order given; the first image that
// cannot be read, or the first write that fails, ends it.
std::optional<Failure> StoreAll(ImagePipeline* pipeline, BResourceBatch* batch,
	const std::vector<std::string>& images, const std::string& path,
	const std::vector<int32>& existing, int32 firstId, const char* givenName)
{
	std::optional<BatchProgress> progress;
	if (images.size() > 1)
		progress.emplace(images.size());
	for (size_t i = 0; i < images.size(); i++) {
		if (Interrupted())
			return Failure{path, "interrupted"};
		std::unique_ptr<ImagePipeline::Image> image = pipeline->Next();
		if (image == nullptr)
			return Failure{path, ReasonFor(B_NO_MEMORY)};
		if (image->status != B_OK)
			return Failure{images[i], image->reason};
		std::string name = givenName != nullptr ? givenName
			: images[i] == "-" ? "stdin" : std::filesystem::path(images[i]).filename().string();
		status_t status = existing[i] >= 0
			? ReplaceWithArchive(batch, existing[i], &image->flattened, name.c_str())
			: StoreArchive(batch, &image->flattened, firstId + static_cast<int32>(i), name.c_str());
		pipeline->Done(std::move(image));
		if (status != B_OK)
			return Failure{path, ReasonFor(status)};
		if (progress)
			progress->Step();
	}
	if (Interrupted())
		return Failure{path, "interrupted"};
	status_t status = batch->Commit();
	if (status != B_OK)
		return Failure{path, ReasonFor(status)};
	return std::nullopt;
}

}  // namespace

int RunAdd(const Command& command, int argc, char** argv)
{
	CommandLine line({"--id", "--name"}, {"--picture", "--replace"});
	if (int status = ReadArguments(command, line, argc, argv); status != -1)
		return status;
	const std::vector<std::string>& words = line.Words();
	if (words.size() < 2)
		return UsageError(command.usage, words.empty() ? "no file given" : "no image given");
	const std::string& path = words[0];
	std::vector<std::string> images(words.begin() + 1, words.end());
	size_t count = images.size();

	int32 firstId = 0;
	bool isCode = false;
	if (line.Has("--id") && !ReadId(line.Value("--id"), &firstId, &isCode))
		return UsageError(command.usage, IdProblem(line.Value("--id")));
	if (isCode && count > 1)
		return UsageError(command.usage, "a four-character ID names one image only");
	if (static_cast<int64>(firstId) + static_cast<int64>(count - 1) > INT32_MAX)
		return UsageError(command.usage, "ID not valid: the IDs would pass 2147483647");

	// Standard input, and a FIFO, are read once, whole, before the file is
	// touched; the pipeline reads the copies.
	if (std::count(images.begin(), images.end(), "-") > 1)
		return UsageError(command.usage, "standard input (-) can be read only once");
	std::vector<std::string> sources = images;
	std::vector<int> spooled;
	struct Closer {
		std::vector<int>& fds;
		~Closer()
		{
			for (int fd : fds)
				close(fd);
		}
	} closer{spooled};
	for (size_t i = 0; i < count; i++) {
		int fd = -1;
		status_t status = SpoolInput(images[i].c_str(), &fd);
		if (status != B_OK)
			return Fail(images[i], ImageReasonFor(status));
		if (fd >= 0) {
			spooled.push_back(fd);
			sources[i] = SpooledPath(fd);
		}
	}

	BFile file;
	BResources resources;
	bool created = false;
	bool wasEmpty = false;
	status_t status = OpenForWriting(path.c_str(), true, &file, &resources, &created, &wasEmpty);
	if (status != B_OK)
		return Fail(path, ReasonFor(status, resources, path));

	// Everything that can be refused without reading an image is refused
	// before one is read.
	std::vector<int32> existing(count, -1);
	std::optional<Failure> failure;
	{
		std::unordered_map<int32, int32> indexes = RawIndexes(&resources);
		for (size_t i = 0; i < count && !failure; i++) {
			int32 id = firstId + static_cast<int32>(i);
			auto found = indexes.find(id);
			if (found == indexes.end())
				continue;
			if (!line.Has("--replace")) {
				failure = Failure{path, "resource 'RAWT' " + IdText(id, isCode)
					+ " is there already (--replace replaces it)"};
			}
			existing[i] = found->second;
		}
	}

	if (!failure) {
		// The batch writes each image as it comes and makes them last at
		// once; until then the file is as it was, and left so on failure.
		BResourceBatch batch(&resources);
		status = batch.InitCheck();
		if (status != B_OK) {
			failure = Failure{path, ReasonFor(status)};
		} else {
			bool progress = count == 1 && Progress::Wanted();
			ImagePipeline pipeline(sources, line.Has("--picture"), progress,
				ImagePipeline::ThreadsFor(count));
			failure = StoreAll(&pipeline, &batch, images, path, existing, firstId,
				line.Has("--name") ? line.Value("--name") : nullptr);
			if (failure) {
				pipeline.Stop();
				batch.Abandon();
			}
		}
	}
	if (!failure)
		return 0;
	if (created) {
		resources.Unset();
		unlink(path.c_str());
	} else if (wasEmpty) {
		// It was empty, and is so again before another writer may come.
		file.SetSize(0);
		resources.Unset();
	}
	// An interruption is told by the way the process ends.
	if (Interrupted())
		return 1;
	return Fail(failure->file, failure->reason);
}
