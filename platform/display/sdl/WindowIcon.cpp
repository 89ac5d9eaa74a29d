#include "WindowIcon.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <SDL.h>
#include <png.h>

namespace platform::detail {

namespace {

// The folder the running binary is in, or empty.
std::string BinaryFolder()
{
	char self[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	if (length <= 0)
		return std::string();
	const std::string binary(self, static_cast<size_t>(length));
	const size_t slash = binary.rfind('/');
	return slash == std::string::npos ? std::string() : binary.substr(0, slash);
}

// Where the XDG base directories put data: the user's own, then the
// system's, then beside the binary (an installation under another prefix).
std::vector<std::string> DataFolders()
{
	std::vector<std::string> folders;
	if (const char* home = getenv("XDG_DATA_HOME"); home != nullptr && *home != '\0')
		folders.push_back(home);
	else if (const char* user = getenv("HOME"); user != nullptr && *user != '\0')
		folders.push_back(std::string(user) + "/.local/share");
	std::string dirs = "/usr/local/share:/usr/share";
	if (const char* listed = getenv("XDG_DATA_DIRS"); listed != nullptr && *listed != '\0')
		dirs = listed;
	size_t start = 0;
	while (start <= dirs.size()) {
		size_t end = dirs.find(':', start);
		if (end == std::string::npos)
			end = dirs.size();
		if (end > start)
			folders.push_back(dirs.substr(start, end - start));
		start = end + 1;
	}
	const std::string binaries = BinaryFolder();
	if (!binaries.empty())
		folders.push_back(binaries + "/../share");
	return folders;
}

// Run from the build tree, where nothing is installed, the icons are those
// of the source tree it was configured from. Only the binary in that build
// tree looks there: an installed copy finds the installed icons alone.
std::string BuildTreeIcons()
{
#if defined(TAMSEL_BUILD_BINARIES) && defined(TAMSEL_SOURCE_ICONS)
	char built[PATH_MAX];
	const std::string binaries = BinaryFolder();
	if (!binaries.empty() && realpath(TAMSEL_BUILD_BINARIES, built) != nullptr
		&& binaries == built)
		return TAMSEL_SOURCE_ICONS;
#endif
	return std::string();
}

SDL_Surface* ReadPng(const std::string& path)
{
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return nullptr;
	// ARGB8888 as SDL means it: blue first in memory on this machine.
	image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
	SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
		static_cast<int>(image.height), 32, SDL_PIXELFORMAT_ARGB8888);
	if (surface == nullptr) {
		// The started read holds memory that png_image_finish_read() would release; leaving before
		// that call means freeing it here.
		png_image_free(&image);
		return nullptr;
	}
	// The surface's own pitch is the row stride, so padded rows stay aligned. On failure libpng
	// has already released the image, and only the surface is left to free.
	if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
		SDL_FreeSurface(surface);
		return nullptr;
	}
	return surface;
}

// The icon of the first of the usual sizes that reads, in a folder of one
// folder per size: folder/<size><within><name>.png.
SDL_Surface* IconIn(const std::string& folder, const char* within, const std::string& name)
{
	for (const char* size : {"64x64", "48x48", "128x128", "32x32"}) {
		const std::string path = folder + "/" + size + within + name + ".png";
		if (access(path.c_str(), R_OK) != 0)
			continue;
		if (SDL_Surface* icon = ReadPng(path))
			return icon;
	}
	return nullptr;
}

}  // namespace

SDL_Surface* LoadWindowIcon()
{
	const std::string name = program_invocation_short_name;
	for (const std::string& folder : DataFolders()) {
		if (SDL_Surface* icon = IconIn(folder + "/icons/hicolor", "/apps/", name))
			return icon;
	}
	const std::string built = BuildTreeIcons();
	return built.empty() ? nullptr : IconIn(built, "/", name);
}

}  // namespace platform::detail
