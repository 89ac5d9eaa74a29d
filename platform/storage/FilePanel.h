// The desktop's file panels: an open panel reports the chosen files with
// B_REFS_RECEIVED ("refs"), a save panel the chosen folder and name with
// B_SAVE_REQUESTED ("directory", "name"). Not modal; hides after each use.
#pragma once

#include <memory>

#include "../app/Messenger.h"
#include "Entry.h"

class BMessage;
class BWindow;

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };
enum file_panel_button { B_CANCEL_BUTTON, B_DEFAULT_BUTTON };

enum {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07,
};

class BRefFilter {
public:
	virtual ~BRefFilter() = default;
	virtual bool Filter(const entry_ref* ref, const char* mimeType) = 0;
};

namespace platform::detail {
class FilePanelWindow;
}

class BFilePanel {
public:
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
		const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
		bool allowMultipleSelection = true, BMessage* message = nullptr,
		BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();

	void Show();
	void Hide();
	bool IsShowing() const;

	void SetTarget(BMessenger target);   // keeps its own copy
	BMessenger Messenger() const;
	void SetMessage(BMessage* message);  // copied; its what replaces the default
	void SetSaveText(const char* text);
	void SetPanelDirectory(const entry_ref* directory);
	void SetPanelDirectory(const char* directory);
	void GetPanelDirectory(entry_ref* directory) const;
	void SetHideWhenDone(bool hideWhenDone);
	bool HidesWhenDone() const;
	void SetButtonLabel(file_panel_button button, const char* label);
	void SetShowHiddenFiles(bool show);
	void Refresh();
	file_panel_mode PanelMode() const;
	BWindow* Window() const;

	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;

private:
	// The window's title is "<application>: Open" or "<application>: Save",
	// the application's name being its signature's last part
	// ("application/x-vnd.Tamsel" gives "Tamsel: Open").
	platform::detail::FilePanelWindow* fWindow;   // deletes itself when the panel goes
	BMessenger fWindowMessenger;   // tells whether fWindow is still alive

	// Locks the window if it is still there; the application may have quit it.
	bool LockWindow() const;
};
