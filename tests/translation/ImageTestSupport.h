// Helpers shared by the translation tests: fixture paths, running a file
// through the default roster, and pixels in a form easy to compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <interface/Bitmap.h>
#include <support/MemoryIO.h>
#include <translation/BitmapStream.h>
#include <translation/TranslatorRoster.h>

#include "Fixtures.h"

namespace imagetest {

inline std::string Fixture(const std::string& relative)
{
	return fixtures::Path("images/" + relative);
}

inline bool Exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// A missing fixture fails the test: see Fixtures.h.
#define REQUIRE_FIXTURE(path) ASSERT_FIXTURE(path)

inline std::vector<uint8> ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Decoded {
	status_t status = B_ERROR;
	std::unique_ptr<BBitmap> bitmap;
};

inline Decoded TranslateBytes(const void* data, size_t size)
{
	Decoded result;
	BMemoryIO source(data, size);
	BBitmapStream stream;
	result.status = BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP);
	BBitmap* bitmap = nullptr;
	if (stream.DetachBitmap(&bitmap) == B_OK)
		result.bitmap.reset(bitmap);
	return result;
}

inline Decoded TranslateFile(const std::string& path)
{
	std::vector<uint8> bytes = ReadFile(path);
	return TranslateBytes(bytes.data(), bytes.size());
}

inline int32 WidthOf(const BBitmap& bitmap)
{
	return bitmap.Bounds().IntegerWidth() + 1;
}

inline int32 HeightOf(const BBitmap& bitmap)
{
	return bitmap.Bounds().IntegerHeight() + 1;
}

// The pixels as r, g, b, a per pixel, rows packed.
inline std::vector<int> RGBA(const BBitmap& bitmap)
{
	std::vector<int> out;
	int32 width = WidthOf(bitmap);
	int32 height = HeightOf(bitmap);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int32 y = 0; y < height; y++) {
		const uint8* row = bits + static_cast<size_t>(y) * bitmap.BytesPerRow();
		for (int32 x = 0; x < width; x++) {
			const uint8* p = row + x * 4;
			out.push_back(p[2]);
			out.push_back(p[1]);
			out.push_back(p[0]);
			out.push_back(p[3]);
		}
	}
	return out;
}

// A JSON array of numbers, the form of the expected-pixel files.
inline std::vector<int> ReadNumbers(const std::string& path)
{
	std::ifstream in(path);
	std::vector<int> numbers;
	int value = 0;
	bool inNumber = false;
	for (char c; in.get(c);) {
		if (c >= '0' && c <= '9') {
			value = value * 10 + (c - '0');
			inNumber = true;
		} else if (inNumber) {
			numbers.push_back(value);
			value = 0;
			inNumber = false;
		}
	}
	if (inNumber)
		numbers.push_back(value);
	return numbers;
}

// Largest difference between two pixel arrays of the same length.
inline int MaxDifference(const std::vector<int>& a, const std::vector<int>& b)
{
	int worst = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); i++)
		worst = std::max(worst, std::abs(a[i] - b[i]));
	return worst;
}

// RGBA pixels of a file as ImageMagick decodes it, or empty when it cannot
// or gives another size: a decoder independent of the kit's.
inline std::vector<int> MagickRGBA(const std::string& path, size_t expectedBytes)
{
	std::string command = "convert '" + path + "' -depth 8 rgba:- 2>/dev/null";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return {};
	std::vector<int> pixels;
	for (int c; (c = std::fgetc(pipe)) != EOF;)
		pixels.push_back(c);
	pclose(pipe);
	if (pixels.size() != expectedBytes)
		return {};
	return pixels;
}

// A line of /proc/self/status such as "VmPeak:" or "VmHWM:", in KiB.
inline long StatusKiB(const char* field)
{
	std::ifstream status("/proc/self/status");
	std::string line;
	size_t length = strlen(field);
	while (std::getline(status, line)) {
		if (line.compare(0, length, field) == 0)
			return std::atol(line.c_str() + length);
	}
	return -1;
}

// Runs prepare, then work, in a child process and gives how far the child's
// status field grew during work, in KiB; -1 when the child did not report.
inline long ChildGrowthKiB(const char* field, const std::function<void()>& prepare,
	const std::function<void()>& work)
{
	int report[2];
	if (pipe(report) != 0)
		return -1;
	pid_t child = fork();
	if (child == 0) {
		close(report[0]);
		prepare();
		long before = StatusKiB(field);
		work();
		long growth = StatusKiB(field) - before;
		(void)!write(report[1], &growth, sizeof(growth));
		_exit(0);
	}
	close(report[1]);
	long growth = -1;
	if (child < 0 || read(report[0], &growth, sizeof(growth)) != sizeof(growth))
		growth = -1;
	close(report[0]);
	if (child > 0)
		waitpid(child, nullptr, 0);
	return growth;
}

inline long PeakKiB()
{
	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_maxrss;
}

}  // namespace imagetest
