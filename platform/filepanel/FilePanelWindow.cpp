/*
 * Builds and runs a panel in which the user walks through folders and picks files to open or a
 * name to save under. Keys are looked at in DispatchMessage before any view gets them, while
 * clicks arrive in MessageReceived, and both lead to the same methods. SetFolder is where fFolder
 * changes and the list is refilled; it also clears the note, so a caller with something to say
 * sets its note afterwards. A finished choice leaves through SendRefs or SendSave, which both end
 * in Done. The name field and its New Folder button exist only in save panels, and their pointers
 * stay null otherwise.
 */
#include "detail/FilePanelWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../app/AppDefs.h"
#include "../app/Application.h"
#include "../app/Invoker.h"
#include "../app/Message.h"
#include "../interface/Alert.h"
#include "../interface/Button.h"
#include "../interface/InterfaceDefs.h"
#include "../interface/TextControl.h"
#include "../interface/TextView.h"
#include "detail/FilePanelCheckBox.h"
#include "detail/FilePanelFolder.h"
#include "detail/FilePanelList.h"
#include "detail/FilePanelNote.h"

namespace platform::detail {

namespace {

enum : uint32 {
	kMsgCancel = '_FPc',
	kMsgConfirm = '_FPo',
	kMsgParent = '_FPp',
	kMsgToggleHidden = '_FPh',
	kMsgReplaceAnswer = '_FPr',
	kMsgNewFolder = '_FPn',
};

// A BRect includes both edges, so the window's frame runs from 0 to 519 across and from 0 to 379
// down.
constexpr float kWidth = 520;
constexpr float kHeight = 380;
constexpr float kMargin = 10;
constexpr float kSpacing = 8;
// The index of "Replace" in the alert that AskToReplace builds, where "Cancel" is 0. The two must
// change together.
constexpr int32 kReplaceButton = 1;

const char* const kUnreadable = "This folder cannot be read.";

// True when the event is exactly this one byte; empty and multi-byte input never match. A
// lower-case letter also matches its capital, which Shift or Caps Lock may produce: for 'n' the
// second test computes 'n' - 'a' + 'A', which is 'N'.
bool IsKey(const char* bytes, char key)
{
	if (bytes == nullptr || bytes[0] == '\0' || bytes[1] != '\0')
		return false;
	const char c = bytes[0];
	return c == key || (key >= 'a' && key <= 'z' && c == key - 'a' + 'A');
}

}  // namespace

// Static because the constructor calls it while the BWindow base is still being set up, before the
// members here exist.
std::string FilePanelWindow::TitleFor(file_panel_mode mode)
{
	const char* action = mode == B_SAVE_PANEL ? "Save" : "Open";
	if (be_app == nullptr)
		return action;
	// The cuts run in order: "application/x-vnd.Foo.Editor" becomes "x-vnd.Foo.Editor", then
	// "Foo.Editor", then "Editor", which gives "Editor: Open". With no further dot, as in
	// "x-vnd.Foo-Editor", the name stays "Foo-Editor". If nothing is left, the title is the action
	// alone.
	std::string name = be_app->Signature();
	if (const size_t slash = name.rfind('/'); slash != std::string::npos)
		name.erase(0, slash + 1);
	if (name.rfind("x-vnd.", 0) == 0)
		name.erase(0, 6);
	if (const size_t dot = name.rfind('.'); dot != std::string::npos)
		name.erase(0, dot + 1);
	return name.empty() ? action : name + ": " + action;
}

// Node flavors of 0 mean files only, and multiple selection is dropped for save panels, which
// produce a single name. The filter is kept as a plain pointer and is not deleted here, so it has
// to stay alive as long as the panel may list a folder.
FilePanelWindow::FilePanelWindow(file_panel_mode mode, const BMessenger& target,
	const std::string& folder, uint32 nodeFlavors, bool multiple, const BMessage* message,
	BRefFilter* filter, bool hideWhenDone)
	: BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), TitleFor(mode).c_str(), B_TITLED_WINDOW,
		  B_NOT_ZOOMABLE),
	  fMode(mode),
	  fTarget(target),
	  fFilter(filter),
	  fNodeFlavors(nodeFlavors == 0 ? static_cast<uint32>(B_FILE_NODE) : nodeFlavors),
	  fMultiple(multiple && mode == B_OPEN_PANEL),
	  fHideWhenDone(hideWhenDone)
{
	SetPanelMessage(message);
	// Build has to come before SetFolder, which uses the list, the location field and the note
	// without checking them for null.
	Build();
	SetFolder(folder);
	SetSizeLimits(380, 10000, 260, 10000);
}

FilePanelWindow::~FilePanelWindow() = default;

// The top row: Parent on the left, the hidden files box on the right and
// the location field between them. Returns Parent's frame, which the rest
// of the panel is placed by. Here, as everywhere in the panel, children are
// added in the order they are read, left to right and row by row: that is
// the order Tab visits them in.
BRect FilePanelWindow::AddTopRow(BView* root)
{
	const BRect bounds = Bounds();
	auto parent = std::make_unique<BButton>(BRect(0, 0, 10, 10), "_parent_", "Parent",
		new BMessage(kMsgParent));
	parent->ResizeToPreferred();
	parent->MoveTo(kMargin, kMargin);
	fParentButton = parent.get();
	const BRect buttonFrame = parent->Frame();

	auto hidden = std::make_unique<FilePanelCheckBox>(BRect(0, 0, 10, 10), "Hidden files",
		new BMessage(kMsgToggleHidden), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	float hiddenWidth = 0;
	float hiddenHeight = 0;
	hidden->GetPreferredSize(&hiddenWidth, &hiddenHeight);
	hidden->ResizeTo(hiddenWidth, hiddenHeight);
	// The view's right edge lands on the margin: for a box 100 wide, left is 519 - 10 - 100 = 409
	// and right is 509.
	hidden->MoveTo(bounds.right - kMargin - hiddenWidth,
		std::floor(buttonFrame.top + (buttonFrame.Height() - hiddenHeight) / 2));
	fHidden = hidden.get();

	auto location = std::make_unique<BTextControl>(BRect(0, 0, 100, 10), "_location_",
		"Location:", "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	location->ResizeToPreferred();
	const float fieldHeight = location->Bounds().Height();
	const float locationLeft = buttonFrame.right + kSpacing;
	// The hidden files box must already be placed, since the field takes what is left of it. With
	// Parent ending at 90 and the box starting at 409, the field starts at 98 and is 409 - 16 - 98
	// = 295 wide, ending 16 short of the box.
	location->ResizeTo(fHidden->Frame().left - kSpacing * 2 - locationLeft, fieldHeight);
	location->MoveTo(locationLeft,
		std::floor(buttonFrame.top + (buttonFrame.Height() - fieldHeight) / 2));
	fLocation = location.get();
	// The view tree owns the controls from here on; the member pointers only borrow them.
	root->AddChild(parent.release());
	root->AddChild(location.release());
	root->AddChild(hidden.release());
	return buttonFrame;
}

// The save panel's row above the buttons: the name field, and the button
// that makes a folder at its right. Returns the row's top.
float FilePanelWindow::AddNameRow(BView* root, float rowTop)
{
	const BRect bounds = Bounds();
	auto button = std::make_unique<BButton>(BRect(0, 0, 10, 10), "_new_folder_button_",
		"New Folder", new BMessage(kMsgNewFolder), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	button->ResizeToPreferred();
	auto name = std::make_unique<BTextControl>(BRect(0, 0, 100, 10), "_name_", "Name:", "",
		nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	name->ResizeToPreferred();
	// Lines the two text fields up under each other, so AddTopRow must have run first.
	name->SetDivider(fLocation->Divider());

	// The taller control sets the height of the row, and each control is then centred in it.
	const float height = std::max(name->Bounds().Height(), button->Bounds().Height());
	const float top = rowTop - kSpacing - height;
	button->MoveTo(bounds.right - kMargin - button->Bounds().Width(),
		top + std::floor((height - button->Bounds().Height()) / 2));
	// The field starts at the left margin, so the margin comes off its width too: with the button
	// at 400 it is 382 wide and ends at 392, one spacing before the button.
	name->ResizeTo(button->Frame().left - kSpacing - kMargin, name->Bounds().Height());
	name->MoveTo(kMargin, top + std::floor((height - name->Bounds().Height()) / 2));
	fName = name.get();
	fNewFolderButton = button.get();
	root->AddChild(name.release());
	root->AddChild(button.release());
	return top;
}

// Positions are worked out from the edges inwards: top row, bottom row, then the list between
// them. The order of the AddChild calls is separate from that and follows reading order.
void FilePanelWindow::Build()
{
	const BRect bounds = Bounds();
	auto background = std::make_unique<BView>(bounds, "_panel_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BView* root = background.get();
	AddChild(background.release());
	const BRect buttonFrame = AddTopRow(root);

	// The bottom row: a note on the left, Cancel and the default button on
	// the right.
	auto confirm = std::make_unique<BButton>(BRect(0, 0, 10, 10), "_default_",
		fMode == B_SAVE_PANEL ? "Save" : "Open", new BMessage(kMsgConfirm),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	confirm->MakeDefault(true);
	confirm->ResizeToPreferred();
	float confirmWidth = std::max(confirm->Bounds().Width(), 86.0f);
	confirm->ResizeTo(confirmWidth, confirm->Bounds().Height());
	// The default button sets the height of the bottom row; Cancel is centred against it and the
	// note spans it.
	const float rowHeight = confirm->Bounds().Height();
	const float rowTop = bounds.bottom - kMargin - rowHeight;
	confirm->MoveTo(bounds.right - kMargin - confirmWidth, rowTop);
	fDefaultButton = confirm.get();

	auto cancel = std::make_unique<BButton>(BRect(0, 0, 10, 10), "_cancel_", "Cancel",
		new BMessage(kMsgCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	cancel->ResizeToPreferred();
	cancel->ResizeTo(std::max(cancel->Bounds().Width(), 80.0f), cancel->Bounds().Height());
	const float cancelInset = std::floor((rowHeight - cancel->Bounds().Height()) / 2);
	cancel->MoveTo(fDefaultButton->Frame().left - kSpacing - cancel->Bounds().Width(),
		rowTop + cancelInset);
	fCancelButton = cancel.get();

	auto note = std::make_unique<FilePanelNote>(BRect(kMargin, rowTop,
		cancel->Frame().left - kSpacing, rowTop + rowHeight), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	fNote = note.get();

	// The list fills what the rows above and below leave; it comes before
	// the name row in reading order, so it is added first and sized after.
	const float listTop = buttonFrame.bottom + kSpacing;
	// This bottom edge is provisional. The final height is set below, once it is known whether a
	// name row takes some of the space.
	auto list = std::make_unique<FilePanelList>(BRect(kMargin, listTop, bounds.right - kMargin,
		rowTop - kSpacing * 2), this, fMultiple);
	fList = list.get();
	root->AddChild(list.release());
	float listBottom = rowTop - kSpacing;
	if (fMode == B_SAVE_PANEL)
		listBottom = AddNameRow(root, rowTop) - kSpacing;
	fList->ResizeTo(fList->Bounds().Width(), listBottom - listTop);
	root->AddChild(note.release());
	root->AddChild(cancel.release());
	root->AddChild(confirm.release());
}

void FilePanelWindow::SetPanelMessage(const BMessage* message)
{
	// Keeps its own copy, so the caller's message stays the caller's. With null, SendRefs and
	// SendSave fall back to their standard message codes.
	fMessage.reset(message ? new BMessage(*message) : nullptr);
}

void FilePanelWindow::SetSaveText(const char* text)
{
	if (fName != nullptr)
		fName->SetText(text ? text : "");
}

void FilePanelWindow::SetButtonLabel(file_panel_button button, const char* label)
{
	BButton* target = button == B_CANCEL_BUTTON ? fCancelButton : fDefaultButton;
	target->SetLabel(label ? label : "");
}

void FilePanelWindow::SetShowHidden(bool show)
{
	// The flag must be set before Refresh, because SetFolder reads it when it lists the folder.
	fShowHidden = show;
	fHidden->SetValue(show ? B_CONTROL_ON : B_CONTROL_OFF);
	Refresh();
}

bool FilePanelWindow::Accepts(const std::string& name, bool isFolder) const
{
	if (fFilter == nullptr)
		return true;
	// The ref is built from fFolder, so SetFolder has to store the new folder before it filters
	// the entries.
	const entry_ref ref(fFolder, name);
	return fFilter->Filter(&ref, isFolder ? "application/x-vnd.Be-directory" : "");
}

// Goes to the folder even when it cannot be read: the list then shows the reason in place of rows.
// Refresh passes fFolder itself, which compares equal, so a folder name being typed survives a
// refresh but not a move elsewhere.
void FilePanelWindow::SetFolder(const std::string& folder)
{
	std::vector<FilePanelEntry> entries;
	const status_t status = FilePanelFolder::Read(folder, fShowHidden, &entries);
	// A folder being named belongs to the folder it is named in.
	if (folder != fFolder)
		fList->EndNaming();
	fFolder = folder;
	if (fFilter != nullptr) {
		std::erase_if(entries, [&](const FilePanelEntry& e) { return !Accepts(e.name, e.isFolder); });
	}
	fList->SetEntries(std::move(entries), status == B_OK ? nullptr : kUnreadable);
	// The first row is selected, not only under the cursor, so that Enter
	// opens it. It does not reach the name field: a save panel keeps the
	// name it proposes.
	fList->SelectOnly(0);
	// The field gets the displayable form, in which bytes that are not valid UTF-8 are replaced;
	// fFolder keeps the real bytes.
	fLocation->SetText(FilePanelFolder::DisplayName(folder).c_str());
	SetNote("");
}

// Reads the current folder again. The selection is remembered by name because row numbers may
// shift when entries come or go. Only a single selected row is restored; after a multiple
// selection, or when the entry is gone, the first row that SetFolder selected stands.
void FilePanelWindow::Refresh()
{
	// Keep what was selected where it still exists.
	std::vector<std::string> selected;
	for (int32 row : fList->Selection())
		selected.push_back(fList->Entries()[static_cast<size_t>(row)].name);
	SetFolder(fFolder);
	if (selected.size() == 1 && fList->IndexOf(selected.front()) >= 0)
		fList->SelectOnly(fList->IndexOf(selected.front()));
}

void FilePanelWindow::ShowPanel()
{
	// The folder may have changed on disk while the panel was hidden.
	Refresh();
	// A replace question left over from an earlier showing finds no name when it is answered, and
	// so saves nothing.
	fPendingName.clear();
	// Centred the first time only, so that a panel the user has moved comes back where it was.
	if (!fPlaced) {
		CenterOnScreen();
		fPlaced = true;
	}
	// The panel belongs to the window it works for, where that is one.
	BLooper* looper = nullptr;
	fTarget.Target(&looper);
	// The cast gives null when the target's looper is not a window, and the panel then belongs to
	// none.
	SetTransientFor(dynamic_cast<BWindow*>(looper));
	if (IsHidden())
		Show();
	else
		Activate();
	// Typing replaces the proposed name at once; an open panel starts in
	// the list, ready for the arrow keys.
	if (fName != nullptr)
		fName->MakeFocus(true);
	else
		fList->MakeFocus(true);
}

void FilePanelWindow::SetNote(const std::string& note)
{
	fNote->SetText(note);
}

void FilePanelWindow::GoToParent()
{
	if (fFolder == "/")
		return;
	// The leaf is taken before SetFolder changes fFolder. Going up from "/home/docs" lists "/home"
	// and selects "docs", so the user sees where they came from.
	const std::string from = FilePanelFolder::Leaf(fFolder);
	SetFolder(FilePanelFolder::Parent(fFolder));
	if (fList->IndexOf(from) >= 0)
		fList->SelectOnly(fList->IndexOf(from));
}

void FilePanelWindow::SelectionChanged()
{
	SetNote("");
	if (fName == nullptr)
		return;
	// Only a single selected file fills in the name field. Selecting a folder, or nothing, leaves
	// a typed name alone, so the user can move about without losing it.
	const std::vector<int32> rows = fList->Selection();
	if (rows.size() != 1)
		return;
	const FilePanelEntry& entry = fList->Entries()[static_cast<size_t>(rows.front())];
	if (!entry.isFolder)
		fName->SetText(entry.name.c_str());
}

void FilePanelWindow::ListInvoked()
{
	const std::vector<int32> rows = fList->Selection();
	if (rows.empty())
		return;
	const FilePanelEntry& first = fList->Entries()[static_cast<size_t>(rows.front())];
	// A single folder is entered even in a panel that may choose folders; choosing it takes the
	// default button instead. Anything else counts as confirming the panel.
	if (rows.size() == 1 && first.isFolder) {
		SetFolder(FilePanelFolder::Join(fFolder, first.name));
		return;
	}
	Confirm();
}

void FilePanelWindow::Confirm()
{
	if (fMode == B_SAVE_PANEL) {
		Save();
		return;
	}
	ChooseSelection();
}

// Collects the selected rows whose kind the panel may return and leaves out the rest: with files
// only, selecting "a", "b" and the folder "c" sends "a" and "b". A folder selected alone is sent
// if folders may be chosen and entered if not. When nothing can be sent or entered, a note says so
// and the panel stays.
void FilePanelWindow::ChooseSelection()
{
	const bool foldersChosen = (fNodeFlavors & B_DIRECTORY_NODE) != 0;
	const bool filesChosen = (fNodeFlavors & (B_FILE_NODE | B_SYMLINK_NODE)) != 0;
	std::vector<entry_ref> refs;
	const FilePanelEntry* onlyFolder = nullptr;
	const std::vector<int32> rows = fList->Selection();
	for (int32 row : rows) {
		const FilePanelEntry& entry = fList->Entries()[static_cast<size_t>(row)];
		if (entry.isFolder && rows.size() == 1)
			onlyFolder = &entry;
		if (entry.isFolder ? foldersChosen : filesChosen)
			refs.emplace_back(fFolder, entry.name);
	}
	if (refs.empty() && onlyFolder != nullptr) {
		SetFolder(FilePanelFolder::Join(fFolder, onlyFolder->name));
		return;
	}
	if (refs.empty()) {
		SetNote(rows.empty() ? "Select a file to open." : "Folders cannot be opened here.");
		return;
	}
	SendRefs(refs);
}

void FilePanelWindow::Save()
{
	// The checks run from the cheapest to those that ask the disk, and each failed one leaves the
	// panel open with the keyboard back in the name field.
	const std::string name = fName->Text();
	if (name.empty() || name == "." || name == "..") {
		SetNote("Type a name for the file.");
		fName->MakeFocus(true);
		return;
	}
	// Join would otherwise turn the name into a path to some other folder. Paths belong in the
	// location field.
	if (name.find('/') != std::string::npos) {
		SetNote("A file name cannot contain \"/\".");
		fName->MakeFocus(true);
		return;
	}
	const std::string path = FilePanelFolder::Join(fFolder, name);
	// Tested before Exists, so that a folder's name is entered and not offered for replacement.
	if (FilePanelFolder::IsFolder(path)) {
		// A folder's name and Save goes into it, as everywhere else.
		SetFolder(path);
		return;
	}
	if (FilePanelFolder::Exists(path)) {
		AskToReplace(name);
		return;
	}
	SendSave(fFolder, name);
}

void FilePanelWindow::AskToReplace(const std::string& name)
{
	// Both parts are remembered because the user can go to another folder while the question is
	// open; the answer applies to the file that was asked about.
	fPendingFolder = fFolder;
	fPendingName = name;
	const std::string text = "A file named \"" + FilePanelFolder::DisplayName(name)
		+ "\" already exists. Do you want to replace it?";
	auto* alert = new BAlert("Replace", text.c_str(), "Cancel", "Replace", nullptr,
		B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	// Replacing loses the file: Enter, like Escape, keeps it, so that a run
	// of Enters through the panel can never overwrite a file. Only a click
	// on "Replace", or Space on it, replaces.
	alert->ButtonAt(0)->MakeDefault(true);
	// The answer comes back as a message, so the panel's thread never blocks
	// and the panel can be taken down while the question is open.
	alert->Go(new BInvoker(new BMessage(kMsgReplaceAnswer), this));
}

// Enter in the location field. An existing folder is entered in either mode. Otherwise an open
// panel sends the entry the path names, while a save panel only moves there and fills in the name,
// leaving the save to a further confirmation.
void FilePanelWindow::ApplyLocation()
{
	const std::string typed = fLocation->Text();
	if (typed.empty())
		return;
	const std::string path = FilePanelFolder::Resolve(fFolder, typed);
	if (FilePanelFolder::IsFolder(path)) {
		SetFolder(path);
		fList->MakeFocus(true);
		return;
	}
	const std::string folder = FilePanelFolder::Parent(path);
	const std::string leaf = FilePanelFolder::Leaf(path);
	const bool exists = FilePanelFolder::Exists(path);
	if (fMode == B_OPEN_PANEL) {
		if (!exists) {
			SetNote("There is no file or folder at this location.");
			return;
		}
		SendRefs({entry_ref(folder, leaf)});
		return;
	}
	// The file itself need not exist, only its folder. Typing "/tmp/a.txt" lists "/tmp" and puts
	// "a.txt" in the name field.
	if (!FilePanelFolder::IsFolder(folder)) {
		SetNote("There is no folder at this location.");
		return;
	}
	SetFolder(folder);
	fName->SetText(leaf.c_str());
	// When the file is already there its row is selected, which shows that saving would replace
	// it.
	if (fList->IndexOf(leaf) >= 0)
		fList->SelectOnly(fList->IndexOf(leaf));
	fName->MakeFocus(true);
}

void FilePanelWindow::SendRefs(const std::vector<entry_ref>& refs)
{
	// Works on a copy, so that fMessage stays as it was given and refs from one choice do not pile
	// up in the next. All the refs go out in one message, to the application when the target is
	// not valid.
	BMessage message(fMessage ? *fMessage : BMessage(B_REFS_RECEIVED));
	for (const entry_ref& ref : refs)
		message.AddRef("refs", &ref);
	(fTarget.IsValid() ? fTarget : be_app_messenger).SendMessage(&message);
	Done();
}

void FilePanelWindow::SendSave(const std::string& folder, const std::string& name)
{
	BMessage message(fMessage ? *fMessage : BMessage(B_SAVE_REQUESTED));
	// The folder travels as a ref of its own, parent and leaf: "/home/docs" is sent as "/home" and
	// "docs", with the file's name beside it as a string.
	const entry_ref directory = FilePanelFolder::FolderRef(folder);
	message.AddRef("directory", &directory);
	message.AddString("name", name.c_str());
	(fTarget.IsValid() ? fTarget : be_app_messenger).SendMessage(&message);
	Done();
}

void FilePanelWindow::Done()
{
	fList->EndNaming();
	SetNote("");
	// A panel that stays up is ready for another choice, with its note and naming row cleared.
	if (fHideWhenDone)
		Hide();
}

void FilePanelWindow::Cancel()
{
	// Without this, answering "Replace" after the panel was cancelled would still save.
	fPendingName.clear();
	fList->EndNaming();
	SetNote("");
	if (!IsHidden())
		Hide();
}

void FilePanelWindow::StartNaming()
{
	if (fMode != B_SAVE_PANEL)
		return;
	SetNote("");
	// Asking again while the row is open hands back the text already in it, so a half-typed name
	// is not overwritten by a new proposal.
	if (fList->IsNaming())
		fList->BeginNaming(fList->NamingText());
	else
		fList->BeginNaming(ProposedFolderName());
}

std::string FilePanelWindow::ProposedFolderName() const
{
	std::string name = "New Folder";
	// Counts up until a name is free: with "New Folder" and "New Folder 2" taken, the result is
	// "New Folder 3". The buffer has room for the 11 characters of text, the digits of an int32
	// and the final null.
	for (int32 n = 2; FilePanelFolder::Exists(FilePanelFolder::Join(fFolder, name)); n++) {
		char numbered[32];
		snprintf(numbered, sizeof numbered, "New Folder %d", static_cast<int>(n));
		name = numbered;
	}
	return name;
}

bool FilePanelWindow::NamingHasFocus() const
{
	// The keyboard focus sits on the text view inside the control, not on the control. IsNaming
	// comes first because NamingField is null when no row is open.
	return fList->IsNaming() && CurrentFocus() == fList->NamingField()->TextView();
}

std::string FilePanelWindow::WhyNotMade(status_t status, const std::string& name)
{
	// The name goes through DisplayName because the note is drawn as text, and names on disk may
	// hold invalid UTF-8.
	const std::string shown = "\"" + FilePanelFolder::DisplayName(name) + "\"";
	switch (status) {
		case B_FILE_EXISTS: return shown + " already exists.";
		case B_PERMISSION_DENIED: return "You may not make a folder here.";
		case B_READ_ONLY_DEVICE: return "This folder is on a read-only disk.";
		case B_DEVICE_FULL: return "The disk is full.";
		case B_NAME_TOO_LONG: return "The name is too long.";
		case B_ENTRY_NOT_FOUND: return "This folder is gone.";
		default: return "The folder could not be made.";
	}
}

// Enter in the naming row. The name is checked first and the disk is touched only if it passes; a
// failure from either step ends up in the same note. The name field used at the end exists, since
// StartNaming opens the row in save panels only.
void FilePanelWindow::MakeFolder()
{
	const std::string name = fList->NamingText();
	std::string problem;
	if (name.empty())
		problem = "Type a name for the folder.";
	else if (name == "." || name == "..")
		problem = "\"" + name + "\" cannot name a folder.";
	else if (name.find('/') != std::string::npos)
		problem = "A folder name cannot contain \"/\".";
	const std::string path = FilePanelFolder::Join(fFolder, name);
	if (problem.empty()) {
		const status_t status = FilePanelFolder::MakeFolder(path);
		if (status != B_OK)
			problem = WhyNotMade(status, name);
	}
	if (!problem.empty()) {
		// The name stays as typed, for the user to mend.
		SetNote(problem);
		fList->NamingField()->TextView()->MakeFocus(true);
		return;
	}
	// A folder made from a save panel is made to save into.
	fList->EndNaming();
	SetFolder(path);
	fName->MakeFocus(true);
}

void FilePanelWindow::CancelNaming()
{
	fList->EndNaming();
	// The field that held the keyboard is gone, so the list takes it.
	fList->MakeFocus(true);
	SetNote("");
}

// Returns true when the key was used up; on false DispatchMessage passes it on, so typing, arrows
// and Space still reach the focused view.
bool FilePanelWindow::HandleKey(BMessage* message)
{
	const char* bytes = nullptr;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
		return false;
	int32 mods = 0;
	message->FindInt32("modifiers", &mods);
	const bool command = (mods & B_COMMAND_KEY) != 0;
	// Command wins when both are held, so Command-Option-Up does not go to the parent.
	const bool option = (mods & B_OPTION_KEY) != 0 && !command;

	const bool shift = (mods & B_SHIFT_KEY) != 0;

	// The first Escape while typing a folder name gives up only the naming; the panel itself is
	// cancelled by an Escape anywhere else.
	if (IsKey(bytes, B_ESCAPE) && !command) {
		if (NamingHasFocus())
			CancelNaming();
		else
			Cancel();
		return true;
	}
	// Shift usually makes this byte 'N', which IsKey accepts as well.
	if (command && shift && IsKey(bytes, 'n') && fMode == B_SAVE_PANEL) {
		StartNaming();
		return true;
	}
	if (command && IsKey(bytes, 'l')) {
		fLocation->MakeFocus(true);
		return true;
	}
	if (command && IsKey(bytes, 'h')) {
		SetShowHidden(!fShowHidden);
		return true;
	}
	if (option && IsKey(bytes, B_UP_ARROW)) {
		GoToParent();
		return true;
	}
	if (!IsKey(bytes, B_ENTER))
		return false;

	// Enter acts on what has the keyboard; the name field, the default button and no focus at all
	// fall through to Confirm. The null test matters in open panels, where fNewFolderButton is
	// null: without it a null focus would match and Invoke would be called on nothing.
	BView* focus = CurrentFocus();
	if (NamingHasFocus())
		MakeFolder();
	else if (focus == fLocation->TextView())
		ApplyLocation();
	else if (focus == fList)
		ListInvoked();
	else if (focus == fParentButton || focus == fCancelButton || (focus != nullptr
				 && focus == fNewFolderButton))
		static_cast<BButton*>(focus)->Invoke();
	else if (focus == fHidden)
		fHidden->Toggle();
	else
		Confirm();
	return true;
}

void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Taken before the focused view sees it, so that Enter in a text field confirms and Escape
	// cancels wherever the keyboard is.
	if (message->what == B_KEY_DOWN && HandleKey(message))
		return;
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		// The close box cancels; the panel's owner decides when it goes.
		Cancel();
		return;
	}
	BWindow::DispatchMessage(message, handler);
}

bool FilePanelWindow::QuitRequested()
{
	// The close box does not lead here, because DispatchMessage turns its message into Cancel.
	return true;
}

void FilePanelWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgCancel: Cancel(); return;
		case kMsgConfirm: Confirm(); return;
		case kMsgParent: GoToParent(); return;
		case kMsgNewFolder: StartNaming(); return;
		case kMsgToggleHidden:
			// The box has already flipped its value, so the flag follows it; SetShowHidden works
			// the other way round.
			fShowHidden = fHidden->Value() == B_CONTROL_ON;
			Refresh();
			return;
		case kMsgReplaceAnswer: {
			// An answer without "which" keeps -1 and counts as not replacing.
			int32 which = -1;
			message->FindInt32("which", &which);
			// Copied before it is cleared, so each question can lead to one save at most. An empty
			// name means the panel was cancelled or shown again in the meantime.
			const std::string name = fPendingName;
			fPendingName.clear();
			if (which == kReplaceButton && !name.empty())
				SendSave(fPendingFolder, name);
			else if (fName != nullptr)
				fName->MakeFocus(true);
			return;
		}
		default: break;
	}
	BWindow::MessageReceived(message);
}

}  // namespace platform::detail
