// BPath, BEntry and BDirectory.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/Path.h>
#include <storage/StorageDefs.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Checks how paths are joined, cleaned up and split as text, and how entries and folders are then
// looked up on disk. The path cases come from a table and need no files, while the entry and
// folder tests first create what they look for in a scratch folder. Paths, refs, entries and
// folders are converted into one another, and the results are compared with the scratch folder's
// own names. Unset objects are tried too, to pin down which status each call gives.
struct PathCase {
	const char* path;
	const char* leaf;
	bool normalize;
	status_t status;
	// Null means that the path must end up unset, so Path() is expected to return null as well.
	const char* result;
};

// Without normalizing, only trailing and doubled joining slashes go away; "." and ".." are
// resolved when it is asked for. An absolute leaf is refused, and ".." at the root stays at the
// root.
const PathCase kPaths[] = {
	{"/a/b", "c", false, B_OK, "/a/b/c"},
	{"/a/b/", "c", false, B_OK, "/a/b/c"},
	{"/", "x", false, B_OK, "/x"},
	{"/a/b", "c/d", false, B_OK, "/a/b/c/d"},
	{"/a/b", nullptr, false, B_OK, "/a/b"},
	{"/a/b//", nullptr, false, B_OK, "/a/b"},
	{"/a/b", "/c", false, B_BAD_VALUE, nullptr},
	{"/a/./b/../c", nullptr, true, B_OK, "/a/c"},
	{"/a//b/", nullptr, true, B_OK, "/a/b"},
	{"/a/b", "../c", true, B_OK, "/a/c"},
	{"/..", nullptr, true, B_OK, "/"},
	{"", nullptr, false, B_BAD_VALUE, nullptr},
	{nullptr, "x", false, B_BAD_VALUE, nullptr},
};

}  // namespace

TEST(Path, SetToJoinsAndNormalizes)
{
	for (const PathCase& c : kPaths) {
		// Null inputs are replaced by a word because building a std::string from a null pointer is
		// undefined.
		SCOPED_TRACE(std::string(c.path ? c.path : "(null)") + " + " + (c.leaf ? c.leaf : "(null)"));
		BPath path;
		EXPECT_EQ(c.status, path.SetTo(c.path, c.leaf, c.normalize));
		EXPECT_EQ(c.status, path.InitCheck());
		if (c.result) {
			EXPECT_STREQ(c.result, path.Path());
		} else {
			EXPECT_EQ(nullptr, path.Path());
		}
	}
}

TEST(Path, RelativePathsStartAtTheWorkingFolder)
{
	char cwd[4096];
	ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
	BPath path("some/file");
	ASSERT_EQ(B_OK, path.InitCheck());
	// The file need not exist: the path is made absolute by joining it to the working folder.
	EXPECT_EQ(std::string(cwd) + "/some/file", path.Path());
}

TEST(Path, LeafParentAndAppend)
{
	BPath path("/one/two/three.rsrc");
	EXPECT_STREQ("three.rsrc", path.Leaf());
	BPath parent;
	ASSERT_EQ(B_OK, path.GetParent(&parent));
	EXPECT_STREQ("/one/two", parent.Path());
	ASSERT_EQ(B_OK, parent.Append("four"));
	EXPECT_STREQ("/one/two/four", parent.Path());
	EXPECT_EQ(B_BAD_VALUE, parent.Append("/abs"));

	BPath top("/one");
	// The parent of "/one" is "/", whose leaf is an empty string and not null. Going up once more
	// fails, since the root has no parent.
	ASSERT_EQ(B_OK, top.GetParent(&parent));
	EXPECT_STREQ("/", parent.Path());
	EXPECT_STREQ("", parent.Leaf());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, parent.GetParent(&top));

	BPath none;
	EXPECT_EQ(B_NO_INIT, none.InitCheck());
	EXPECT_EQ(nullptr, none.Path());
	EXPECT_EQ(nullptr, none.Leaf());
	// On an unset path Append reports a bad value, while GetParent reports the missing
	// initialization.
	EXPECT_EQ(B_BAD_VALUE, none.Append("x"));
	EXPECT_EQ(B_NO_INIT, none.GetParent(&parent));

	BPath copy = path;
	EXPECT_TRUE(copy == path);
	// Unsetting the copy must leave the original set, which the inequality then shows.
	copy.Unset();
	EXPECT_TRUE(copy != path);
}

TEST(Path, FromFolderAndRef)
{
	ScratchFolder folder;
	BDirectory dir(folder.Path().c_str());
	ASSERT_EQ(B_OK, dir.InitCheck());
	BPath path(&dir, "Untitled.rsrc", false);
	ASSERT_EQ(B_OK, path.InitCheck());
	EXPECT_EQ(folder.Child("Untitled.rsrc"), path.Path());
	BDirectory closed;
	EXPECT_EQ(B_BAD_VALUE, BPath(&closed, "x").InitCheck());

	entry_ref ref(folder.Path(), "x.rsrc");
	BPath fromRef(&ref);
	EXPECT_EQ(folder.Child("x.rsrc"), fromRef.Path());
	// The root already ends in a slash, so joining must give "/etc" and not "//etc".
	entry_ref rootRef("/", "etc");
	EXPECT_STREQ("/etc", BPath(&rootRef).Path());
	entry_ref empty;
	EXPECT_EQ(B_BAD_VALUE, BPath(&empty).InitCheck());
}

TEST(Entry, LocatesExistingAndMissingEntries)
{
	ScratchFolder folder;
	WriteBytes(folder.Child("file"), {1});
	ASSERT_EQ(0, mkdir(folder.Child("sub").c_str(), 0755));
	// The link's target is relative, so it resolves against the folder that holds the link.
	ASSERT_EQ(0, symlink("file", folder.Child("link").c_str()));

	BEntry file(folder.Child("file").c_str());
	ASSERT_EQ(B_OK, file.InitCheck());
	EXPECT_TRUE(file.Exists());
	EXPECT_TRUE(file.IsFile());
	EXPECT_FALSE(file.IsDirectory());
	EXPECT_STREQ("file", file.Name());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(B_OK, file.GetName(name));
	EXPECT_STREQ("file", name);
	entry_ref ref;
	ASSERT_EQ(B_OK, file.GetRef(&ref));
	EXPECT_EQ(folder.Path(), ref.directory);
	EXPECT_STREQ("file", ref.Name());
	EXPECT_EQ(folder.Child("file"), ref.Path());
	BPath path;
	ASSERT_EQ(B_OK, file.GetPath(&path));
	EXPECT_EQ(folder.Child("file"), path.Path());
	BEntry parent;
	ASSERT_EQ(B_OK, file.GetParent(&parent));
	EXPECT_TRUE(parent.IsDirectory());

	BEntry link(folder.Child("link").c_str());
	EXPECT_TRUE(link.IsSymLink());
	// With true the link is followed at construction, so the entry is the target and its name is
	// "file", not "link".
	BEntry followed(folder.Child("link").c_str(), true);
	EXPECT_TRUE(followed.IsFile());
	EXPECT_STREQ("file", followed.Name());

	// An entry may name a leaf that does not exist yet, but the folder holding it must exist.
	BEntry missing(folder.Child("missing").c_str());
	EXPECT_EQ(B_OK, missing.InitCheck());
	EXPECT_FALSE(missing.Exists());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BEntry(folder.Child("none/missing").c_str()).InitCheck());

	BDirectory dir(folder.Path().c_str());
	BEntry inFolder(&dir, "sub");
	EXPECT_TRUE(inFolder.IsDirectory());
	EXPECT_EQ(B_OK, inFolder.Remove());
	// The object keeps its location after Remove, so it can still be asked and now says that
	// nothing is there.
	EXPECT_FALSE(inFolder.Exists());
	EXPECT_EQ(B_OK, file.Remove());
	EXPECT_FALSE(Exists(folder.Child("file")));

	BEntry root("/");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, root.GetParent(&parent));
	BEntry none;
	EXPECT_EQ(nullptr, none.Name());
	EXPECT_EQ(B_NO_INIT, none.GetRef(&ref));
}

TEST(Directory, ListsEntriesWithoutDotAndDotDot)
{
	ScratchFolder folder;
	WriteBytes(folder.Child("a"), {});
	WriteBytes(folder.Child("b"), {});
	ASSERT_EQ(0, mkdir(folder.Child("c").c_str(), 0755));

	BDirectory dir(folder.Path().c_str());
	ASSERT_EQ(B_OK, dir.InitCheck());
	// Directory order is not defined, so names are collected in a set before comparing.
	std::set<std::string> names;
	BEntry entry;
	while (dir.GetNextEntry(&entry) == B_OK)
		names.insert(entry.Name());
	EXPECT_EQ(std::set<std::string>({"a", "b", "c"}), names);
	// Once the end is reached, asking again reports the end again instead of starting over.
	EXPECT_EQ(B_ENTRY_NOT_FOUND, dir.GetNextEntry(&entry));

	// The first walk used up the listing; without rewinding, the loop over refs would find
	// nothing.
	ASSERT_EQ(B_OK, dir.Rewind());
	std::set<std::string> refs;
	entry_ref ref;
	while (dir.GetNextRef(&ref) == B_OK) {
		EXPECT_EQ(folder.Path(), ref.directory);
		refs.insert(ref.name);
	}
	EXPECT_EQ(names, refs);
	// The count is the full 3 even though the walk has just reached the end.
	EXPECT_EQ(3, dir.CountEntries());
	EXPECT_TRUE(dir.Contains("a"));
	EXPECT_TRUE(dir.Contains(folder.Child("c").c_str()));
	EXPECT_FALSE(dir.Contains("zzz"));
	// "/etc" is an absolute path outside this folder, so it is not contained however real it is.
	EXPECT_FALSE(dir.Contains("/etc"));
	BEntry self;
	ASSERT_EQ(B_OK, dir.GetEntry(&self));
	EXPECT_TRUE(self.IsDirectory());
}

TEST(Directory, SetToRefusesWhatIsNotAFolder)
{
	ScratchFolder folder;
	WriteBytes(folder.Child("file"), {});
	EXPECT_EQ(B_NOT_A_DIRECTORY, BDirectory(folder.Child("file").c_str()).InitCheck());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BDirectory(folder.Child("missing").c_str()).InitCheck());
	// An empty leaf makes the ref stand for the folder itself.
	entry_ref ref(folder.Path(), "");
	BDirectory byRef(&ref);
	EXPECT_EQ(B_OK, byRef.InitCheck());
	EXPECT_EQ(folder.Path(), byRef.PathName());
	BEntry entry(folder.Path().c_str());
	EXPECT_EQ(B_OK, BDirectory(&entry).InitCheck());
	BDirectory none;
	BEntry out;
	EXPECT_EQ(B_NO_INIT, none.GetNextEntry(&out));
}
