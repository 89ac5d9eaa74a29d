// The text log's costs: appending with trimming (per line, and whether it
// grows with the number of lines written) and redrawing a full log.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <memory>
#include <string>

#include <interface/ScrollView.h>
#include <interface/detail/TextLayout.h>
#include <interface/TextView.h>

namespace {

constexpr int32 kMaxLines = 128;

// The log window's text view, scroll view and line handling.
class Log {
public:
	Log()
	{
		const BRect frame(0, 20, 299 - 14, 219);
		BRect textRect = frame;
		textRect.OffsetTo(0, 0);
		fText = new BTextView(frame, "text_view", textRect, B_FOLLOW_ALL_SIDES,
			B_WILL_DRAW | B_PULSE_NEEDED);
		fScroll = std::make_unique<BScrollView>("scroll_view", fText, B_FOLLOW_ALL_SIDES, 0,
			false, true, B_NO_BORDER);
		fText->MakeSelectable(false);
		fText->MakeEditable(false);
	}

	void SingleLine(const std::string& text)
	{
		fText->Select(fText->TextLength(), fText->TextLength());
		fText->Insert(text.c_str());
		if (fText->CountLines() > kMaxLines) {
			fText->Delete(0, fText->OffsetAt(kMaxLines / 4));
			fText->Select(fText->TextLength(), fText->TextLength());
		}
		fText->ScrollToSelection();
		fText->Insert("\n");
	}

	BTextView* Text() const { return fText; }

private:
	BTextView* fText;
	std::unique_ptr<BScrollView> fScroll;
};

std::string LineText(int64 index)
{
	return "Index = " + std::to_string(index % 1000) + "  Length = " + std::to_string(4096 + index % 77)
		+ "  Type = RAWT";
}

void BM_LogAppendWithTrim(benchmark::State& state)
{
	for (auto _ : state) {
		Log log;
		int64 index = 0;
		for (; index < state.range(0); index++)
			log.SingleLine(LineText(index));
		benchmark::DoNotOptimize(log.Text()->CountLines());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogAppendWithTrim)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// 50,000 lines in one log: the time per line over the first 5,000 against
// the last 5,000. A ratio near 1 says the cost does not grow with the count.
void BM_LogAppendFirstVsLast(benchmark::State& state)
{
	using Clock = std::chrono::steady_clock;
	constexpr int64 kLines = 50000;
	constexpr int64 kWindow = 5000;
	double first = 0;
	double last = 0;
	for (auto _ : state) {
		Log log;
		Clock::time_point start = Clock::now();
		for (int64 index = 0; index < kLines; index++) {
			if (index == kWindow) {
				first += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
			}
			if (index == kLines - kWindow)
				start = Clock::now();
			log.SingleLine(LineText(index));
		}
		last += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
	}
	const double runs = static_cast<double>(state.iterations());
	state.counters["first5k_us_per_line"] = first / runs / kWindow;
	state.counters["last5k_us_per_line"] = last / runs / kWindow;
	state.counters["last_over_first"] = first > 0 ? last / first : 0;
	state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LogAppendFirstVsLast)->Unit(benchmark::kMillisecond)->Iterations(3);

// An untrimmed text of n lines, then one more line: stays flat as n grows.
// Each round also cuts the oldest line, so that the text holds n lines at
// every round and the sizes compare texts of n lines, not of n plus the
// rounds run so far.
void BM_AppendToLongText(benchmark::State& state)
{
	platform::detail::TextLayout layout;
	layout.SetWrap(true, 286);
	for (int64 index = 0; index < state.range(0); index++) {
		const std::string line = LineText(index) + "\n";
		layout.Replace(layout.Length(), layout.Length(), line.data(), static_cast<int32>(line.size()));
	}
	const int32 lines = layout.CountLines();
	int64 index = 0;
	for (auto _ : state) {
		const std::string line = LineText(index++) + "\n";
		layout.Replace(layout.Length(), layout.Length(), line.data(), static_cast<int32>(line.size()));
		benchmark::DoNotOptimize(layout.LineStart(layout.CountLines() - 1));
		layout.Replace(0, layout.LineStart(1), nullptr, 0);
	}
	if (layout.CountLines() != lines)
		state.SkipWithError("the text did not keep its size");
}
BENCHMARK(BM_AppendToLongText)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Redrawing the visible part of a full log in a 300 x 200 window: the
// background, then each visible line, as the view's Draw does.
void BM_RedrawFullLog(benchmark::State& state)
{
	platform::detail::TextLayout layout;
	layout.SetWrap(true, 286);
	for (int64 index = 0; index < kMaxLines - 1; index++) {
		const std::string line = LineText(index) + "\n";
		layout.Replace(layout.Length(), layout.Length(), line.data(), static_cast<int32>(line.size()));
	}
	const int width = 286;
	const int height = 180;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	cairo_t* cairo = cairo_create(surface);
	const int32 firstLine = layout.CountLines() - static_cast<int32>(height / layout.LineHeight()) - 1;
	const double scroll = firstLine * layout.LineHeight();
	for (auto _ : state) {
		cairo_set_source_rgb(cairo, 1, 1, 1);
		cairo_paint(cairo);
		cairo_set_source_rgb(cairo, 0, 0, 0);
		for (int32 line = firstLine; line < layout.CountLines(); line++)
			layout.DrawLine(cairo, line, 0, line * layout.LineHeight() - scroll + layout.Ascent());
		cairo_surface_flush(surface);
	}
	cairo_destroy(cairo);
	cairo_surface_destroy(surface);
}
BENCHMARK(BM_RedrawFullLog)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
