// A file the user already has is never replaced by a run of Enters through
// the save panel: the replace question keeps the file unless "Replace" itself
// is chosen.
#include "UiSession.h"

#include <storage/File.h>
#include <storage/Resources.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kPng = "images/png/basn2c08.png";

int32 CountResources(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	if (file.InitCheck() != B_OK || resources.SetTo(&file, false) != B_OK)
		return -1;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	int32 count = 0;
	while (resources.GetResourceInfo(count, &type, &id, &name, &length))
		count++;
	return count;
}

std::string Contents(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PressEnterThreeTimes(UiSession& session)
{
	for (int i = 0; i < 3; i++) {
		platform::test::PressKey(B_ENTER);
		session.Idle();
	}
}

}  // namespace

TEST(TamselUiReplace, NewResourceAfterCloseProposesTheOldNameAndEnterKeepsTheFile)
{
	ASSERT_TRUE(FixtureExists(kPng)) << "missing fixture " << FixturePath(kPng);
	UiSession session;
	const std::string path = session.PathIn("work.rsrc");
	session.CreateFile(path);
	session.AddImage(FixturePath(kPng), "128");
	session.AddImage(FixturePath(kPng), "129");
	session.Choose("File", "Close Resource");
	ASSERT_EQ(CountResources(path), 2);
	const std::string before = Contents(path);

	session.Choose("File", "New Resource");
	ASSERT_TRUE(session.PanelShowing("Tamsel: Save"));
	ASSERT_EQ(session.PanelSaveText(), "work.rsrc");
	PressEnterThreeTimes(session);

	// The first Enter asked, the second kept the file, the third asked again.
	std::string text;
	ASSERT_TRUE(session.WaitForAlert("Replace", &text));
	EXPECT_NE(text.find("\"work.rsrc\" already exists"), std::string::npos) << text;
	platform::test::PressKey(B_ESCAPE);
	ASSERT_TRUE(platform::test::WaitForWindowGone("Replace"));
	session.Idle();
	EXPECT_EQ(CountResources(path), 2);
	EXPECT_EQ(Contents(path), before);
	EXPECT_EQ(session.Log().find("Created File"), std::string::npos) << session.Log();
}

TEST(TamselUiReplace, DownInTheSavePanelThenEntersKeepsTheImage)
{
	ASSERT_TRUE(FixtureExists(kPng)) << "missing fixture " << FixturePath(kPng);
	UiSession session;
	const std::string image = session.PathIn("picture.png");
	ASSERT_TRUE(CopyFile(FixturePath(kPng), image));
	const std::string before = Contents(image);

	session.Choose("File", "New Resource");
	ASSERT_TRUE(session.PanelShowing("Tamsel: Save"));
	// Tab takes the keyboard from the name field to the list, where Down
	// selects the image and copies its name into the field.
	platform::test::WindowInfo panel;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel: Save", &panel));
	BView* list = nullptr;
	for (int i = 0; i < 8; i++) {
		{
			uisession_detail::Locked lock(panel.window);
			ASSERT_TRUE(lock);
			list = panel.window->FindView("_list_");
			if (panel.window->CurrentFocus() == list)
				break;
		}
		platform::test::PressKey(B_TAB);
		session.Idle();
	}
	{
		uisession_detail::Locked lock(panel.window);
		ASSERT_EQ(panel.window->CurrentFocus(), list) << "Tab never reached the file list";
	}
	platform::test::PressKey(B_DOWN_ARROW);
	session.Idle();
	ASSERT_EQ(session.PanelSaveText(), "picture.png");
	PressEnterThreeTimes(session);

	ASSERT_TRUE(session.WaitForAlert("Replace", nullptr));
	platform::test::PressKey(B_ESCAPE);
	ASSERT_TRUE(platform::test::WaitForWindowGone("Replace"));
	session.Idle();
	EXPECT_EQ(Contents(image), before);
	EXPECT_EQ(session.Log(), "");
}
