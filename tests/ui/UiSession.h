// The whole program on the headless display, driven as a user drives it:
// menus clicked, paths typed into the file panels, the dialog filled in and
// "OK" pressed. Each session gets a fresh HOME, where the panels start.
#pragma once

#include <app/AppDefs.h>
#include <app/Tamsel.h>
#include <codes/Codes.h>
#include <testing/TestDisplay.h>
#include <interface/Alert.h>
#include <interface/Button.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <namedialog/TSEditWindow.h>
#include <resourcewindow/TSWindow.h>

#include <gtest/gtest.h>

#include "Fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

class UiSession {
public:
	// The program on a headless desktop drawn at scale pixels to the point.
	explicit UiSession(float scale = 1.0f);
	~UiSession();

	UiSession(const UiSession&) = delete;
	UiSession& operator=(const UiSession&) = delete;

	const std::string& Home() const { return fHome; }
	std::string PathIn(const char* leaf) const { return fHome + "/" + leaf; }

	TSWindow* Main();
	std::string Log();

	// Opens the named menu of the main window's menu bar by a click.
	void OpenMenu(const char* menuTitle);
	// Opens the menu and clicks the item with this label.
	void Choose(const char* menuTitle, const char* itemLabel);
	// Labels and enabled states of a menu's items, read while it is open
	// (the window recomputes them as a menu opens).
	struct ItemState {
		std::string label;
		bool enabled;
		bool separator;
	};
	std::vector<ItemState> MenuItems(const char* menuTitle);
	void CloseMenus();

	// The panel's location field takes a path (Ctrl+L), Enter acts on it.
	void OpenInPanel(const std::string& path);
	void SaveInPanel(const std::string& path);
	bool PanelShowing(const char* title);
	std::string PanelSaveText();

	// The naming dialog, once GetBitmap has opened it.
	TSEditWindow* Dialog(bool wait = true);
	std::string DialogName();
	void TypeInDialogField(const char* viewName, const char* text);
	void PressDialogOK();

	// An alert with this title: its text, and a click on its one button.
	bool WaitForAlert(const char* title, std::string* text, bigtime_t timeout = 3000000);
	void DismissAlert(const char* title);

	void ClickView(BWindow* window, BView* view);
	void ClickScreen(BPoint point);
	void Idle();

	// The usual roads: "New Resource" and a path; "Add ..." with an image,
	// an ID typed in the dialog and "OK".
	void CreateFile(const std::string& path);
	void OpenFile(const std::string& path);
	void AddImage(const std::string& path, const char* idText);
	std::string AddItemLabel();

	bool RunEnded() const { return fEnded; }
	// Waits (bounded) for Run to return, then joins its thread.
	bool WaitForRunToEnd();

private:
	std::string fHome;
	Tamsel* fApp = nullptr;
	std::thread fThread;
	std::atomic<bool> fEnded{false};
};

// Helpers on files written by a session.
int32 CountOpenDescriptorsOn(const std::string& path);
bool CopyFile(const std::string& from, const std::string& to);
bool WriteFile(const std::string& path, const std::string& contents);
std::string FixturePath(const char* relative);
bool FixtureExists(const char* relative);

namespace uisession_detail {

inline const char* const kOpenPanelTitle = "Tamsel: Open";
inline const char* const kSavePanelTitle = "Tamsel: Save";

inline BPoint Center(BRect rect)
{
	return BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Titles and texts of the alerts on the screen, for a failure message.
inline std::string AlertsShown()
{
	std::string shown;
	for (const platform::test::WindowInfo& info : platform::test::Windows()) {
		auto* alert = dynamic_cast<BAlert*>(info.window);
		if (alert == nullptr || !info.visible)
			continue;
		shown += " [" + info.title + ": ";
		if (alert->LockWithTimeout(1000000) == B_OK) {
			shown += alert->TextView()->Text();
			alert->Unlock();
		} else
			shown += "<its text cannot be read>";
		shown += "]";
	}
	return shown.empty() ? " none" : shown;
}

// How long a helper waits for a window's lock. A window whose thread sits
// in a modal alert (or is stuck) keeps it; the test then fails at once with
// the alerts shown instead of hanging until ctest's timeout.
inline constexpr bigtime_t kLockTimeout = 5000000;

// Locks a window for the life of the object, or fails the test.
class Locked {
public:
	explicit Locked(BWindow* window) : fWindow(window), fOk(false)
	{
		if (window == nullptr)
			return;
		fOk = window->LockWithTimeout(kLockTimeout) == B_OK;
		if (!fOk)
			ADD_FAILURE() << "window \"" << window->Title() << "\" stayed locked for "
				<< kLockTimeout / 1000000 << " s; alerts on the screen:" << AlertsShown();
	}
	~Locked()
	{
		if (fOk)
			fWindow->Unlock();
	}
	explicit operator bool() const { return fOk; }

private:
	BWindow* fWindow;
	bool fOk;
};

inline BMenuItem* BarItem(TSWindow* window, const char* title)
{
	BMenuBar* bar = window->KeyMenuBar();
	if (bar == nullptr)
		return nullptr;
	for (int32 i = 0; i < bar->CountItems(); i++) {
		if (strcmp(bar->ItemAt(i)->Label(), title) == 0)
			return bar->ItemAt(i);
	}
	return nullptr;
}

}  // namespace uisession_detail


inline UiSession::UiSession(float scale)
{
	char pattern[] = "/tmp/tamsel-ui-XXXXXX";
	const char* made = mkdtemp(pattern);
	fHome = made != nullptr ? made : "/tmp";
	setenv("HOME", fHome.c_str(), 1);
	platform::test::UseHeadlessDisplay(1280, 800, scale);
	fApp = new Tamsel("application/x-vnd.Tamsel");
	fThread = std::thread([this] {
		fApp->Run();
		fEnded = true;
	});
	platform::test::WindowInfo info;
	platform::test::FindWindow("Tamsel", &info);
	Idle();
}

inline UiSession::~UiSession()
{
	// An alert still up would keep its window, and so the program, from
	// quitting: say which, and press its button so that the session ends.
	std::vector<BAlert*> alerts;
	for (const platform::test::WindowInfo& info : platform::test::Windows()) {
		if (auto* alert = dynamic_cast<BAlert*>(info.window); alert != nullptr && info.visible)
			alerts.push_back(alert);
	}
	if (!alerts.empty()) {
		ADD_FAILURE() << "alerts still up at the end of the session:"
			<< uisession_detail::AlertsShown();
		for (BAlert* alert : alerts) {
			BButton* button = nullptr;
			if (alert->LockWithTimeout(uisession_detail::kLockTimeout) == B_OK) {
				button = alert->ButtonAt(0);
				alert->Unlock();
			}
			if (button != nullptr)
				ClickView(alert, button);
		}
	}
	if (fThread.joinable()) {
		fApp->PostMessage(B_QUIT_REQUESTED);
		if (!WaitForRunToEnd()) {
			// Left running: the process ends with the failure reported.
			ADD_FAILURE() << "the program did not quit; alerts on the screen:"
				<< uisession_detail::AlertsShown();
			fThread.detach();
			return;
		}
	}
	delete fApp;
	std::error_code ignored;
	// Permissions set by a test must not keep the folder from going.
	std::filesystem::permissions(fHome, std::filesystem::perms::owner_all,
		std::filesystem::perm_options::add, ignored);
	std::filesystem::remove_all(fHome, ignored);
}

inline bool UiSession::WaitForRunToEnd()
{
	for (int i = 0; i < 500 && !fEnded; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (!fEnded)
		return false;
	fThread.join();
	return true;
}

inline void UiSession::Idle()
{
	platform::test::WaitForIdle();
}

inline TSWindow* UiSession::Main()
{
	platform::test::WindowInfo info;
	if (!platform::test::FindWindow("Tamsel", &info))
		return nullptr;
	return dynamic_cast<TSWindow*>(info.window);
}

inline std::string UiSession::Log()
{
	Idle();
	TSWindow* window = Main();
	uisession_detail::Locked lock(window);
	if (!lock)
		return "<no window>";
	auto* text = dynamic_cast<BTextView*>(window->FindView("text_view"));
	return text != nullptr ? text->Text() : "<no log>";
}

inline void UiSession::ClickScreen(BPoint point)
{
	platform::test::Click(point);
	Idle();
}

inline void UiSession::ClickView(BWindow* window, BView* view)
{
	BPoint where;
	{
		uisession_detail::Locked lock(window);
		if (!lock)
			return;
		where = uisession_detail::Center(view->ConvertToScreen(view->Bounds()));
	}
	ClickScreen(where);
}

inline void UiSession::OpenMenu(const char* menuTitle)
{
	TSWindow* window = Main();
	BPoint where;
	{
		uisession_detail::Locked lock(window);
		ASSERT_TRUE(lock);
		BMenuItem* item = uisession_detail::BarItem(window, menuTitle);
		ASSERT_NE(item, nullptr) << menuTitle;
		where = uisession_detail::Center(window->KeyMenuBar()->ConvertToScreen(item->Frame()));
	}
	ClickScreen(where);
	platform::test::WindowInfo popup;
	ASSERT_TRUE(platform::test::FindPopup(&popup)) << "the " << menuTitle << " menu did not open";
}

inline void UiSession::CloseMenus()
{
	platform::test::PressKey(B_ESCAPE);
	Idle();
}

inline std::vector<UiSession::ItemState> UiSession::MenuItems(const char* menuTitle)
{
	std::vector<ItemState> items;
	OpenMenu(menuTitle);
	TSWindow* window = Main();
	{
		uisession_detail::Locked lock(window);
		BMenuItem* barItem = uisession_detail::BarItem(window, menuTitle);
		BMenu* menu = barItem != nullptr ? barItem->Submenu() : nullptr;
		for (int32 i = 0; menu != nullptr && i < menu->CountItems(); i++) {
			BMenuItem* item = menu->ItemAt(i);
			items.push_back({item->Label(), item->IsEnabled(), item->IsSeparator()});
		}
	}
	CloseMenus();
	return items;
}

inline void UiSession::Choose(const char* menuTitle, const char* itemLabel)
{
	OpenMenu(menuTitle);
	platform::test::WindowInfo popup;
	ASSERT_TRUE(platform::test::FindPopup(&popup));
	TSWindow* window = Main();
	BPoint where;
	{
		uisession_detail::Locked lock(window);
		BMenu* menu = uisession_detail::BarItem(window, menuTitle)->Submenu();
		BMenuItem* item = menu->FindItem(itemLabel);
		ASSERT_NE(item, nullptr) << itemLabel;
		BRect frame = item->Frame();
		frame.OffsetBy(popup.frame.left, popup.frame.top);
		where = uisession_detail::Center(frame);
	}
	ClickScreen(where);
}

inline bool UiSession::PanelShowing(const char* title)
{
	Idle();
	for (const platform::test::WindowInfo& info : platform::test::Windows()) {
		if (info.visible && info.title == title)
			return true;
	}
	return false;
}

inline std::string UiSession::PanelSaveText()
{
	platform::test::WindowInfo info;
	if (!platform::test::FindWindow(uisession_detail::kSavePanelTitle, &info))
		return "<no panel>";
	uisession_detail::Locked lock(info.window);
	// The name field is the text control that is not the location field.
	for (BView* view : {info.window->FindView("_name_"), info.window->FindView("name")}) {
		if (auto* control = dynamic_cast<BTextControl*>(view))
			return control->Text();
	}
	return "<no name field>";
}

inline void UiSession::OpenInPanel(const std::string& path)
{
	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow(uisession_detail::kOpenPanelTitle, &info))
		<< "no open panel";
	// The second Ctrl+L selects what the field holds, so typing replaces it.
	platform::test::PressKey('l', B_COMMAND_KEY);
	platform::test::PressKey('l', B_COMMAND_KEY);
	platform::test::TypeText(path.c_str());
	platform::test::PressKey(B_ENTER);
	Idle();
}

inline void UiSession::SaveInPanel(const std::string& path)
{
	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow(uisession_detail::kSavePanelTitle, &info))
		<< "no save panel";
	platform::test::PressKey('l', B_COMMAND_KEY);
	platform::test::PressKey('l', B_COMMAND_KEY);
	platform::test::TypeText(path.c_str());
	// The first Enter goes to the folder and fills in the name, the second saves.
	platform::test::PressKey(B_ENTER);
	Idle();
	platform::test::PressKey(B_ENTER);
	Idle();
}

inline TSEditWindow* UiSession::Dialog(bool wait)
{
	for (int i = 0; i < (wait ? 300 : 1); i++) {
		Idle();
		for (const platform::test::WindowInfo& info : platform::test::Windows()) {
			if (auto* dialog = dynamic_cast<TSEditWindow*>(info.window); dialog && info.visible)
				return dialog;
		}
		if (wait)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return nullptr;
}

inline std::string UiSession::DialogName()
{
	TSEditWindow* dialog = Dialog();
	uisession_detail::Locked lock(dialog);
	if (!lock)
		return "<no dialog>";
	auto* control = dynamic_cast<BTextControl*>(dialog->FindView("EName"));
	return control != nullptr ? control->Text() : "<no field>";
}

inline void UiSession::TypeInDialogField(const char* viewName, const char* text)
{
	TSEditWindow* dialog = Dialog();
	ASSERT_NE(dialog, nullptr) << "no naming dialog";
	BView* field = nullptr;
	int32 length = 0;
	{
		uisession_detail::Locked lock(dialog);
		auto* control = dynamic_cast<BTextControl*>(dialog->FindView(viewName));
		ASSERT_NE(control, nullptr) << viewName;
		field = control->TextView();
		length = static_cast<int32>(strlen(control->Text()));
	}
	ClickView(dialog, field);
	platform::test::PressKey(B_END);
	for (int32 i = 0; i < length; i++)
		platform::test::PressKey(B_BACKSPACE);
	platform::test::TypeText(text);
	Idle();
}

inline void UiSession::PressDialogOK()
{
	TSEditWindow* dialog = Dialog();
	ASSERT_NE(dialog, nullptr) << "no naming dialog";
	BView* button = nullptr;
	{
		uisession_detail::Locked lock(dialog);
		ASSERT_TRUE(lock);
		std::vector<BView*> stack{dialog->RootView()};
		while (!stack.empty() && button == nullptr) {
			BView* view = stack.back();
			stack.pop_back();
			if (dynamic_cast<BButton*>(view) != nullptr)
				button = view;
			for (int32 i = 0; i < view->CountChildren(); i++)
				stack.push_back(view->ChildAt(i));
		}
		ASSERT_NE(button, nullptr);
	}
	ClickView(dialog, button);
	for (int i = 0; i < 300 && Dialog(false) != nullptr; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	Idle();
}

inline bool UiSession::WaitForAlert(const char* title, std::string* text, bigtime_t timeout)
{
	Idle();
	platform::test::WindowInfo info;
	if (!platform::test::FindWindow(title, &info, timeout))
		return false;
	auto* alert = dynamic_cast<BAlert*>(info.window);
	if (alert == nullptr)
		return false;
	uisession_detail::Locked lock(alert);
	if (text != nullptr)
		*text = alert->TextView()->Text();
	return true;
}

inline void UiSession::DismissAlert(const char* title)
{
	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow(title, &info)) << "no alert " << title;
	auto* alert = dynamic_cast<BAlert*>(info.window);
	ASSERT_NE(alert, nullptr);
	BButton* button = nullptr;
	{
		uisession_detail::Locked lock(alert);
		ASSERT_EQ(alert->CountButtons(), 1);
		button = alert->ButtonAt(0);
		ASSERT_STREQ(button->Label(), "OK");
	}
	ClickView(alert, button);
	platform::test::WaitForWindowGone(title);
	Idle();
}

inline void UiSession::CreateFile(const std::string& path)
{
	Choose("File", "New Resource");
	SaveInPanel(path);
}

inline void UiSession::OpenFile(const std::string& path)
{
	Choose("File", "Open Resource");
	OpenInPanel(path);
}

inline std::string UiSession::AddItemLabel()
{
	TSWindow* window = Main();
	uisession_detail::Locked lock(window);
	BMenu* menu = uisession_detail::BarItem(window, "File")->Submenu();
	return menu->ItemAt(4)->Label();
}

inline void UiSession::AddImage(const std::string& path, const char* idText)
{
	Choose("File", AddItemLabel().c_str());
	OpenInPanel(path);
	ASSERT_NE(Dialog(), nullptr) << "no naming dialog for " << path;
	if (idText != nullptr)
		TypeInDialogField("EID", idText);
	PressDialogOK();
}

// The five lines the log gives for one resource; the ID as the log shows it,
// written out by the test rather than made by the conversion under test.
inline std::string Description(int32 index, size_t length, const char* type, const char* idText,
	const std::string& name)
{
	char line[512];
	snprintf(line, sizeof(line), "Index = %3d  Length = %zu\nType  = %s\nID    = %s\nName  = %s\n\n",
		static_cast<int>(index), length, type, idText, name.c_str());
	return line;
}

inline int32 CountOpenDescriptorsOn(const std::string& path)
{
	std::error_code error;
	std::filesystem::path target = std::filesystem::canonical(path, error);
	if (error)
		return 0;
	int32 count = 0;
	for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
		std::error_code linkError;
		std::filesystem::path link = std::filesystem::read_symlink(entry.path(), linkError);
		if (!linkError && link == target)
			count++;
	}
	return count;
}

inline bool CopyFile(const std::string& from, const std::string& to)
{
	std::error_code error;
	// Fixtures may come without write bits; the copy is the test's own.
	return std::filesystem::copy_file(from, to,
			   std::filesystem::copy_options::overwrite_existing, error)
		&& chmod(to.c_str(), 0644) == 0;
}

inline bool WriteFile(const std::string& path, const std::string& contents)
{
	std::ofstream out(path, std::ios::binary);
	out << contents;
	return static_cast<bool>(out);
}

inline std::string FixturePath(const char* relative)
{
	return fixtures::Path(relative);
}

inline bool FixtureExists(const char* relative)
{
	return std::filesystem::exists(FixturePath(relative));
}
