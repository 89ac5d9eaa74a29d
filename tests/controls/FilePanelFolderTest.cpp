/*
 * Checks the folder reading behind the file panel without any window: the order and hiding of
 * entries, how undecodable names are shown, and how typed paths and folder refs are worked out.
 * Tests of Read fill a ScratchFolder first; the others pass plain strings to static functions and
 * touch no disk.
 */
#include <gtest/gtest.h>

#include <filepanel/detail/FilePanelFolder.h>

#include "ControlsTestSupport.h"

using platform::detail::FilePanelEntry;
using platform::detail::FilePanelFolder;

TEST(FilePanelFolder, FoldersFirstThenNamesCaseInsensitiveThenByBytes)
{
	ScratchFolder folder;
	for (const char* name : {"b", "B", "a.txt", "A.txt", "Zeta", "\xc3\xa9t\xc3\xa9", "_x", "10", "9"})
		folder.File(name);
	folder.Folder("zz");
	folder.Folder("AA");
	std::vector<FilePanelEntry> entries;
	ASSERT_EQ(FilePanelFolder::Read(folder.Path(), false, &entries), B_OK);
	std::vector<std::string> names;
	for (const FilePanelEntry& entry : entries)
		names.push_back(entry.name);
	// Digits compare as characters, so "10" precedes "9". "_x" precedes "A.txt" because case is
	// folded to lower, where "_" sorts before "a". Names equal but for case fall back to bytes,
	// capitals first.
	const std::vector<std::string> expected = {"AA", "zz", "10", "9", "_x", "A.txt", "a.txt", "B",
		"b", "Zeta", "\xc3\xa9t\xc3\xa9"};
	EXPECT_EQ(names, expected);
	EXPECT_TRUE(entries[0].isFolder);
	EXPECT_TRUE(entries[1].isFolder);
	EXPECT_FALSE(entries[2].isFolder);
}

TEST(FilePanelFolder, HiddenEntriesOnlyWhenAsked)
{
	ScratchFolder folder;
	folder.File(".hidden");
	folder.File("shown");
	std::vector<FilePanelEntry> entries;
	ASSERT_EQ(FilePanelFolder::Read(folder.Path(), false, &entries), B_OK);
	EXPECT_EQ(entries.size(), 1u);
	// The same vector is passed again: 2 and not 3 shows that Read replaces what it held, and the
	// failing read below must empty it.
	ASSERT_EQ(FilePanelFolder::Read(folder.Path(), true, &entries), B_OK);
	EXPECT_EQ(entries.size(), 2u);
	EXPECT_NE(FilePanelFolder::Read(folder.Path() + "/missing", true, &entries), B_OK);
	EXPECT_TRUE(entries.empty());
}

TEST(FilePanelFolder, InvalidUtf8IsShownWithReplacementsButKeptAsBytes)
{
	struct Case {
		std::string bytes;
		std::string shown;
	};
	// Each byte that is not part of valid UTF-8 becomes one replacement character, so the overlong
	// pair gives two and the surrogate three. Valid sequences pass unchanged.
	const Case cases[] = {
		{"plain.png", "plain.png"},
		{"caf\xc3\xa9", "caf\xc3\xa9"},
		{"bad\xff.png", "bad\xef\xbf\xbd.png"},
		{"cut\xc3", "cut\xef\xbf\xbd"},
		{"overlong\xc0\xaf", "overlong\xef\xbf\xbd\xef\xbf\xbd"},
		{"surrogate\xed\xa0\x80", "surrogate\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
		{"emoji\xf0\x9f\x99\x82", "emoji\xf0\x9f\x99\x82"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(FilePanelFolder::DisplayName(c.bytes), c.shown) << c.bytes;

	ScratchFolder folder;
	folder.File("bad\xff.png");
	std::vector<FilePanelEntry> entries;
	ASSERT_EQ(FilePanelFolder::Read(folder.Path(), false, &entries), B_OK);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].name, "bad\xff.png");
	EXPECT_EQ(entries[0].display, "bad\xef\xbf\xbd.png");
}

TEST(FilePanelFolder, TypedPathsResolve)
{
	// Gives the "~" cases a known answer whoever runs the test.
	setenv("HOME", "/home/someone", 1);
	struct Case {
		const char* current;
		const char* typed;
		const char* resolved;
	};
	// ".." cancels the part before it and stops at the root. Only "~" alone or before a slash
	// means home, so "~x" is an ordinary name.
	const Case cases[] = {
		{"/tmp", "/etc//passwd", "/etc/passwd"},
		{"/tmp/a", "b/../c", "/tmp/a/c"},
		{"/tmp", "..", "/"},
		{"/", "../..", "/"},
		{"/tmp", "~", "/home/someone"},
		{"/tmp", "~/docs/", "/home/someone/docs"},
		{"/tmp", "./x/.", "/tmp/x"},
		{"/tmp", "~x", "/tmp/~x"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(FilePanelFolder::Resolve(c.current, c.typed), c.resolved) << c.typed;
}

TEST(FilePanelFolder, FolderRefs)
{
	// The root has no parent to split off, so it is its own directory with an empty name. Other
	// paths split at the last slash.
	EXPECT_EQ(FilePanelFolder::FolderRef("/"), entry_ref("/", ""));
	EXPECT_EQ(FilePanelFolder::FolderRef("/").Path(), "/");
	EXPECT_EQ(FilePanelFolder::FolderRef("/home"), entry_ref("/", "home"));
	EXPECT_EQ(FilePanelFolder::FolderRef("/home").Path(), "/home");
	EXPECT_EQ(FilePanelFolder::FolderRef("/home/user/docs"), entry_ref("/home/user", "docs"));
	EXPECT_EQ(FilePanelFolder::FolderRef("/home/user/docs").Path(), "/home/user/docs");
}
