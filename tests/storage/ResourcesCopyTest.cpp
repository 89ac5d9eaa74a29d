// WriteCopyTo: every resource, in order and with its data unchanged, as the
// compact file this kit writes, front to back from the descriptor's position,
// so that a pipe takes it too.
#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

struct Listed {
	type_code type;
	int32 id;
	std::string name;
	std::vector<uint8> data;
	bool operator==(const Listed&) const = default;
};

std::vector<Listed> ListingOf(BResources& resources)
{
	std::vector<Listed> listing;
	for (int32 i = 0; i < resources.CountResources(); i++) {
		Listed listed{};
		const char* name = nullptr;
		size_t length = 0;
		EXPECT_TRUE(resources.GetResourceInfo(i, &listed.type, &listed.id, &name, &length));
		listed.name = name;
		size_t size = 0;
		const uint8* data = static_cast<const uint8*>(resources.LoadResourceAt(i, &size));
		EXPECT_NE(nullptr, data);
		if (data != nullptr)
			listed.data.assign(data, data + size);
		listing.push_back(std::move(listed));
	}
	return listing;
}

std::vector<Listed> ListingOf(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	EXPECT_EQ(B_OK, resources.SetTo(&file, false)) << path;
	return ListingOf(resources);
}

// The copy of the file at path, written after a few bytes already in the
// output, which it must leave alone.
std::vector<uint8> CopyOf(const std::string& path, int flags, const std::string& into)
{
	BFile file(path.c_str(), flags);
	BResources resources;
	EXPECT_EQ(B_OK, resources.SetTo(&file, false));
	int fd = open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	EXPECT_GE(fd, 0);
	EXPECT_EQ(3, write(fd, "abc", 3));
	EXPECT_EQ(B_OK, resources.WriteCopyTo(fd));
	close(fd);
	std::vector<uint8> bytes = ReadBytes(into);
	EXPECT_EQ(0, memcmp(bytes.data(), "abc", 3));
	return std::vector<uint8>(bytes.begin() + 3, bytes.end());
}

}  // namespace

// A file this kit wrote is already compact: its copy is the same bytes, from
// a reader or a writer.
TEST(ResourcesCopy, OfACompactFileIsTheSameBytes)
{
	ScratchFolder folder(true);
	std::vector<uint8> seed = SeedBytes(folder, 20);
	std::string path = folder.Child("seed.rsrc");
	WriteBytes(path, seed);
	EXPECT_EQ(seed, CopyOf(path, B_READ_ONLY, folder.Child("copy1")));
	EXPECT_EQ(seed, CopyOf(path, B_READ_WRITE, folder.Child("copy2")));
	EXPECT_EQ(seed, ReadBytes(path));
}

// The file of the PowerPC era, in either order, copies to the x86 file it
// was made from.
TEST(ResourcesCopy, OfAnOlderFileIsTheX86File)
{
	ScratchFolder folder(true);
	std::vector<uint8> seed = SeedBytes(folder, 9);
	for (bool big : {true, false}) {
		SCOPED_TRACE(big);
		std::string path = folder.Child("old.rsrc");
		WriteBytes(path, ToLegacy(seed, big));
		EXPECT_EQ(seed, CopyOf(path, B_READ_ONLY, folder.Child("copy")));
	}
}

// Through a pipe, which takes no seek: the whole copy arrives in order.
TEST(ResourcesCopy, GoesThroughAPipe)
{
	ScratchFolder folder(true);
	std::vector<uint8> seed = SeedBytes(folder, 30);
	std::string path = folder.Child("seed.rsrc");
	WriteBytes(path, WithGapBeforeData(seed));
	int ends[2];
	ASSERT_EQ(0, pipe(ends));
	std::vector<uint8> received;
	std::thread reader([&] {
		uint8 buffer[4096];
		ssize_t got;
		while ((got = read(ends[0], buffer, sizeof(buffer))) > 0)
			received.insert(received.end(), buffer, buffer + got);
	});
	{
		BFile file(path.c_str(), B_READ_ONLY);
		BResources resources(&file, false);
		EXPECT_EQ(B_OK, resources.WriteCopyTo(ends[1]));
	}
	close(ends[1]);
	reader.join();
	close(ends[0]);
	EXPECT_EQ(seed, received);
}

// Every platform file copies to a compact file that lists the same, which
// the strict check passes.
TEST(ResourcesCopy, OfEveryPlatformFileListsTheSame)
{
	ScratchFolder folder(true);
	for (const char* name : {"rsrc/stopwatch.rsrc", "rsrc/begadu.rsrc", "rsrc/becasso.rsrc",
			 "rsrc-legacy/videoshooter.rsrc", "rsrc-legacy/land-ppc.rsrc",
			 "rsrc-legacy/filetypes-ppc.rsrc", "rsrc-legacy/bepdf-test-ppc.rsrc",
			 "rsrc-legacy/trackeraddon-joy.rsrc", "rsrc-legacy/beaim-pix.rsrc"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		ASSERT_TRUE(Exists(path)) << "fixture missing: " << path;
		std::string copy = folder.Child("copy.rsrc");
		WriteBytes(copy, CopyOf(path, B_READ_ONLY, folder.Child("raw")));
		EXPECT_EQ(ListingOf(path), ListingOf(copy));
		BFile file(copy.c_str(), B_READ_ONLY);
		std::vector<BResources::CheckFinding> faults;
		int32 count = -1;
		EXPECT_EQ(B_OK, BResources::CheckFile(&file, BResources::B_CHECK_STRICT, &count, &faults,
							nullptr));
		for (const BResources::CheckFinding& fault : faults)
			ADD_FAILURE() << fault.reason << " at " << fault.offset;
	}
}

TEST(ResourcesCopy, NeedsAFile)
{
	BResources resources;
	EXPECT_EQ(B_NO_INIT, resources.WriteCopyTo(1));
}
