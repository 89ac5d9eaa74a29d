// Running the real tamsel-res binary, and reading what it leaves behind.
#pragma once

#include "StoredResources.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>
#include <translation/BitmapStream.h>
#include <translation/TranslationDefs.h>
#include <translation/TranslatorRoster.h>

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <termios.h>
#include <signal.h>
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"

namespace cli {

inline const std::string kBinary = TAMSEL_BINARY_DIR "/tamsel-res";

// What one run left behind: both output streams in full, and an exit status in the shell's style,
// where a signal shows as 128 plus its number.
struct Result {
	std::string out;
	std::string err;
	int status = -1;
};

// Where standard output goes: a file read back, /dev/full, or a
// pseudo-terminal (raw, so that its bytes come back as written).
enum class Stdout { kFile, kFull, kTerminal };

struct RunOptions {
	std::string folder;   // the working folder, or the test's own
	rlim_t fileSizeLimit = RLIM_INFINITY;
	bool asNobody = false;   // run as the user nobody, as a stranger to root's files
	// Bytes given on standard input through a pipe; /dev/null when absent.
	std::optional<std::string> input = std::nullopt;
	Stdout output = Stdout::kFile;
};

// Writes all of bytes to fd, and closes it; a reader that stops early ends it.
inline void Feed(int fd, const std::string& bytes)
{
	struct sigaction ignore = {};
	struct sigaction before;
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGPIPE, &ignore, &before);
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		done += size_t(n);
	}
	close(fd);
	sigaction(SIGPIPE, &before, nullptr);
}

// A pseudo-terminal's controlling side, and the name of the other.
inline int OpenTerminal(std::string* name)
{
	int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
		return -1;
	*name = ptsname(master);
	return master;
}

// In a child: becomes tamsel-res with these arguments.
[[noreturn]] inline void ExecBinary(const std::vector<std::string>& args)
{
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(kBinary.c_str()));
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	execv(kBinary.c_str(), argv.data());
	_exit(127);
}

// Reads from the descriptor's current offset until end of file or an error, so the caller has to
// rewind first.
inline std::string Slurp(int fd)
{
	std::string text;
	char buffer[65536];
	ssize_t n;
	while ((n = read(fd, buffer, sizeof(buffer))) > 0)
		text.append(buffer, size_t(n));
	return text;
}

// Runs tamsel-res with these arguments; stdout and stderr go to files so
// that neither can block the other.
inline Result Run(const std::vector<std::string>& args, const RunOptions& options = {})
{
	char outName[] = "/tmp/tamsel-cli-out-XXXXXX";
	char errName[] = "/tmp/tamsel-cli-err-XXXXXX";
	int outFd = mkstemp(outName);
	int errFd = mkstemp(errName);
	Result result;
	int input[2] = {-1, -1};
	if (options.input && pipe2(input, O_CLOEXEC) != 0)
		return result;
	std::string terminal;
	int master = options.output == Stdout::kTerminal ? OpenTerminal(&terminal) : -1;
	if (options.output == Stdout::kTerminal && master < 0)
		return result;
	pid_t child = fork();
	if (child == 0) {
		if (options.output == Stdout::kFull) {
			dup2(open("/dev/full", O_WRONLY), 1);
		} else if (options.output == Stdout::kTerminal) {
			int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
			struct termios raw;
			if (slave < 0 || tcgetattr(slave, &raw) != 0)
				_exit(124);
			cfmakeraw(&raw);
			tcsetattr(slave, TCSANOW, &raw);
			dup2(slave, 1);
		} else {
			dup2(outFd, 1);
		}
		dup2(errFd, 2);
		if (options.input)
			dup2(input[0], 0);
		else
			dup2(open("/dev/null", O_RDONLY), 0);
		if (!options.folder.empty() && chdir(options.folder.c_str()) != 0)
			_exit(126);
		if (options.fileSizeLimit != RLIM_INFINITY) {
			struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
			setrlimit(RLIMIT_FSIZE, &limit);
		}
		if (options.asNobody
			&& (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
			_exit(125);
		ExecBinary(args);
	}
	if (options.input) {
		close(input[0]);
		Feed(input[1], *options.input);
	}
	int status = 0;
	waitpid(child, &status, 0);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	lseek(outFd, 0, SEEK_SET);
	lseek(errFd, 0, SEEK_SET);
	result.out = Slurp(outFd);
	if (master >= 0) {
		// What the command wrote is still in the terminal; once read, the
		// closed other side ends the reading.
		result.out = Slurp(master);
		close(master);
	}
	result.err = Slurp(errFd);
	close(outFd);
	close(errFd);
	unlink(outName);
	unlink(errName);
	return result;
}

// A fixture by its path under the shared fixtures; the test fails, naming
// the path, when it is not there.
inline std::string Fixture(const std::string& relative)
{
	std::string path = fixtures::Path(relative);
	fixtures::Check(path);
	return path;
}

class TempFolder {
public:
	TempFolder()
	{
		char pattern[] = "/tmp/tamsel-cli-XXXXXX";
		fPath = mkdtemp(pattern);
	}
	~TempFolder()
	{
		// The overload taking an error code does not throw on a failed removal, which matters in a
		// destructor.
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& leaf) const { return fPath + "/" + leaf; }

private:
	std::string fPath;
};

// Gives an empty string for a file that cannot be opened, just as for an empty one.
inline std::string ReadWhole(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

inline bool WriteWhole(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	return bool(out);
}

// Four bytes per pixel in the order red, green, blue, alpha, with rows following each other
// without padding. DecodePng and FromBitmap both fill this layout, so their results can be
// compared directly.
struct Rgba {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> pixels;
};

inline bool DecodePng(const std::string& bytes, Rgba* image)
{
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
		return false;
	// Set after the header is read and before the size is computed: it asks libpng to convert to
	// four 8-bit channels, so a 3 by 2 image needs 24 bytes.
	png.format = PNG_FORMAT_RGBA;
	image->width = int32(png.width);
	image->height = int32(png.height);
	image->pixels.resize(PNG_IMAGE_SIZE(png));
	bool ok = png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr) != 0;
	png_image_free(&png);
	return ok;
}

// A 32-bit bitmap's pixels as red, green, blue, alpha.
inline Rgba FromBitmap(const BBitmap& bitmap)
{
	Rgba image;
	// Bounds are inclusive, so an integer width of 31 means 32 pixels.
	image.width = bitmap.Bounds().IntegerWidth() + 1;
	image.height = bitmap.Bounds().IntegerHeight() + 1;
	image.pixels.resize(size_t(image.width) * image.height * 4);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	// In other colour spaces the fourth byte is not taken as alpha, and every pixel is made
	// opaque.
	bool alpha = bitmap.ColorSpace() == B_RGBA32;
	for (int32 y = 0; y < image.height; y++) {
		// Source rows are stepped by BytesPerRow, which may include padding; the output rows are
		// packed.
		const uint8* in = bits + size_t(y) * bitmap.BytesPerRow();
		uint8* out = image.pixels.data() + size_t(y) * image.width * 4;
		for (int32 x = 0; x < image.width; x++, in += 4, out += 4) {
			// The bitmap stores blue, green, red, so the bytes 10, 20, 30 come out as 30, 20, 10.
			out[0] = in[2];
			out[1] = in[1];
			out[2] = in[0];
			out[3] = alpha ? in[3] : 255;
		}
	}
	return image;
}

// The bitmap the default roster's translators make of a file, or none.
inline std::unique_ptr<BBitmap> Translate(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return nullptr;
	BBitmapStream stream;
	if (BTranslatorRoster::Default()->Translate(&file, nullptr, nullptr, &stream,
			B_TRANSLATOR_BITMAP) != B_OK)
		return nullptr;
	BBitmap* bitmap = nullptr;
	// Takes the bitmap out of the stream, which would otherwise delete it on leaving this
	// function.
	if (stream.DetachBitmap(&bitmap) != B_OK)
		return nullptr;
	return std::unique_ptr<BBitmap>(bitmap);
}

// A resource file made here, holding these resources.
inline void MakeResourceFile(const std::string& path, const std::vector<Stored>& resources)
{
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	// Declared after the file, so it is destroyed first, while the file it works on is still open.
	BResources out;
	// A failed ASSERT returns from this function only, which is why it returns void; the calling
	// test goes on.
	ASSERT_EQ(out.SetTo(&file, true), B_OK) << path;
	for (const Stored& r : resources)
		ASSERT_EQ(out.AddResource(r.type, r.id, r.data.data(), r.data.size(), r.name.c_str()), B_OK);
}

inline std::string Flattened(const BMessage& message)
{
	std::string bytes(size_t(message.FlattenedSize()), '\0');
	message.Flatten(bytes.data(), ssize_t(bytes.size()));
	return bytes;
}

// Adds the images (paths from folder) to folder/all.rsrc in one add, IDs
// from 1, as bitmaps or as pictures, then extracts each: it must come back
// as exactly the pixels expected of it.
inline void AddAllThenExtractEach(const std::string& folder,
	const std::vector<std::string>& images, const std::vector<Rgba>& expected, bool picture)
{
	std::vector<std::string> add = {"add", "all.rsrc"};
	add.insert(add.end(), images.begin(), images.end());
	add.insert(add.end(), {"--id", "1"});
	if (picture)
		add.push_back("--picture");
	Result added = Run(add, {folder});
	ASSERT_EQ(added.status, 0) << added.err;
	ASSERT_EQ(ReadResources(folder + "/all.rsrc").size(), images.size());

	for (size_t i = 0; i < images.size(); i++) {
		SCOPED_TRACE(images[i]);
		Result out = Run({"extract", "all.rsrc", "--id", std::to_string(i + 1)}, {folder});
		ASSERT_EQ(out.status, 0) << out.err;
		Rgba png;
		ASSERT_TRUE(DecodePng(out.out, &png));
		EXPECT_EQ(png.width, expected[i].width);
		EXPECT_EQ(png.height, expected[i].height);
		EXPECT_TRUE(png.pixels == expected[i].pixels);
	}
}

}  // namespace cli
