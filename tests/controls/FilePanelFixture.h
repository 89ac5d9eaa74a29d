// The file panel tests' fixture: a folder with a subfolder, three files
// and a hidden one, an application on the headless display, and a panel
// aimed at a message log.
#pragma once

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/Button.h>
#include <interface/Font.h>
#include <interface/TextControl.h>
#include <storage/FilePanel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "HeadlessApp.h"

// The folder is declared first and so is removed last, when the panel that lists it is gone. The
// log is a plain pointer because Stop deletes it.
struct PanelFixture {
	ScratchFolder folder;
	HeadlessApp<> app{HEADLESS_APP_SIGNATURE};
	MessageLog* log = new MessageLog;
	std::unique_ptr<BFilePanel> panel;
	std::string title;

	explicit PanelFixture(file_panel_mode mode)
	{
		folder.Folder("sub");
		folder.File("sub/inner.txt");
		folder.File("alpha.png");
		folder.File("Beta.txt");
		folder.File("gamma.rsrc");
		folder.File(".secret");
		panel = MakePanel(mode);
	}
	~PanelFixture()
	{
		// The panel goes first, as the log is its target.
		panel.reset();
		log->Stop();
	}

	// Does not show the panel, so a test can still add files or set the save text before Show.
	std::unique_ptr<BFilePanel> MakePanel(file_panel_mode mode)
	{
		// Kept in a variable because the constructor takes the messenger's address.
		BMessenger target = log->Messenger();
		auto made = std::make_unique<BFilePanel>(mode, &target);
		made->SetPanelDirectory(folder.Path().c_str());
		return made;
	}

	void Show(BFilePanel* which = nullptr)
	{
		which = which ? which : panel.get();
		which->Show();
		platform::test::WindowInfo info;
		// A failed ASSERT leaves only this method; the calling test runs on.
		ASSERT_TRUE(platform::test::FindWindow(which->Window()->Title(), &info));
		ASSERT_TRUE(platform::test::WaitForIdle());
	}

	std::string CurrentFolder(BFilePanel* which = nullptr)
	{
		entry_ref ref;
		(which ? which : panel.get())->GetPanelDirectory(&ref);
		return ref.Path();
	}

	void TypeLocation(const std::string& path)
	{
		platform::test::PressKey('l', B_COMMAND_KEY);
		platform::test::TypeText(path.c_str());
		platform::test::PressKey(B_ENTER);
		ASSERT_TRUE(platform::test::WaitForIdle());
	}

	// The middle of a row on the screen, for a list that is not scrolled. The row height has to
	// match the list's own: a font height of 14 gives rows of 18, so row 2 is centred at 1 + 36 +
	// 9 = 46.
	BPoint RowPoint(int32 row)
	{
		BView* list = panel->Window()->FindView("_list_");
		font_height height;
		be_plain_font->GetHeight(&height);
		const float rowHeight = std::ceil(height.ascent + height.descent + height.leading) + 4;
		return ScreenPoint(list, BPoint(60, 1 + rowHeight * static_cast<float>(row) + rowHeight / 2));
	}

	BButton* Button(const char* name)
	{
		return dynamic_cast<BButton*>(panel->Window()->FindView(name));
	}

	std::vector<std::string> RefNames(const BMessage& message, std::string* directory = nullptr)
	{
		std::vector<std::string> names;
		entry_ref ref;
		// Ends at the first index without a ref. The directory is that of the last ref, and stays
		// untouched when there are none.
		for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++) {
			names.push_back(ref.name);
			if (directory != nullptr)
				*directory = ref.directory;
		}
		return names;
	}

	BAlert* FindAlert(const char* title)
	{
		platform::test::WindowInfo info;
		if (!platform::test::FindWindow(title, &info))
			return nullptr;
		return dynamic_cast<BAlert*>(info.window);
	}
};

inline std::string PanelName(PanelFixture& f)
{
	BWindow* window = f.panel->Window();
	window->Lock();
	auto* field = dynamic_cast<BTextControl*>(window->FindView("_name_"));
	// Copied while the window is locked. The placeholder makes a missing field show up in the
	// failed comparison.
	const std::string name = field != nullptr ? field->Text() : "<no name field>";
	window->Unlock();
	return name;
}
