// The main window at 1x, 1.5x and 2x: the same layout in points, drawn
// scale pixels to the point, its edges on whole pixels and its one-unit
// lines one pixel wide. Each scale is a process of its own, as a desktop
// gives one scale to a program for its whole run: the test runs its own
// binary once per scale (ScaleRender) and compares what each drew.
#include "ui/UiSession.h"

#include <interface/Bitmap.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

// What the rendering process measured, in points and window coordinates.
struct Layout {
	float scale = 1;
	BRect bounds;
	BRect menuBar;
	BRect textView;
	BRect scrollBar;
	float lineHeight = 0;
	int32 lines = 0;
};

struct Image {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8_t> bgra;   // B_RGB32 bytes, width * 4 per row

	uint32_t At(int32 x, int32 y) const
	{
		if (x < 0 || y < 0 || x >= width || y >= height)
			return 0xdeadbeefu;
		const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
		return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
	}
	bool Dark(int32 x, int32 y) const
	{
		const uint32_t c = At(x, y);
		return ((c >> 16) & 0xff) < 100 && ((c >> 8) & 0xff) < 100 && (c & 0xff) < 100;
	}
};

void WriteRect(std::ostream& out, const char* name, BRect r)
{
	out << name << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
}

bool ReadLayout(const std::string& path, Layout* layout)
{
	std::ifstream in(path);
	std::string key;
	while (in >> key) {
		BRect* rect = key == "bounds" ? &layout->bounds : key == "menu_bar" ? &layout->menuBar
			: key == "text_view" ? &layout->textView : key == "scroll_bar" ? &layout->scrollBar
			: nullptr;
		if (rect != nullptr)
			in >> rect->left >> rect->top >> rect->right >> rect->bottom;
		else if (key == "scale")
			in >> layout->scale;
		else if (key == "line_height")
			in >> layout->lineHeight;
		else if (key == "lines")
			in >> layout->lines;
		else
			return false;
	}
	return layout->bounds.IsValid();
}

bool ReadImage(const std::string& path, Image* image)
{
	std::ifstream in(path, std::ios::binary);
	int32 size[2];
	if (!in.read(reinterpret_cast<char*>(size), sizeof size) || size[0] <= 0 || size[1] <= 0)
		return false;
	image->width = size[0];
	image->height = size[1];
	image->bgra.resize(size_t(size[0]) * size[1] * 4);
	return bool(in.read(reinterpret_cast<char*>(image->bgra.data()),
		static_cast<std::streamsize>(image->bgra.size())));
}

BRect InWindow(BWindow* window, BView* view)
{
	const BPoint origin = window->ConvertToScreen(BPoint(0, 0));
	return view->ConvertToScreen(view->Bounds()).OffsetByCopy(-origin.x, -origin.y);
}

// The first device pixel of a point-aligned edge: the rounding the drawing
// uses (half a pixel up).
int32 Device(float points, float scale)
{
	return static_cast<int32>(std::floor(points * scale + 0.5f + 1e-4f));
}

// The rows that hold text in a column range: [first, last + 1) per line.
std::vector<std::pair<int32, int32>> InkBands(const Image& image, int32 left, int32 right,
	int32 top, int32 bottom)
{
	std::vector<std::pair<int32, int32>> bands;
	bool inBand = false;
	for (int32 y = top; y < bottom; y++) {
		bool ink = false;
		for (int32 x = left; x < right && !ink; x++)
			ink = image.Dark(x, y);
		if (ink && !inBand)
			bands.push_back({y, y + 1});
		else if (ink)
			bands.back().second = y + 1;
		inBand = ink;
	}
	return bands;
}

const char* kScaleVariable = "TAMSEL_TEST_SCALE";
const char* kOutVariable = "TAMSEL_TEST_RENDER_OUT";
const char* kPngVariable = "TAMSEL_TEST_RENDER_PNG";

}  // namespace

// One scale: the program opens a resource file so that the log lists its
// resources, then its window's frame and layout are written out. Run on its
// own it draws at 1x; TAMSEL_TEST_RENDER_PNG also saves the window as PNG
// (scripts/screenshot-2x.sh makes docs/ from it).
TEST(ScaleRender, MainWindowAtScale)
{
	const char* requested = getenv(kScaleVariable);
	const float scale = requested != nullptr ? strtof(requested, nullptr) : 1.0f;
	ASSERT_GT(scale, 0) << kScaleVariable << "=" << requested;
	const std::string fixture = fixtures::Path("rsrc/becasso.rsrc");
	ASSERT_TRUE(fixtures::Check(fixture));

	UiSession session(scale);
	const std::string copy = session.PathIn("becasso.rsrc");
	ASSERT_TRUE(CopyFile(fixture, copy));
	session.Choose("File", "Open Resource");
	session.OpenInPanel(copy);
	ASSERT_NE(session.Log().find("\n"), std::string::npos) << session.Log();

	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel", &info));
	TSWindow* window = session.Main();
	ASSERT_NE(window, nullptr);
	Layout layout;
	layout.scale = scale;
	{
		uisession_detail::Locked lock(window);
		ASSERT_TRUE(lock);
		layout.bounds = window->Bounds();
		layout.menuBar = InWindow(window, window->KeyMenuBar());
		auto* text = dynamic_cast<BTextView*>(window->FindView("text_view"));
		auto* scroll = dynamic_cast<BScrollView*>(window->FindView("scroll_view"));
		ASSERT_NE(text, nullptr);
		ASSERT_NE(scroll, nullptr);
		ASSERT_NE(scroll->ScrollBar(B_VERTICAL), nullptr);
		layout.textView = InWindow(window, text);
		layout.scrollBar = InWindow(window, scroll->ScrollBar(B_VERTICAL));
		layout.lineHeight = text->LineHeight(0);
		layout.lines = text->CountLines();
	}
	std::unique_ptr<BBitmap> pixels(platform::test::ReadPixels(info.id));
	ASSERT_NE(pixels, nullptr);
	const int32 width = pixels->Bounds().IntegerWidth() + 1;
	const int32 height = pixels->Bounds().IntegerHeight() + 1;
	EXPECT_EQ(width, static_cast<int32>(std::ceil((layout.bounds.Width() + 1) * scale)));
	EXPECT_EQ(height, static_cast<int32>(std::ceil((layout.bounds.Height() + 1) * scale)));

	if (const char* png = getenv(kPngVariable)) {
		EXPECT_EQ(platform::test::SaveScreenshot(info.id, png), B_OK) << png;
	}
	const char* out = getenv(kOutVariable);
	if (out == nullptr)
		return;
	std::ofstream text(std::string(out) + ".layout");
	text << "scale " << scale << '\n';
	WriteRect(text, "bounds", layout.bounds);
	WriteRect(text, "menu_bar", layout.menuBar);
	WriteRect(text, "text_view", layout.textView);
	WriteRect(text, "scroll_bar", layout.scrollBar);
	text << "line_height " << layout.lineHeight << "\nlines " << layout.lines << '\n';
	std::ofstream raw(std::string(out) + ".frame", std::ios::binary);
	const int32 size[2] = {width, height};
	raw.write(reinterpret_cast<const char*>(size), sizeof size);
	for (int32 y = 0; y < height; y++)
		raw.write(static_cast<const char*>(pixels->Bits()) + size_t(y) * pixels->BytesPerRow(),
			static_cast<std::streamsize>(width) * 4);
	ASSERT_TRUE(text.good() && raw.good()) << out;
}

TEST(ScaleLayout, MainWindowScalesWithTheFactor)
{
	char self[4096];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	ASSERT_GT(length, 0);
	self[length] = '\0';
	char pattern[] = "/tmp/tamsel-scale-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string folder = pattern;

	const float kScales[] = {1.0f, 1.5f, 2.0f};
	std::vector<Layout> layouts;
	std::vector<Image> images;
	for (float scale : kScales) {
		std::ostringstream name;
		name << folder << "/at" << scale;
		const std::string out = name.str();
		std::ostringstream command;
		command << kScaleVariable << '=' << scale << ' ' << kOutVariable << "='" << out << "' '"
				<< self << "' --gtest_filter=ScaleRender.MainWindowAtScale >'" << out
				<< ".log' 2>&1";
		const int status = std::system(command.str().c_str());
		std::ifstream log(out + ".log");
		std::stringstream said;
		said << log.rdbuf();
		ASSERT_EQ(status, 0) << "at " << scale << "x:\n" << said.str();
		Layout layout;
		Image image;
		ASSERT_TRUE(ReadLayout(out + ".layout", &layout)) << out;
		ASSERT_TRUE(ReadImage(out + ".frame", &image)) << out;
		layouts.push_back(layout);
		images.push_back(std::move(image));
	}
	std::filesystem::remove_all(folder);

	// The layout is the same in points at every scale.
	const Layout& base = layouts[0];
	ASSERT_GE(base.lines, 3);
	for (const Layout& layout : layouts) {
		SCOPED_TRACE(testing::Message() << "at " << layout.scale << "x");
		EXPECT_EQ(layout.bounds, base.bounds);
		EXPECT_EQ(layout.menuBar, base.menuBar);
		EXPECT_EQ(layout.textView, base.textView);
		EXPECT_EQ(layout.scrollBar, base.scrollBar);
		EXPECT_FLOAT_EQ(layout.lineHeight, base.lineHeight);
		EXPECT_EQ(layout.lines, base.lines);
	}

	// Colours as 1x draws them, one pixel to the point.
	const Image& one = images[0];
	const BRect& bar = base.menuBar;
	const float lineColumn = bar.right - 4;   // right of the menu titles
	const uint32_t barLine = one.At(int32(lineColumn), int32(bar.bottom));
	const uint32_t barFace = one.At(int32(lineColumn), int32(bar.bottom) - 1);
	ASSERT_NE(barLine, barFace);
	const BRect& scroll = base.scrollBar;
	const float frameRow = std::floor((scroll.top + scroll.bottom) / 2);
	const uint32_t scrollFrame = one.At(int32(scroll.left), int32(frameRow));
	const uint32_t scrollInside = one.At(int32(scroll.left) + 1, int32(frameRow));
	const uint32_t logColour = one.At(int32(scroll.left) - 1, int32(frameRow));
	ASSERT_NE(scrollFrame, scrollInside);
	ASSERT_NE(scrollFrame, logColour);

	const BRect& log = base.textView;
	std::vector<std::pair<int32, int32>> baseBands;
	for (size_t i = 0; i < images.size(); i++) {
		const Image& image = images[i];
		const float s = layouts[i].scale;
		SCOPED_TRACE(testing::Message() << "at " << s << "x");

		// The menu bar's bottom line: one pixel row, where the bar ends.
		const int32 column = Device(lineColumn + 0.5f, s);
		std::vector<int32> lineRows;
		for (int32 y = 0; y < Device(log.top + 2, s); y++) {
			if (image.At(column, y) == barLine)
				lineRows.push_back(y);
		}
		ASSERT_EQ(lineRows.size(), 1u);
		EXPECT_EQ(lineRows[0], Device(bar.bottom + 1, s) - 1);
		EXPECT_EQ(image.At(column, lineRows[0] - 1), barFace);

		// The scroll bar's left frame: one pixel column where the bar
		// starts, meeting the log's white with no blended pixel between.
		const int32 row = Device(frameRow + 0.5f, s);
		const int32 edge = Device(scroll.left, s);
		EXPECT_EQ(image.At(edge, row), scrollFrame);
		EXPECT_NE(image.At(edge + 1, row), scrollFrame);
		EXPECT_EQ(image.At(edge - 1, row), logColour);
		std::vector<int32> frameColumns;
		for (int32 x = Device(log.right - 4, s); x < Device(scroll.left + 3, s); x++) {
			if (image.At(x, row) == scrollFrame)
				frameColumns.push_back(x);
		}
		EXPECT_EQ(frameColumns, std::vector<int32>{edge});

		// The log's lines (not the last, which the view's edge may cut):
		// as many, each where 1x has it times the scale.
		// Each scale rounds a baseline to its pixels (half a pixel at each)
		// and the glyphs' own outlines to theirs (up to a pixel more).
		const std::vector<std::pair<int32, int32>> bands = InkBands(image,
			Device(log.left + 1, s), Device(log.right - 1, s), Device(log.top, s),
			Device(log.bottom - base.lineHeight, s));
		if (i == 0) {
			baseBands = bands;
			ASSERT_GE(bands.size(), 3u);
			continue;
		}
		ASSERT_EQ(bands.size(), baseBands.size());
		const float tolerance = 0.5f + s / 2 + 1;
		for (size_t b = 0; b < bands.size(); b++) {
			SCOPED_TRACE(testing::Message() << "line " << b);
			EXPECT_NEAR(bands[b].first, baseBands[b].first * s, tolerance);
			EXPECT_NEAR(bands[b].second, baseBands[b].second * s, tolerance);
		}
	}
}
