// JPEGs damaged in ways libjpeg survives with a warning. Where the warning
// means pixels were not decoded from the file (grey filled in, rows made up),
// the file is refused; where every pixel still comes from the file, it is
// taken and decodes as the undamaged file does.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <jpeglib.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

struct Segment {
	size_t at;       // offset of the 0xFF of the marker
	uint8 marker;
};

// The markers of a JPEG up to and including its scan header.
std::vector<Segment> SegmentsOf(const std::vector<uint8>& bytes)
{
	std::vector<Segment> segments;
	size_t at = 2;
	while (at + 4 <= bytes.size() && bytes[at] == 0xff) {
		uint8 marker = bytes[at + 1];
		segments.push_back({at, marker});
		size_t length = (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
		if (marker == 0xda)
			break;
		at += 2 + length;
	}
	return segments;
}

size_t FindMarker(const std::vector<uint8>& bytes, uint8 marker)
{
	for (const Segment& segment : SegmentsOf(bytes)) {
		if (segment.marker == marker)
			return segment.at;
	}
	ADD_FAILURE() << "no marker " << int(marker);
	return 0;
}

// Where the entropy-coded data starts and ends (before the closing marker).
size_t ScanStart(const std::vector<uint8>& bytes)
{
	size_t sos = FindMarker(bytes, 0xda);
	return sos + 2 + ((size_t(bytes[sos + 2]) << 8) | bytes[sos + 3]);
}

// A 64 x 64 colour gradient with a restart marker after every MCU row.
std::vector<uint8> EncodeWithRestarts()
{
	constexpr int kSide = 64;
	jpeg_compress_struct cinfo;
	jpeg_error_mgr errors;
	cinfo.err = jpeg_std_error(&errors);
	jpeg_create_compress(&cinfo);
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&cinfo, &buffer, &size);
	cinfo.image_width = kSide;
	cinfo.image_height = kSide;
	cinfo.input_components = 3;
	cinfo.in_color_space = JCS_RGB;
	jpeg_set_defaults(&cinfo);
	cinfo.restart_in_rows = 1;
	jpeg_start_compress(&cinfo, TRUE);
	std::vector<uint8> row(kSide * 3);
	while (cinfo.next_scanline < cinfo.image_height) {
		for (int x = 0; x < kSide; x++) {
			row[x * 3] = static_cast<uint8>(x * 4);
			row[x * 3 + 1] = static_cast<uint8>(cinfo.next_scanline * 4);
			row[x * 3 + 2] = static_cast<uint8>(255 - x * 2);
		}
		JSAMPROW pointer = row.data();
		jpeg_write_scanlines(&cinfo, &pointer, 1);
	}
	jpeg_finish_compress(&cinfo);
	std::vector<uint8> out(buffer, buffer + size);
	jpeg_destroy_compress(&cinfo);
	std::free(buffer);
	return out;
}

enum Source { kBaseline, kProgressive, kRestarts };

struct Mutant {
	const char* what;
	bool whole;   // every pixel is still decoded from the file
	std::function<void(std::vector<uint8>&)> mutate;
	Source source = kBaseline;
};

const Mutant kMutants[] = {
	{"a marker inside the entropy data (premature end of data segment)", false,
		[](std::vector<uint8>& b) {
			size_t middle = (ScanStart(b) + b.size()) / 2;
			b.insert(b.begin() + middle, {0xff, 0xd3});
		}},
	{"a hole cut out of the entropy data", false,
		[](std::vector<uint8>& b) {
			size_t middle = (ScanStart(b) + b.size()) / 2;
			b.erase(b.begin() + middle, b.begin() + middle + 600);
		}},
	{"stuffed 0xFF bytes that are no Huffman code", false,
		[](std::vector<uint8>& b) {
			size_t middle = (ScanStart(b) + b.size()) / 2;
			for (size_t i = 0; i < 32; i += 2) {
				b[middle + i] = 0xff;
				b[middle + i + 1] = 0x00;
			}
		}},
	{"a frame header claiming twice the rows the data holds", false,
		[](std::vector<uint8>& b) {
			size_t sof = FindMarker(b, 0xc0);
			uint32 height = (uint32(b[sof + 5]) << 8) | b[sof + 6];
			height *= 2;
			b[sof + 5] = static_cast<uint8>(height >> 8);
			b[sof + 6] = static_cast<uint8>(height);
		}},
	{"a restart marker out of sequence (forced resync)", false,
		[](std::vector<uint8>& b) {
			for (size_t i = ScanStart(b) + (b.size() - ScanStart(b)) / 2; i + 1 < b.size(); i++) {
				if (b[i] == 0xff && b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7) {
					b[i + 1] = static_cast<uint8>(0xd0 + ((b[i + 1] - 0xd0 + 3) & 7));
					return;
				}
			}
			ADD_FAILURE() << "no restart marker";
		},
		kRestarts},
	// A progressive file is decoded whole before its first row comes out.
	{"a marker inside a progressive scan", false,
		[](std::vector<uint8>& b) {
			size_t middle = (ScanStart(b) + b.size()) / 2;
			b.insert(b.begin() + middle, {0xff, 0xd3});
		},
		kProgressive},
	{"a hole cut out of a progressive scan", false,
		[](std::vector<uint8>& b) {
			size_t middle = (ScanStart(b) + b.size()) / 2;
			b.erase(b.begin() + middle, b.begin() + middle + 600);
		},
		kProgressive},
	{"stray bytes before a marker", true,
		[](std::vector<uint8>& b) {
			size_t dqt = FindMarker(b, 0xdb);
			b.insert(b.begin() + dqt, {0x00, 0x11, 0x22});
		}},
	{"stray bytes before the scan's marker", true,
		[](std::vector<uint8>& b) {
			size_t sos = FindMarker(b, 0xda);
			b.insert(b.begin() + sos, {0x42, 0x42});
		}},
};

}  // namespace

TEST(CorruptJPEG, RefusedWhenPixelsAreMissingTakenWhenOnlyStrayBytes)
{
	std::string baseline = Fixture("jpeg/testorig.jpg");
	std::string progressive = Fixture("jpeg/testimgint.jpg");
	REQUIRE_FIXTURE(baseline);
	REQUIRE_FIXTURE(progressive);
	const std::vector<uint8> sources[] = {ReadFile(baseline), ReadFile(progressive),
		EncodeWithRestarts()};

	for (const Mutant& mutant : kMutants) {
		SCOPED_TRACE(mutant.what);
		const std::vector<uint8>& source = sources[mutant.source];
		Decoded reference = TranslateBytes(source.data(), source.size());
		ASSERT_EQ(reference.status, B_OK);

		std::vector<uint8> bytes = source;
		mutant.mutate(bytes);
		ASSERT_NE(bytes, source);
		Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
		if (mutant.whole) {
			ASSERT_EQ(decoded.status, B_OK);
			ASSERT_NE(decoded.bitmap, nullptr);
			EXPECT_EQ(decoded.bitmap->Bounds(), reference.bitmap->Bounds());
			EXPECT_EQ(RGBA(*decoded.bitmap), RGBA(*reference.bitmap));
		} else {
			EXPECT_NE(decoded.status, B_OK);
			EXPECT_EQ(decoded.bitmap, nullptr);
		}
	}
}

// The worst case seen: a few kilobytes whose frame header claims the
// largest picture a JPEG can describe within the import limit.
TEST(CorruptJPEG, HugeFrameOverSmallDataIsRefused)
{
	std::string path = Fixture("jpeg/testorig.jpg");
	REQUIRE_FIXTURE(path);
	std::vector<uint8> bytes = ReadFile(path);
	size_t sof = FindMarker(bytes, 0xc0);
	// 16384 x 16384: exactly the limit, so only the missing rows refuse it.
	for (size_t i : {sof + 5, sof + 7}) {
		bytes[i] = 0x40;
		bytes[i + 1] = 0x00;
	}
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
}
