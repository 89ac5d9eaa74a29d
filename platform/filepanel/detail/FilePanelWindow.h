// The window of a BFilePanel: a location field, the folder's list, a name
// field and a way to make a folder (save panels), and Cancel and Open/Save
// buttons. It runs in its own thread and reports to the panel's target by
// message. Tab visits the controls as they are laid out, row by row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../app/Messenger.h"
#include "../../interface/Window.h"
#include "../../storage/FilePanel.h"

class BButton;
class BTextControl;

namespace platform::detail {

class FilePanelCheckBox;
class FilePanelList;
class FilePanelNote;

class FilePanelWindow : public BWindow {
public:
	FilePanelWindow(file_panel_mode mode, const BMessenger& target, const std::string& folder,
		uint32 nodeFlavors, bool multiple, const BMessage* message, BRefFilter* filter,
		bool hideWhenDone);
	~FilePanelWindow() override;

	// The title a panel of this mode has: "<application>: Open" or
	// "<application>: Save", the application's name taken from its signature.
	static std::string TitleFor(file_panel_mode mode);

	// Called with the window locked.
	void ShowPanel();
	void SetTarget(const BMessenger& target) { fTarget = target; }
	BMessenger Target() const { return fTarget; }
	void SetPanelMessage(const BMessage* message);
	void SetSaveText(const char* text);
	void SetFolder(const std::string& folder);
	const std::string& Folder() const { return fFolder; }
	void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
	bool HidesWhenDone() const { return fHideWhenDone; }
	void SetButtonLabel(file_panel_button button, const char* label);
	void SetShowHidden(bool show);
	void Refresh();
	file_panel_mode Mode() const { return fMode; }

	// From the list.
	void ListInvoked();
	void SelectionChanged();
	void GoToParent();

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

private:
	void Build();
	BRect AddTopRow(BView* root);
	float AddNameRow(BView* root, float rowTop);
	bool HandleKey(BMessage* message);
	void Confirm();          // the default button, or Enter outside the list
	void ChooseSelection();  // open panel
	void Save();             // save panel
	void ApplyLocation();
	void SendRefs(const std::vector<entry_ref>& refs);
	void SendSave(const std::string& folder, const std::string& name);
	void AskToReplace(const std::string& name);
	void Done();
	void Cancel();
	void SetNote(const std::string& note);
	bool Accepts(const std::string& name, bool isFolder) const;

	// A new folder, named in the list (save panels): Enter makes it and goes
	// into it; Escape gives it up. A name that cannot be made stays as typed,
	// with the reason in the note.
	void StartNaming();
	void MakeFolder();
	void CancelNaming();
	bool NamingHasFocus() const;
	std::string ProposedFolderName() const;
	static std::string WhyNotMade(status_t status, const std::string& name);

	file_panel_mode fMode;
	BMessenger fTarget;
	std::unique_ptr<BMessage> fMessage;
	BRefFilter* fFilter;
	uint32 fNodeFlavors;
	bool fMultiple;
	bool fHideWhenDone;
	bool fShowHidden = false;
	bool fPlaced = false;
	std::string fFolder;
	std::string fPendingFolder;   // a save waiting for the replace question
	std::string fPendingName;

	BTextControl* fLocation = nullptr;
	BTextControl* fName = nullptr;
	BButton* fParentButton = nullptr;
	BButton* fNewFolderButton = nullptr;
	BButton* fCancelButton = nullptr;
	BButton* fDefaultButton = nullptr;
	FilePanelCheckBox* fHidden = nullptr;
	FilePanelList* fList = nullptr;
	FilePanelNote* fNote = nullptr;
};

}  // namespace platform::detail
