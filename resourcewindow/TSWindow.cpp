// The main window: its menus and panels, the commands they send, and the
// steps of opening, creating, listing and importing; TSResourceFile and
// TSImageImport do the work on the file and the image.
#include "TSWindow.h"

#include <app/AppDefs.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Alert.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/View.h>
#include <namedialog/TSEditWindow.h>
#include <storage/Entry.h>
#include <storage/FilePanel.h>
#include <storage/Resources.h>

#include "TSImageImport.h"
#include "TSResourceFile.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* const kAddBitmapLabel = "Add BBitmap\xE2\x80\xA6";
const char* const kAddPictureLabel = "Add BPicture\xE2\x80\xA6";
const char* const kSaveAsPictureLabel = "Save As BPicture";
const char* const kSaveAsBitmapLabel = "Save As BBitmap";

}  // namespace

TSWindow::TSWindow(BRect frame, const char* title)
	:
	WTextWindow(frame, title, B_DOCUMENT_WINDOW, B_NOT_CLOSABLE),
	fOpenPanel(nullptr),
	fSavePanel(nullptr),
	fResources(nullptr),
	fNewItem(nullptr),
	fOpenItem(nullptr),
	fAddItem(nullptr),
	fCloseItem(nullptr),
	fTypeItem(nullptr),
	fArchive(nullptr),
	fPictureView(nullptr),
	fCount(0),
	fBitmapMode(true)
{
	BuildFileMenu();
	BuildDataMenu();
	BuildPanels();

	// Pictures are recorded in a view attached to this window, placed where
	// the user never sees it.
	fPictureView = new BView(BRect(1000, 1000, 2000, 2000), "", B_FOLLOW_NONE, 0);
	AddChild(fPictureView);

	fArchive = new BMessage(kMsgArchive);
}

TSWindow::~TSWindow()
{
	delete fResources;
	delete fOpenPanel;
	delete fSavePanel;
	delete fArchive;
}

void TSWindow::BuildFileMenu()
{
	BMenuItem* quitItem = fFileMenu->RemoveItem(static_cast<int32>(0));

	fNewItem = new BMenuItem("New Resource", new BMessage(kMsgNewResource));
	fFileMenu->AddItem(fNewItem);
	fOpenItem = new BMenuItem("Open Resource", new BMessage(kMsgOpenResource));
	fFileMenu->AddItem(fOpenItem);
	fCloseItem = new BMenuItem("Close Resource", new BMessage(kMsgCloseResource));
	fFileMenu->AddItem(fCloseItem);
	fFileMenu->AddSeparatorItem();
	fAddItem = new BMenuItem(kAddBitmapLabel, new BMessage(kMsgOpenResource));
	fFileMenu->AddItem(fAddItem);

	fFileMenu->AddSeparatorItem();
	fFileMenu->AddItem(quitItem);
}

void TSWindow::BuildDataMenu()
{
	BMenu* dataMenu = new BMenu("Data", B_ITEMS_IN_COLUMN);
	fTypeItem = new BMenuItem(kSaveAsPictureLabel, new BMessage(kMsgToggleType));
	dataMenu->AddItem(fTypeItem);
	fMenuBar->AddItem(dataMenu);
}

void TSWindow::BuildPanels()
{
	fOpenPanel = new BFilePanel(B_OPEN_PANEL, nullptr, nullptr, 0, true, nullptr, nullptr,
		false, true);
	BMessenger self(this);
	fOpenPanel->SetTarget(self);

	fSavePanel = new BFilePanel(B_SAVE_PANEL, nullptr, nullptr, 0, true, nullptr, nullptr,
		false, true);
	fSavePanel->SetSaveText("Untitled.rsrc");
	fSavePanel->SetTarget(self);
}

void TSWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgNewResource:
			fSavePanel->Show();
			break;
		case kMsgOpenResource:
			fOpenPanel->Show();
			break;
		case kMsgCloseResource:
			ReleaseResources();
			ClearText();
			break;
		case B_REFS_RECEIVED:
			if (fResources == nullptr) {
				ClearText();
				OpenFile(message);
			} else
				GetBitmap(message);
			break;
		case B_SAVE_REQUESTED:
			fCount = 0;
			SaveAsFile(message);
			break;
		case kMsgAddBitmap:
		{
			int32 id = message->FindInt32("IDNum");
			const char* name = message->FindString("ResName");
			AddBitmap(id, name);
			break;
		}
		case kMsgToggleType:
			ToggleMode();
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

void TSWindow::MenusBeginning()
{
	bool fileOpen = fResources != nullptr;
	fAddItem->SetEnabled(fileOpen);
	fOpenItem->SetEnabled(!fileOpen);
	fNewItem->SetEnabled(!fileOpen);
	fCloseItem->SetEnabled(fileOpen);
}

void TSWindow::OpenFile(BMessage* message)
{
	fResources = new BResources();

	entry_ref ref;
	status_t status = message->FindRef("refs", &ref);
	if (status == B_OK)
		status = TSResourceFile::Open(ref, fResources);
	if (status != B_OK) {
		ReleaseResources();
		std::string text = std::string("The File Named ") + ref.Name() + " Could Not Be Opened";
		Alert("FileError", text.c_str());
		return;
	}
	fCount = fResources->CountResources();
	ListResources(ref.Name());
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
	std::unique_ptr<BResources> created;
	if (status == B_OK)
		status = TSResourceFile::Create(directory, name, &created);
	if (status != B_OK) {
		std::string text = std::string("The File Named ") + (name != nullptr ? name : "")
			+ " Could Not Be Created.";
		Alert("FileError", text.c_str());
		return;
	}
	fResources = created.release();
	Append("Created File: ");
	SingleLine(name);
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
	TSResourceFile::Description description;
	if (!TSResourceFile::Describe(fResources, index, &description))
		return false;

	char line[256];
	snprintf(line, sizeof(line), "Index = %3ld  Length = %ld", static_cast<long>(index) + 1,
		static_cast<long>(description.length));
	SingleLine(line);

	Append("Type  = ");
	SingleLine(description.type.c_str());

	Append("ID    = ");
	SingleLine(description.id.c_str());

	SingleLine(("Name  = " + description.name).c_str());

	NewLine();
	return true;
}

void TSWindow::GetBitmap(BMessage* message)
{
	fArchive->MakeEmpty();

	entry_ref ref;
	if (message->FindRef("refs", &ref) != B_OK)
		return;

	switch (TSImageImport::Translate(ref, fArchive)) {
		case TSImageImport::kCannotOpen:
			Alert("BmAlert", "Can't Open Bitmap File.");
			return;
		case TSImageImport::kCannotTranslate:
			Alert("BmAlert", "Can't Translate Bitmap.");
			return;
		case TSImageImport::kTranslated:
			break;
	}

	// The dialog shows itself and deletes itself when it is done.
	new TSEditWindow(ref.Name(), BRect(0, 0, 0, 0), nullptr, B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
}

void TSWindow::AddBitmap(int32 id, const char* name)
{
	// Nothing to write to, or nothing imported to write: the request does
	// not belong to an import that is still waiting.
	if (fResources == nullptr || fArchive->IsEmpty()) {
		fArchive->MakeEmpty();
		return;
	}

	status_t status = B_OK;
	if (!fBitmapMode)
		status = TSImageImport::RecordPicture(fPictureView, fArchive);
	if (status == B_OK)
		status = TSImageImport::Store(fResources, fArchive, id, name);
	fArchive->MakeEmpty();
	if (status != B_OK) {
		// A change can fail after it reached the file (the folder holding
		// it could not be synced); the count follows what the file holds.
		fCount = fResources->CountResources();
		// This runs in the application's thread with the window locked:
		// waiting here would leave the window unable to redraw.
		Alert("BmAlert", "Can't Add Resource.", false);
		return;
	}

	SingleLine(fBitmapMode ? "New BBitmap Added:" : "New BPicture Added:");
	int32 position = fCount;
	fCount++;
	ShowResource(position);
}

void TSWindow::ReleaseResources()
{
	// Deleting the object is what lets go of the file.
	delete fResources;
	fResources = nullptr;
}

void TSWindow::ToggleMode()
{
	fBitmapMode = !fBitmapMode;
	fTypeItem->SetLabel(fBitmapMode ? kSaveAsPictureLabel : kSaveAsBitmapLabel);
	fAddItem->SetLabel(fBitmapMode ? kAddBitmapLabel : kAddPictureLabel);
}

void TSWindow::Alert(const char* title, const char* text, bool wait)
{
	BAlert* alert = new BAlert(title, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
		B_INFO_ALERT);
	if (wait)
		alert->Go();
	else
		alert->Go(nullptr);
}
