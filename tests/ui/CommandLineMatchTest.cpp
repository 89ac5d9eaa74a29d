// An image added through the window and the same image added by tamsel-res,
// with the same ID, name and mode, are the same resource to the byte.
#include "StoredResources.h"
#include "UiSession.h"

#include <storage/File.h>
#include <storage/Resources.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs tamsel-res; this process has threads, so it is spawned, not forked.
int RunCommandLine(std::vector<std::string> args)
{
	std::string binary = TAMSEL_BINARY_DIR "/tamsel-res";
	// argv holds pointers into binary and args, so neither may change or go away before the spawn.
	// args is taken by value to give writable characters.
	std::vector<char*> argv = {binary.data()};
	for (std::string& arg : args)
		argv.push_back(arg.data());
	argv.push_back(nullptr);
	pid_t child;
	// posix_spawn returns an error number, not -1, so anything but 0 means that no child was
	// started.
	if (posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
		return -1;
	int status = 0;
	waitpid(child, &status, 0);
	// An exit code lies between 0 and 255, so -1 stays distinct for a child ended by a signal.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Way {
	const char* image;
	bool picture;
	// Kept as text because it is typed into the window and passed as an argument; it may be a
	// number or a word such as ICON.
	const char* id;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case.
void PrintTo(const Way& way, std::ostream* out)
{
	*out << way.image << (way.picture ? " as a picture" : " as a bitmap") << ", ID " << way.id;
}

class CommandLineMatch : public testing::TestWithParam<Way> {};

TEST_P(CommandLineMatch, TheWindowAndTheCommandLineStoreTheSameBytes)
{
	const Way& way = GetParam();
	std::string image = FixturePath(way.image);
	ASSERT_TRUE(std::filesystem::exists(image)) << "fixture missing: " << image;
	UiSession session;
	std::string byWindow = session.PathIn("window.rsrc");
	std::string byCommand = session.PathIn("command.rsrc");

	session.CreateFile(byWindow);
	// The mode has to be set before the image is added, as it decides what the image is stored as.
	if (way.picture)
		session.Choose("Data", "Save As BPicture");
	session.AddImage(image, way.id);
	// The log confirms that the mode took effect; on a mismatch the whole log is printed.
	ASSERT_NE(session.Log().find(way.picture ? "New BPicture Added:" : "New BBitmap Added:"),
		std::string::npos) << session.Log();
	session.Choose("File", "Close Resource");

	std::vector<std::string> args = {"add", byCommand, image, "--id", way.id};
	if (way.picture)
		args.push_back("--picture");
	ASSERT_EQ(RunCommandLine(args), 0);

	std::vector<Stored> window = ReadResources(byWindow);
	std::vector<Stored> command = ReadResources(byCommand);
	ASSERT_EQ(window.size(), 1u);
	ASSERT_EQ(command.size(), 1u);
	// The fields are compared one by one first, so a failure names what differs. The data is
	// compared as a bool to keep a long byte dump out of the output.
	EXPECT_EQ(command[0].type, window[0].type);
	EXPECT_EQ(command[0].id, window[0].id);
	EXPECT_EQ(command[0].name, window[0].name);
	EXPECT_EQ(command[0].data.size(), window[0].data.size());
	EXPECT_TRUE(command[0].data == window[0].data) << "the stored bytes differ";
}

INSTANTIATE_TEST_SUITE_P(TamselRes, CommandLineMatch,
	testing::Values(Way{"images/png/basn6a08.png", false, "128"},
		Way{"images/png/basn6a08.png", true, "128"},
		Way{"images/jpeg/testorig.jpg", false, "ICON"},
		Way{"images/jpeg/testorig.jpg", true, "ICON"},
		Way{"images/webp/lossy_alpha1.webp", false, "-5"},
		Way{"images/webp/lossy_alpha1.webp", true, "-5"}),
	[](const testing::TestParamInfo<Way>& info) {
		// Test names may not contain punctuation, and the suffix keeps the two modes of one image
		// apart: lossy_alpha1 gives lossyalpha1Bitmap and lossyalpha1Picture.
		std::string leaf = std::filesystem::path(info.param.image).stem().string();
		std::string name;
		for (char c : leaf)
			if (isalnum(static_cast<unsigned char>(c)))
				name += c;
		return name + (info.param.picture ? "Picture" : "Bitmap");
	});

}  // namespace
