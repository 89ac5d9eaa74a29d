// Names in any script draw as themselves in the panel's list, not as boxes.
#include <gtest/gtest.h>

#include <interface/Bitmap.h>
#include <interface/Font.h>
#include <storage/FilePanel.h>
#include <filepanel/detail/FilePanelList.h>

#include <cmath>
#include <memory>
#include <string>

#include "ControlsTestSupport.h"
#include "DrawnText.h"
#include "FilePanelFixture.h"

using namespace platform::test;
using platform::detail::FilePanelList;

namespace {

const char* const kJapanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xb3\x87"
							  "\xe6\x96\x99.rsrc";   // 日本語の資料.rsrc
const char* const kEmoji = "\xf0\x9f\x8e\xa8\xf0\x9f\x98\xba icons.png";   // 🎨😺 icons.png

// A row's name, where the list draws it, in the panel window's coordinates.
BRect NameRect(PanelFixture& f, const std::string& name)
{
	BWindow* window = f.panel->Window();
	auto* list = dynamic_cast<FilePanelList*>(window->FindView("_list_"));
	if (list == nullptr)
		return BRect();
	window->Lock();
	const int32 row = list->IndexOf(name);
	font_height height;
	be_plain_font->GetHeight(&height);
	const float rowHeight = std::ceil(height.ascent + height.descent + height.leading) + 4;
	const float top = 1 + rowHeight * static_cast<float>(row);
	// From where names start to the scroll strip.
	BRect rect(28, top, list->Bounds().right - FilePanelList::kStripWidth - 1,
		top + rowHeight - 1);
	rect = list->ConvertToScreen(rect);
	rect.OffsetBy(-window->Frame().left, -window->Frame().top);
	window->Unlock();
	return row >= 0 ? rect : BRect();
}

}  // namespace

TEST(FilePanel, JapaneseAndEmojiNamesDrawWithTheirOwnGlyphs)
{
	PanelFixture f(B_OPEN_PANEL);
	f.folder.File(kJapanese);
	f.folder.File(kEmoji);
	f.Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow(f.panel->Window()->Title(), &info));
	std::unique_ptr<BBitmap> frame(ReadPixels(info.id));
	ASSERT_NE(frame, nullptr);
	f.panel->Window()->Lock();
	const BRect bounds = f.panel->Window()->Bounds();
	f.panel->Window()->Unlock();

	for (const char* name : {kJapanese, kEmoji}) {
		const std::vector<drawn_text::Drawn> drawn = drawn_text::Holding(name);
		ASSERT_FALSE(drawn.empty()) << name << " was never painted";
		for (const drawn_text::Drawn& text : drawn)
			EXPECT_EQ(text.unknownGlyphs, 0) << "a missing-glyph box in \"" << text.text << "\"";
		const BRect rect = NameRect(f, name);
		ASSERT_TRUE(rect.IsValid()) << name << " is not in the list";
		EXPECT_GT(drawn_text::InkIn(*frame, bounds, rect).dark, 0) << name << " left no ink";
	}
	// The emoji come in colour, from a colour font; a box would be black.
	EXPECT_GT(drawn_text::InkIn(*frame, bounds, NameRect(f, kEmoji)).coloured, 0);
}

// A name wider than its column ends in an ellipsis fitted before the scroll
// strip; chosen, it goes whole into the name field.
TEST(FilePanel, ALongNameEndsInAnEllipsisBeforeTheStripAndIsChosenWhole)
{
	PanelFixture f(B_SAVE_PANEL);
	const std::string start = "a-long-name-";
	const std::string name = start + std::string(150, 'w') + "-its-end.png";
	f.folder.File(name);
	f.Show();
	BWindow* window = f.panel->Window();
	auto* list = dynamic_cast<FilePanelList*>(window->FindView("_list_"));
	ASSERT_NE(list, nullptr);

	const std::vector<drawn_text::Drawn> drawn = drawn_text::Holding(start);
	ASSERT_FALSE(drawn.empty()) << "the long name was never painted";
	const std::string shown = drawn.back().text;
	const std::string ellipsis = "\xE2\x80\xA6";
	ASSERT_GT(shown.size(), ellipsis.size());
	EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << shown;
	const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
	EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << "not the start of the name: " << shown;
	EXPECT_GT(kept.size(), start.size()) << "cut shorter than the column needs";
	const BRect column = NameRect(f, name);
	ASSERT_TRUE(column.IsValid());
	window->Lock();
	const float width = list->StringWidth(shown.c_str());
	window->Unlock();
	EXPECT_LE(width, column.Width() + 1) << "drawn under the scroll strip";

	window->Lock();
	const int32 row = list->IndexOf(name);
	window->Unlock();
	ASSERT_GE(row, 0);
	Click(f.RowPoint(row));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(PanelName(f), name);
}
