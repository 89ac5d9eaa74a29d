// Binding the window to a resource file, and describing what the file holds.
#include "TSWindow.h"

#include <app/Message.h>
#include <codes/Codes.h>
#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>
#include <storage/Path.h>
#include <storage/Resources.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kResourceFileType = "application/x-be-resource";

// The name must stand for one entry inside the chosen folder.
bool IsUsableLeafName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
		return false;
	return strchr(name, '/') == nullptr;
}

}  // namespace

void TSWindow::OpenFile(BMessage* message)
{
	fResources = new BResources();

	entry_ref ref;
	status_t status = message->FindRef("refs", &ref);
	if (status == B_OK)
		status = BindExistingFile(ref);
	if (status != B_OK) {
		ReleaseResources();
		std::string text = std::string("The File Named ") + ref.Name() + " Could Not Be Opened";
		Alert("FileError", text.c_str());
		return;
	}
	fCount = fResources->CountResources();
	ListResources(ref.Name());
}

status_t TSWindow::BindExistingFile(const entry_ref& ref)
{
	BFile file(&ref, B_READ_WRITE);
	status_t status = file.InitCheck();
	if (status != B_OK)
		return status;
	return fResources->SetTo(&file, false);
}

void TSWindow::SaveAsFile(BMessage* message)
{
	// A request can arrive while another file is open (its panel was on
	// screen before that file was opened); that file is let go first.
	ReleaseResources();

	entry_ref directory;
	const char* name = nullptr;
	// The name is read first so that the alert can show it either way.
	status_t nameStatus = message->FindString("name", &name);
	status_t status = message->FindRef("directory", &directory);
	if (status == B_OK)
		status = nameStatus;
	if (status == B_OK && !IsUsableLeafName(name))
		status = B_BAD_VALUE;
	if (status == B_OK)
		status = CreateResourceFile(directory, name);
	if (status != B_OK) {
		ReleaseResources();
		std::string text = std::string("The File Named ") + (name != nullptr ? name : "")
			+ " Could Not Be Created.";
		Alert("FileError", text.c_str());
		return;
	}
	Append("Created File: ");
	SingleLine(name);
}

status_t TSWindow::CreateResourceFile(const entry_ref& directory, const char* name)
{
	BDirectory folder;
	status_t status = folder.SetTo(&directory);
	if (status == B_OK)
		status = folder.InitCheck();
	if (status != B_OK)
		return status;

	BPath path;
	status = path.SetTo(&folder, name, false);
	if (status == B_OK)
		status = path.InitCheck();
	if (status != B_OK)
		return status;

	BFile file(path.Path(), B_READ_WRITE | B_CREATE_FILE);
	status = file.InitCheck();
	if (status != B_OK)
		return status;

	fResources = new BResources();
	status = fResources->SetTo(&file, true);
	if (status != B_OK)
		return status;

	BNodeInfo info;
	info.SetTo(&file);
	info.SetType(kResourceFileType);
	return B_OK;
}

void TSWindow::ListResources(const char* name)
{
	Append("Resources Found In: ");
	SingleLine(name);
	for (int32 index = 0; ShowResource(index); index++)
		;
}

bool TSWindow::ShowResource(int32 index)
{
	type_code type = 0;
	int32 id = 0;
	const char* name = nullptr;
	size_t length = 0;
	if (fResources == nullptr
		|| !fResources->GetResourceInfo(index, &type, &id, &name, &length))
		return false;

	char line[256];
	snprintf(line, sizeof(line), "Index = %3ld  Length = %ld", static_cast<long>(index) + 1,
		static_cast<long>(length));
	SingleLine(line);

	Append("Type  = ");
	TypeString(type, line);
	SingleLine(line);

	Append("ID    = ");
	Long2Str(id, line);
	SingleLine(line);

	// Names in opened files can be longer than any fixed line buffer.
	std::string nameLine = std::string("Name  = ") + (name != nullptr ? name : "");
	SingleLine(nameLine.c_str());

	NewLine();
	return true;
}
