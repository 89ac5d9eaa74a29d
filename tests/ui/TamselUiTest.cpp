// The whole program, start to quit, as a user drives it.
#include "UiSession.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>
#include <translation/BitmapStream.h>
#include <translation/TranslationDefs.h>
#include <translation/TranslatorRoster.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <memory>
#include <string>

namespace {

const char* const kPng = "images/png/basn2c08.png";
// The escaped bytes are the UTF-8 ellipsis character. Menu items are looked up and compared by
// their exact label, so three plain dots would not match.
const char* const kAddBitmap = "Add BBitmap\xE2\x80\xA6";
const char* const kAddPicture = "Add BPicture\xE2\x80\xA6";

// Used before the UiSession is built in each test that needs a fixture, so the check runs before
// the program is started.
#define REQUIRE_FIXTURE(relative) ASSERT_FIXTURE(FixturePath(relative))

// Decodes an image through the translators, apart from the program's own add path, to give the
// tests a reference. Returns null if the file cannot be opened or translated; the caller owns the
// result.
std::unique_ptr<BBitmap> Translate(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BBitmapStream stream;
	if (file.InitCheck() != B_OK
		|| BTranslatorRoster::Default()->Translate(&file, nullptr, nullptr, &stream,
			B_TRANSLATOR_BITMAP) != B_OK)
		return nullptr;
	// Detaching passes ownership from the stream to the caller; otherwise the stream would delete
	// the bitmap when it goes out of scope. If nothing is detached, the pointer stays null.
	BBitmap* bitmap = nullptr;
	stream.DetachBitmap(&bitmap);
	return std::unique_ptr<BBitmap>(bitmap);
}

// Owns copies of the name and bytes, so an entry stays valid after the BResources it was read from
// is gone. The data may contain zero bytes: use its size, not a terminator.
struct StoredResource {
	type_code type = 0;
	int32 id = 0;
	std::string name;
	std::string data;
};

// Lists resources in index order. An unreadable file and one without resources both give an empty
// list, so callers assert the count before they touch the first entry.
std::vector<StoredResource> ReadResources(const std::string& path)
{
	std::vector<StoredResource> list;
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	if (file.InitCheck() != B_OK || resources.SetTo(&file, false) != B_OK)
		return list;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	// GetResourceInfo returns false for an index past the last resource, which ends the loop.
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		size_t size = 0;
		// The loaded memory belongs to the BResources object, hence the copy below. A resource
		// whose data cannot be loaded still gets an entry, with empty data, so the count stays
		// right.
		const void* data = resources.LoadResource(type, id, &size);
		list.push_back({type, id, name != nullptr ? name : "",
			std::string(static_cast<const char*>(data), data != nullptr ? size : 0)});
	}
	return list;
}

// The lengths are compared before memcmp runs, so it cannot read past the shorter buffer. Whole
// buffers are compared, including the fourth byte of a 32-bit pixel and any padding at the row
// ends.
bool SamePixels(const BBitmap& a, const BBitmap& b)
{
	return a.Bounds() == b.Bounds() && a.ColorSpace() == b.ColorSpace()
		&& a.BitsLength() == b.BitsLength() && memcmp(a.Bits(), b.Bits(), a.BitsLength()) == 0;
}

// The line that starts the log after an existing file is opened. It takes the leaf name alone,
// without the folder.
std::string Header(const char* leaf)
{
	return std::string("Resources Found In: ") + leaf + "\n";
}

}  // namespace

TEST(TamselUi, StartsWithItsWindowAndMenus)
{
	UiSession session;
	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel", &info));
	EXPECT_EQ(info.frame, BRect(50, 50, 350, 250));
	EXPECT_TRUE(info.flags & B_NOT_CLOSABLE);
	EXPECT_EQ(session.Log(), "");

	// With no file open, closing and adding have nothing to act on and must be disabled.
	std::vector<UiSession::ItemState> file = session.MenuItems("File");
	// Fatal, because the loop below indexes the seven-row table by the menu's own size.
	ASSERT_EQ(file.size(), 7u);
	const struct {
		const char* label;
		bool enabled;
		bool separator;
	} expected[] = {
		{"New Resource", true, false},
		{"Open Resource", true, false},
		{"Close Resource", false, false},
		{"", true, true},
		{kAddBitmap, false, false},
		{"", true, true},
		{"Quit", true, false},
	};
	for (size_t i = 0; i < file.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(file[i].separator, expected[i].separator);
		// For separators only the flag counts; their label and enabled values in the table are
		// placeholders.
		if (expected[i].separator)
			continue;
		EXPECT_EQ(file[i].label, expected[i].label);
		EXPECT_EQ(file[i].enabled, expected[i].enabled);
	}

	std::vector<UiSession::ItemState> data = session.MenuItems("Data");
	ASSERT_EQ(data.size(), 1u);
	// The label names the mode a click would switch to, so "Save As BPicture" means the program
	// starts in bitmap mode.
	EXPECT_EQ(data[0].label, "Save As BPicture");
	EXPECT_TRUE(data[0].enabled);
}

TEST(TamselUi, NewResourceProposesUntitledAndCreatesIt)
{
	UiSession session;
	session.Choose("File", "New Resource");
	ASSERT_TRUE(session.PanelShowing("Tamsel: Save"));
	EXPECT_EQ(session.PanelSaveText(), "Untitled.rsrc");
	// Enter takes the proposed name in the folder the panel starts in.
	platform::test::PressKey(B_ENTER);
	session.Idle();

	EXPECT_EQ(session.Log(), "Created File: Untitled.rsrc\n");
	// The session's home folder is where the panel starts, so accepting the proposal untouched
	// must put the file here.
	std::string path = session.PathIn("Untitled.rsrc");
	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BNodeInfo nodeInfo(&file);
	char type[B_MIME_TYPE_LENGTH] = "";
	EXPECT_EQ(nodeInfo.GetType(type), B_OK);
	EXPECT_STREQ(type, "application/x-be-resource");

	std::vector<UiSession::ItemState> items = session.MenuItems("File");
	ASSERT_EQ(items.size(), 7u);
	EXPECT_FALSE(items[0].enabled);   // New
	EXPECT_FALSE(items[1].enabled);   // Open
	EXPECT_TRUE(items[2].enabled);    // Close
	EXPECT_TRUE(items[4].enabled);    // Add
}

// Goes through the menu, panel and dialog step by step instead of calling AddImage, so that the
// name the dialog proposes can be checked before OK is pressed.
TEST(TamselUi, AddsAPngAsABitmapArchive)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string path = session.PathIn("images.rsrc");
	session.CreateFile(path);
	session.Choose("File", kAddBitmap);
	session.OpenInPanel(FixturePath(kPng));
	ASSERT_NE(session.Dialog(), nullptr);
	EXPECT_EQ(session.DialogName(), "basn2c08.png");
	session.TypeInDialogField("EID", "128");
	session.PressDialogOK();

	// Shows that the descriptor count does see the open file; without this, the zero after closing
	// would prove nothing.
	EXPECT_GT(CountOpenDescriptorsOn(path), 0);
	session.Choose("File", "Close Resource");
	EXPECT_EQ(CountOpenDescriptorsOn(path), 0) << "closing did not release the file";
	EXPECT_EQ(session.Log(), "");
	std::vector<StoredResource> stored = ReadResources(path);
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0].type, static_cast<type_code>(B_RAW_TYPE));
	EXPECT_EQ(stored[0].id, 128);
	EXPECT_EQ(stored[0].name, "basn2c08.png");

	BMessage archive;
	ASSERT_EQ(archive.Unflatten(stored[0].data.data(), stored[0].data.size()), B_OK);
	EXPECT_EQ(archive.what, static_cast<uint32>('ARCV'));
	BBitmap rebuilt(&archive);
	// PrintToStream returns void, so the comma expression supplies an empty string to stream. It
	// is evaluated only on failure and then dumps the archive.
	ASSERT_TRUE(rebuilt.IsValid()) << (archive.PrintToStream(), "");
	std::unique_ptr<BBitmap> image = Translate(FixturePath(kPng));
	ASSERT_NE(image, nullptr);
	EXPECT_TRUE(SamePixels(rebuilt, *image));
	// Equal sizes mean the resource holds the flattened message and no trailing bytes.
	EXPECT_EQ(static_cast<size_t>(archive.FlattenedSize()), stored[0].data.size());
}

TEST(TamselUi, AddLogsTheNewResourceExactly)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	session.CreateFile(session.PathIn("log.rsrc"));
	session.AddImage(FixturePath(kPng), "128");
	session.Choose("File", "Close Resource");
	std::vector<StoredResource> stored = ReadResources(session.PathIn("log.rsrc"));
	ASSERT_EQ(stored.size(), 1u);
	// The log was cleared by the close; the text before it is checked in
	// the resourcewindow tests, so here the add is repeated on a reopened file.
	session.OpenFile(session.PathIn("log.rsrc"));
	session.AddImage(FixturePath(kPng), "ICON");
	// Entry 1 comes from the listing made on opening, entry 2 from the add. Both use the length
	// read back from the first, since the same image under the same name gives an archive of the
	// same size. The ID typed as 128 shows as empty, while "ICON" shows as its four characters.
	std::string expected = Header("log.rsrc")
		+ Description(1, stored[0].data.size(), "B_RAW_TYPE", "", "basn2c08.png")
		+ "New BBitmap Added:\n"
		+ Description(2, stored[0].data.size(), "B_RAW_TYPE", "ICON", "basn2c08.png");
	EXPECT_EQ(session.Log(), expected);
}

TEST(TamselUi, FirstAddToANewFileShowsIndexOne)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	session.CreateFile(session.PathIn("one.rsrc"));
	session.AddImage(FixturePath(kPng), "128");
	std::string log = session.Log();
	// The index is padded to three columns, so 1 appears as two spaces and a digit. The text stops
	// before the length, which this test does not know in advance; the check resumes at the Type
	// line.
	std::string head = "Created File: one.rsrc\nNew BBitmap Added:\nIndex =   1  Length = ";
	ASSERT_EQ(log.substr(0, head.size()), head);
	std::string rest = log.substr(log.find("\nType"));
	// 128 has a zero top byte: its ID line is empty.
	EXPECT_EQ(rest, "\nType  = B_RAW_TYPE\nID    = \nName  = basn2c08.png\n\n");
}

TEST(TamselUi, PictureModeStoresAPictureThatDrawsTheImage)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	// Chosen before any file exists, so the mode must also carry over into the file created next.
	session.Choose("Data", "Save As BPicture");
	std::string path = session.PathIn("pictures.rsrc");
	session.CreateFile(path);
	session.AddImage(FixturePath(kPng), "PICT");
	std::string log = session.Log();
	EXPECT_NE(log.find("Created File: pictures.rsrc\nNew BPicture Added:\nIndex =   1  Length = "),
		std::string::npos) << log;

	session.Choose("File", "Close Resource");
	std::vector<StoredResource> stored = ReadResources(path);
	ASSERT_EQ(stored.size(), 1u);
	// Four typed characters become the four bytes of the ID, the first in the top byte.
	EXPECT_EQ(stored[0].id, static_cast<int32>('PICT'));
	BMessage archive;
	ASSERT_EQ(archive.Unflatten(stored[0].data.data(), stored[0].data.size()), B_OK);
	EXPECT_EQ(archive.what, static_cast<uint32>('ARCV'));
	BPicture picture(&archive);
	ASSERT_EQ(picture.InitCheck(), B_OK);

	std::unique_ptr<BBitmap> image = Translate(FixturePath(kPng));
	ASSERT_NE(image, nullptr);
	// The last argument lets the bitmap accept child views, which is what makes drawing into it
	// possible. AddChild hands the view to the bitmap, so it is not deleted here.
	BBitmap canvas(image->Bounds(), B_RGB32, true);
	BView* view = new BView(canvas.Bounds(), "canvas", B_FOLLOW_NONE, B_WILL_DRAW);
	canvas.AddChild(view);
	ASSERT_TRUE(canvas.Lock());
	view->SetHighColor(255, 0, 255);
	view->FillRect(canvas.Bounds());
	view->DrawPicture(&picture);
	// Waits until the drawing has been carried out; reading the bits earlier could catch an
	// unfinished canvas.
	view->Sync();
	canvas.Unlock();

	// The image is opaque, so the played-back picture must cover the magenta.
	const uint8* got = static_cast<const uint8*>(canvas.Bits());
	const uint8* want = static_cast<const uint8*>(image->Bits());
	// Bounds are inclusive: an image 32 pixels wide has a Width() of 31, hence the added one.
	int32 width = static_cast<int32>(image->Bounds().Width()) + 1;
	int32 height = static_cast<int32>(image->Bounds().Height()) + 1;
	int32 mismatches = 0;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			// Each bitmap steps by its own BytesPerRow, as row padding may differ between them.
			// Pixels are four bytes; only the three colour bytes are compared, because the fourth
			// carries no colour.
			const uint8* g = got + y * canvas.BytesPerRow() + x * 4;
			const uint8* w = want + y * image->BytesPerRow() + x * 4;
			if (g[0] != w[0] || g[1] != w[1] || g[2] != w[2])
				mismatches++;
		}
	}
	EXPECT_EQ(mismatches, 0);
}

TEST(TamselUi, ModeSwitchRelabelsAndSurvivesCloseAndOpen)
{
	UiSession session;
	session.Choose("Data", "Save As BPicture");
	EXPECT_EQ(session.MenuItems("Data")[0].label, "Save As BBitmap");
	EXPECT_EQ(session.AddItemLabel(), kAddPicture);

	std::string path = session.PathIn("mode.rsrc");
	session.CreateFile(path);
	session.Choose("File", "Close Resource");
	session.OpenFile(path);
	// The file is still empty, so the header stands alone, and the "Created File" line from before
	// the close is gone.
	EXPECT_EQ(session.Log(), Header("mode.rsrc"));
	EXPECT_EQ(session.AddItemLabel(), kAddPicture);
	EXPECT_EQ(session.MenuItems("Data")[0].label, "Save As BBitmap");

	session.Choose("Data", "Save As BBitmap");
	EXPECT_EQ(session.MenuItems("Data")[0].label, "Save As BPicture");
	EXPECT_EQ(session.AddItemLabel(), kAddBitmap);
}

// One file under rsrc/ with its resources in index order. The order matters, since the index in
// the log is counted from the position in this list.
struct FixtureListing {
	const char* file;
	// Type, ID as the log shows it, name, length. Every ID in these files is
	// below 0x01000000, so each ID line is empty.
	std::vector<std::tuple<const char*, const char*, const char*, size_t>> resources;
};

class OpenFixture : public ::testing::TestWithParam<FixtureListing> {};

TEST_P(OpenFixture, ListsEveryResourceExactly)
{
	const FixtureListing& listing = GetParam();
	std::string relative = std::string("rsrc/") + listing.file;
	REQUIRE_FIXTURE(relative.c_str());
	UiSession session;
	std::string path = session.PathIn(listing.file);
	// The program opens a copy in the session's folder, so the fixture itself is never at risk of
	// being changed.
	ASSERT_TRUE(CopyFile(FixturePath(relative.c_str()), path));
	session.OpenFile(path);
	std::string alert;
	// OpenFile has already waited for idle, so a zero timeout is enough, and a passing run loses
	// no time waiting for an alert that should not come.
	ASSERT_FALSE(session.WaitForAlert("FileError", &alert, 0)) << alert;

	std::string expected = Header(listing.file);
	int32 index = 1;
	// Description takes the length before the type, unlike the tuple. The second stopwatch.rsrc
	// row thus becomes index 2, length 4, type APPF, an empty ID and the name BEOS:APP_FLAGS.
	for (const auto& [type, id, name, length] : listing.resources)
		expected += Description(index++, length, type, id, name);
	EXPECT_EQ(session.Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OpenFixture, ::testing::Values(
	FixtureListing{"stopwatch.rsrc", {
		{"MIMS", "", "BEOS:APP_SIG", 28},
		{"APPF", "", "BEOS:APP_FLAGS", 4},
		{"APPV", "", "BEOS:APP_VERSION", 340},
		{"VICN", "", "BEOS:ICON", 5625}}},
	FixtureListing{"begadu.rsrc", {
		{"APPF", "", "BEOS:APP_FLAGS", 4},
		{"APPV", "", "BEOS:APP_VERSION", 680},
		{"BBMP", "", "online", 1299},
		{"BBMP", "", "online_d", 1299},
		{"BBMP", "", "busy", 1299},
		{"BBMP", "", "busy_d", 1299},
		{"BBMP", "", "invisible", 1299},
		{"BBMP", "", "invisible_d", 1299},
		{"BBMP", "", "offline", 1299},
		{"BBMP", "", "offline_d", 1299},
		{"BBMP", "", "logo", 30603},
		{"BBMP", "", "profil", 9363},
		{"ICON", "", "BEOS:L:STD_ICON", 1024},
		{"MICN", "", "BEOS:M:STD_ICON", 256},
		{"MIMS", "", "BEOS:APP_SIG", 25},
		{"B_MESSAGE_TYPE", "", "BEOS:FILE_TYPES", 18}}},
	FixtureListing{"becasso.rsrc", {
		{"APPF", "", "BEOS:APP_FLAGS", 4},
		{"APPV", "", "BEOS:APP_VERSION", 340},
		{"VICN", "", "BEOS:ICON", 863},
		{"ICON", "", "BEOS:L:image/x-becasso", 1024},
		{"ICON", "", "BEOS:L:application/x-sum-becasso.palette", 1024},
		{"ICON", "", "BEOS:L:TOTD", 1024},
		{"ICON", "", "BEOS:L:STD_ICON", 1024},
		{"MICN", "", "BEOS:M:image/x-becasso", 256},
		{"MICN", "", "BEOS:M:application/x-sum-becasso.palette", 256},
		{"MICN", "", "BEOS:M:STD_ICON", 256},
		{"MIMS", "", "BEOS:APP_SIG", 26},
		{"MIMS", "", "BEOS:TYPE", 34},
		{"B_MESSAGE_TYPE", "", "BEOS:FILE_TYPES", 166},
		{"blog", "", "Becasso", 65424},
		{"rgbx", "", "Colors", 9603},
		{"sfx1", "", "Tear", 5401},
		{"slog", "", "Sum", 16128}}}),
	[](const ::testing::TestParamInfo<FixtureListing>& info) {
		// Test names may not contain a dot, so "stopwatch.rsrc" becomes "stopwatch". The parts
		// before the first dot must differ between fixtures.
		std::string name = info.param.file;
		return name.substr(0, name.find('.'));
	});

TEST(TamselUi, OKWithoutTypingStoresTheFileNameAndIdZero)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string path = session.PathIn("plain.rsrc");
	session.CreateFile(path);
	// A null ID makes AddImage leave the dialog's ID field alone.
	session.AddImage(FixturePath(kPng), nullptr);
	session.Choose("File", "Close Resource");
	std::vector<StoredResource> stored = ReadResources(path);
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0].id, 0);
	EXPECT_EQ(stored[0].name, "basn2c08.png");
}

TEST(TamselUi, WhileTheDialogIsOpenTheMainWindowDoesNotRespond)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	session.CreateFile(session.PathIn("modal.rsrc"));
	session.Choose("File", kAddBitmap);
	session.OpenInPanel(FixturePath(kPng));
	ASSERT_NE(session.Dialog(), nullptr);

	// A click on "File" opens no menu while the dialog is up.
	TSWindow* window = session.Main();
	// The position is taken under the window's lock, which is released before the click so that
	// the window's thread is free to handle it. OpenMenu cannot be used here because it fails the
	// test when no menu appears.
	BPoint where;
	{
		ASSERT_TRUE(window->Lock());
		BMenuItem* file = window->KeyMenuBar()->ItemAt(0);
		BRect frame = window->KeyMenuBar()->ConvertToScreen(file->Frame());
		where = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
		window->Unlock();
	}
	session.ClickScreen(where);
	platform::test::WindowInfo popup;
	EXPECT_FALSE(platform::test::FindPopup(&popup));

	session.PressDialogOK();
	// MenuItems fails if the menu does not open, so this also proves that the window takes clicks
	// again. The log check after it shows that the ignored click did not disturb the pending add.
	EXPECT_EQ(session.MenuItems("File").size(), 7u);   // usable again at once
	EXPECT_NE(session.Log().find("New BBitmap Added:"), std::string::npos);
}
