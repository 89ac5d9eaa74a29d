// add: images into a resource file, by the window program's own road.
#include "CommandLine.h"
#include "Commands.h"
#include "Progress.h"
#include "ResourceTool.h"

#include <app/Message.h>
#include <import/ImageImport.h>
#include <interface/Bitmap.h>
#include <interface/View.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Prepared {
	std::string image;
	std::string name;
	int32 id;
	// Kept whole rather than flattened: it goes to the file from where it
	// holds the pixels, so they are never copied.
	std::unique_ptr<BMessage> archive;
};

// A view to record pictures in, on a bitmap rather than in a window: no
// display is needed. Its pen stays at the origin, as the window's does.
class PictureRecorder {
public:
	PictureRecorder() : fCanvas(BRect(0, 0, 0, 0), B_RGBA32, true)
	{
		fView = new BView(fCanvas.Bounds(), "picture", B_FOLLOW_NONE, 0);
		fCanvas.AddChild(fView);
	}

	status_t Record(BMessage* archive)
	{
		if (!fCanvas.Lock())
			return B_ERROR;
		status_t status = RecordPicture(fView, archive);
		fCanvas.Unlock();
		return status;
	}

private:
	BBitmap fCanvas;
	BView* fView;   // belongs to the canvas
};

status_t Prepare(const std::string& image, bool picture, PictureRecorder* recorder,
	Prepared* prepared, std::string* reason)
{
	BFile file(image.c_str(), B_READ_ONLY);
	status_t status = file.InitCheck();
	if (status != B_OK) {
		*reason = ReasonFor(status);
		return status;
	}
	auto archive = std::make_unique<BMessage>(kImportArchive);
	if (Progress::Wanted()) {
		Progress progress(image, &file);
		status = TranslateImage(&progress, archive.get());
	} else {
		status = TranslateImage(&file, archive.get());
	}
	if (status == B_OK && picture)
		status = recorder->Record(archive.get());
	// Flattening fails here, before the file is touched, as it would have.
	if (status == B_OK && archive->FlattenedSize() <= 0)
		status = B_ERROR;
	if (status == B_OK)
		prepared->archive = std::move(archive);
	if (status != B_OK)
		*reason = ImageReasonFor(status);
	return status;
}

int32 IndexOf(BResources* resources, type_code wantedType, int32 wantedId)
{
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources->GetResourceInfo(i, &type, &id, &name, &length); i++) {
		if (type == wantedType && id == wantedId)
			return i;
	}
	return -1;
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
	size_t count = words.size() - 1;

	int32 firstId = 0;
	bool isCode = false;
	if (line.Has("--id") && !ReadId(line.Value("--id"), &firstId, &isCode))
		return Fail(path, std::string("ID not valid: ") + line.Value("--id"));
	if (isCode && count > 1)
		return UsageError(command.usage, "a four-character ID names one image only");
	if (static_cast<int64>(firstId) + static_cast<int64>(count - 1) > INT32_MAX)
		return Fail(path, "ID not valid: the IDs would pass 2147483647");

	// Every image is translated before the file is touched: an image that
	// cannot be read leaves the file as it was.
	std::unique_ptr<PictureRecorder> recorder;
	if (line.Has("--picture"))
		recorder = std::make_unique<PictureRecorder>();
	std::vector<Prepared> prepared(count);
	for (size_t i = 0; i < count; i++) {
		const std::string& image = words[i + 1];
		std::string reason;
		if (Prepare(image, line.Has("--picture"), recorder.get(), &prepared[i], &reason) != B_OK)
			return Fail(image, reason);
		prepared[i].image = image;
		prepared[i].id = firstId + static_cast<int32>(i);
		prepared[i].name = line.Has("--name") ? line.Value("--name")
			: std::filesystem::path(image).filename().string();
	}

	BFile file;
	BResources resources;
	bool created = false;
	status_t status = OpenForWriting(path.c_str(), true, &file, &resources, &created);
	if (status != B_OK)
		return Fail(path, ReasonFor(status));

	std::vector<int32> existing(count, -1);
	for (size_t i = 0; i < count; i++) {
		existing[i] = IndexOf(&resources, B_RAW_TYPE, prepared[i].id);
		if (existing[i] >= 0 && !line.Has("--replace")) {
			return Fail(path, "resource 'RAWT' " + std::to_string(prepared[i].id)
				+ " is there already (--replace replaces it)");
		}
	}

	for (size_t i = 0; i < count; i++) {
		const Prepared& item = prepared[i];
		if (existing[i] >= 0)
			status = ReplaceWithArchive(&resources, existing[i], item.archive.get(), item.name.c_str());
		else
			status = StoreArchive(&resources, item.archive.get(), item.id, item.name.c_str());
		if (status == B_OK)
			continue;
		// Take back what this run added, so that a failed add leaves the file
		// as it found it (a replaced resource stays replaced).
		for (size_t k = i; k-- > 0;) {
			if (existing[k] < 0)
				resources.RemoveResource(B_RAW_TYPE, prepared[k].id);
		}
		if (created) {
			resources.Unset();
			unlink(path.c_str());
		}
		return Fail(path, ReasonFor(status));
	}
	return 0;
}
