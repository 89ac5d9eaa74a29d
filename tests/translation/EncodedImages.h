// Small AVIF, HEIF and JPEG XL files made at test time by the command-line
// encoders of the libraries themselves (avifenc, heif-enc, cjxl) from
// pictures ImageMagick draws, and the reference decoders' pixels of each
// (avifdec, heif-convert, djxl).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageTestSupport.h"

namespace encoded {

class Workshop {
public:
	Workshop()
	{
		char name[] = "/tmp/tamsel-encoded-XXXXXX";
		if (mkdtemp(name) != nullptr)
			fPath = name;
	}
	~Workshop()
	{
		if (!fPath.empty())
			std::filesystem::remove_all(fPath);
	}
	Workshop(const Workshop&) = delete;
	Workshop& operator=(const Workshop&) = delete;

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

	// Runs a shell command in the workshop; true when it succeeded.
	bool Shell(const std::string& command) const
	{
		std::string line = "cd '" + fPath + "' && { " + command + " ; } >/dev/null 2>&1";
		return !fPath.empty() && std::system(line.c_str()) == 0;
	}

	// The pictures the files are made from: 37 x 23 (odd both ways) in
	// colour, with alpha, at 16 bits, in grey, a second frame, and a
	// 128 x 128 one that splits into 64-pixel tiles.
	bool DrawSources() const
	{
		return Shell("convert -seed 7 -size 37x23 plasma:fractal -depth 8 PNG24:rgb.png"
			" && convert -seed 9 -size 37x23 plasma:fractal -depth 8 PNG24:frame2.png"
			" && convert rgb.png \\( -size 37x23 gradient:white-black -evaluate add 10% \\)"
				" -alpha off -compose CopyOpacity -composite -depth 8 PNG32:alpha.png"
			" && convert -seed 7 -size 37x23 plasma:fractal -depth 16 PNG48:deep.png"
			" && convert deep.png \\( -size 37x23 gradient:white-black -evaluate add 10% \\)"
				" -alpha off -compose CopyOpacity -composite -depth 16 PNG64:deepalpha.png"
			" && convert rgb.png -colorspace Gray -depth 8 PNG8:gray.png"
			" && convert -seed 11 -size 128x128 plasma:fractal -depth 8 PNG24:big.png");
	}

private:
	std::string fPath;
};

// One file to make and how its reference decoder shows it.
struct Case {
	const char* name;
	const char* file;        // made in the workshop
	const char* make;        // the encoder's command line
	const char* reference;   // writes ref.png: the pixels as shown
	int tolerance;           // 0 for lossless paths, 1 for lossy ones' rounding
	bool alpha;
	int width;
	int height;
};

// The reference pixels as r, g, b, a bytes, rounded to 8 bits by ImageMagick.
inline std::vector<int> ReferencePixels(const Workshop& workshop, const Case& c)
{
	return imagetest::MagickRGBA(workshop / "ref.png", size_t(c.width) * c.height * 4);
}

}  // namespace encoded
