// A Japanese file name and an emoji resource name, as the log shows them:
// drawn with glyphs of their own, never the missing-glyph box.
#include "UiSession.h"

#include <interface/Bitmap.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DrawnText.h"

namespace {

const char* const kPng = "images/png/basn2c08.png";
const char* const kJapanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xb3\x87"
							  "\xe6\x96\x99.rsrc";   // 日本語の資料.rsrc
const char* const kEmoji = "\xf0\x9f\x8e\xa8\xf0\x9f\x98\xba icons";   // 🎨😺 icons

// Where the log draws a text it holds, in the main window's coordinates.
BRect LogRect(TSWindow* window, const std::string& part)
{
	uisession_detail::Locked lock(window);
	auto* log = dynamic_cast<BTextView*>(window->FindView("text_view"));
	if (!lock || log == nullptr)
		return BRect();
	const std::string text = log->Text();
	const size_t at = text.find(part);
	if (at == std::string::npos)
		return BRect();
	float height = 0;
	const BPoint start = log->PointAt(static_cast<int32>(at), &height);
	const BPoint end = log->PointAt(static_cast<int32>(at + part.size()));
	BRect rect(start.x, start.y, end.x - 1, start.y + height - 1);
	rect = log->ConvertToScreen(rect);
	return window->ConvertFromScreen(rect);
}

}  // namespace

TEST(TamselUi, TheLogDrawsJapaneseAndEmojiNamesWithTheirOwnGlyphs)
{
	ASSERT_FIXTURE(FixturePath(kPng));
	UiSession session;
	session.CreateFile(session.PathIn(kJapanese));
	session.Choose("File", session.AddItemLabel().c_str());
	session.OpenInPanel(FixturePath(kPng));
	ASSERT_NE(session.Dialog(), nullptr);
	session.TypeInDialogField("EName", kEmoji);
	session.TypeInDialogField("EID", "128");
	session.PressDialogOK();
	const struct {
		const char* name;
		std::string line;   // as the log holds it
	} shown[] = {
		{kJapanese, std::string("Created File: ") + kJapanese},
		{kEmoji, std::string("Name  = ") + kEmoji},
	};
	const std::string log = session.Log();
	for (const auto& [name, line] : shown)
		ASSERT_NE(log.find(line + "\n"), std::string::npos) << log;

	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel", &info));
	std::unique_ptr<BBitmap> frame(platform::test::ReadPixels(info.id));
	ASSERT_NE(frame, nullptr);
	TSWindow* window = session.Main();
	BRect bounds;
	{
		uisession_detail::Locked lock(window);
		bounds = window->Bounds();
	}
	for (const auto& [name, line] : shown) {
		const std::vector<drawn_text::Drawn> drawn = drawn_text::Holding(line);
		ASSERT_FALSE(drawn.empty()) << "\"" << line << "\" was never painted";
		for (const drawn_text::Drawn& text : drawn)
			EXPECT_EQ(text.unknownGlyphs, 0) << "a missing-glyph box in \"" << text.text << "\"";
		const BRect rect = LogRect(window, name);
		ASSERT_TRUE(rect.IsValid()) << name << " is not in the log";
		EXPECT_GT(drawn_text::InkIn(*frame, bounds, rect).dark, 0) << name << " left no ink";
	}
	// The emoji come in colour, from a colour font; a box would be black.
	EXPECT_GT(drawn_text::InkIn(*frame, bounds, LogRect(window, kEmoji)).coloured, 0);
}
