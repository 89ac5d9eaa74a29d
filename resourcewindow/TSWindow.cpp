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
#include <storage/FilePanel.h>
#include <storage/Resources.h>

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
