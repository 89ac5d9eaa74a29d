/*
 * Implements the public panel as a thin handle on a window that may disappear on its own. Calls
 * that read or change the panel lock the window through a messenger, forward to the window object
 * and unlock on return. The messenger decides whether the window still exists: when the lock
 * fails, the raw pointer is not touched, and the call does nothing or returns a fixed default.
 */
#include "../storage/FilePanel.h"

#include "../app/Message.h"
#include "detail/FilePanelFolder.h"
#include "detail/FilePanelWindow.h"

using platform::detail::FilePanelFolder;
using platform::detail::FilePanelWindow;

namespace {

// Unlocks the panel's window at the end of a scope.
class WindowLock {
public:
	// Takes over a lock that the caller has already tried to get; it does not lock by itself. The
	// window is dereferenced only when that attempt succeeded.
	WindowLock(FilePanelWindow* window, bool locked) : fWindow(window), fLocked(locked) {}
	~WindowLock() { if (fLocked) fWindow->Unlock(); }
	explicit operator bool() const { return fLocked; }
	WindowLock(const WindowLock&) = delete;
	WindowLock& operator=(const WindowLock&) = delete;

private:
	FilePanelWindow* fWindow;
	bool fLocked;
};

// The home folder stands in for a null or invalid ref, and for a path that is not a folder, such
// as that of a file.
std::string StartFolder(const entry_ref* directory)
{
	if (directory != nullptr && directory->IsValid()) {
		const std::string path = FilePanelFolder::Normalize(directory->Path());
		if (FilePanelFolder::IsFolder(path))
			return path;
	}
	return FilePanelFolder::Home();
}

}  // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
	uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter,
	bool modal, bool hideWhenDone)
	: fWindow(new FilePanelWindow(mode, target ? *target : BMessenger(), StartFolder(directory),
		  nodeFlavors, allowMultipleSelection, message, filter, hideWhenDone))
{
	// The panels are never modal: they leave the rest of the application usable.
	(void)modal;
	fWindowMessenger = BMessenger(fWindow);
}

BFilePanel::~BFilePanel()
{
	// No WindowLock here: a BWindow has to be locked when Quit() is called, and Quit() ends it, so
	// a later unlock would reach a window that is gone.
	if (LockWindow())
		fWindow->Quit();
}

bool BFilePanel::LockWindow() const
{
	return fWindowMessenger.LockTarget();
}

// Declares the lock in the calling method's own scope, so it is held until that method returns.
// Void methods pass an empty argument, which leaves a plain return.
#define PANEL_LOCKED(failure) \
	WindowLock lock(fWindow, LockWindow()); \
	if (!lock) \
		return failure

void BFilePanel::Show()
{
	PANEL_LOCKED();
	fWindow->ShowPanel();
}

void BFilePanel::Hide()
{
	PANEL_LOCKED();
	// BWindow counts nested Hide() calls, so a second one would need a second Show() to undo it.
	if (!fWindow->IsHidden())
		fWindow->Hide();
}

bool BFilePanel::IsShowing() const
{
	PANEL_LOCKED(false);
	return !fWindow->IsHidden();
}

void BFilePanel::SetTarget(BMessenger target)
{
	PANEL_LOCKED();
	fWindow->SetTarget(target);
}

BMessenger BFilePanel::Messenger() const
{
	PANEL_LOCKED(BMessenger());
	return fWindow->Target();
}

void BFilePanel::SetMessage(BMessage* message)
{
	PANEL_LOCKED();
	fWindow->SetPanelMessage(message);
}

void BFilePanel::SetSaveText(const char* text)
{
	PANEL_LOCKED();
	fWindow->SetSaveText(text);
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
	if (directory == nullptr)
		return;
	SetPanelDirectory(directory->Path().c_str());
}

void BFilePanel::SetPanelDirectory(const char* directory)
{
	// A relative path has no base to be resolved against here, so it is ignored and the panel
	// stays where it is.
	if (directory == nullptr || directory[0] != '/')
		return;
	PANEL_LOCKED();
	fWindow->SetFolder(FilePanelFolder::Normalize(directory));
}

void BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
	if (directory == nullptr)
		return;
	PANEL_LOCKED();
	*directory = FilePanelFolder::FolderRef(fWindow->Folder());
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
	PANEL_LOCKED();
	fWindow->SetHideWhenDone(hideWhenDone);
}

bool BFilePanel::HidesWhenDone() const
{
	PANEL_LOCKED(true);
	return fWindow->HidesWhenDone();
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
	PANEL_LOCKED();
	fWindow->SetButtonLabel(button, label);
}

void BFilePanel::SetShowHiddenFiles(bool show)
{
	PANEL_LOCKED();
	fWindow->SetShowHidden(show);
}

void BFilePanel::Refresh()
{
	PANEL_LOCKED();
	fWindow->Refresh();
}

file_panel_mode BFilePanel::PanelMode() const
{
	PANEL_LOCKED(B_OPEN_PANEL);
	return fWindow->Mode();
}

BWindow* BFilePanel::Window() const
{
	// The window is handed out unlocked; the caller has to lock it before using it.
	return fWindowMessenger.IsValid() ? fWindow : nullptr;
}
