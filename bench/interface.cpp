// The interface kit's drawing costs: one frame of a small window with a menu
// bar and a view tree, and a process's way from exec to its first frame on
// the headless display.
#include <benchmark/benchmark.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <testing/TestDisplay.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <interface/detail/WindowPrivate.h>

#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Set from argv[0] in main before the benchmarks run. execl does no PATH search, so the program
// has to be started by a path.
const char* sSelf = nullptr;

class LabelView : public BView {
public:
	LabelView(BRect frame, const char* text)
		: BView(frame, text, B_FOLLOW_NONE, B_WILL_DRAW), fText(text)
	{
		SetViewColor(255, 255, 255);
	}
	void Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		DrawString(fText.c_str(), BPoint(4, 14));
		StrokeRect(Bounds());
	}

private:
	std::string fText;
};

// The caller has to show the window. FirstFrame finds the full one by its title, so the two
// strings must match.
BWindow* MakeWindow(bool full)
{
	auto* window = new BWindow(BRect(100, 100, 399, 299), full ? "Full" : "Bare",
		B_TITLED_WINDOW, 0);
	if (!full)
		return window;
	auto* bar = new BMenuBar(BRect(0, 0, 0, 0), "MB");
	auto* file = new BMenu("File");
	for (const char* label : {"New Resource", "Open Resource", "Close Resource"})
		file->AddItem(new BMenuItem(label, new BMessage('item')));
	file->AddSeparatorItem();
	file->AddItem(new BMenuItem("Add BBitmap\xe2\x80\xa6", new BMessage('item')));
	file->AddSeparatorItem();
	file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
	bar->AddItem(file);
	auto* data = new BMenu("Data");
	data->AddItem(new BMenuItem("Save As BPicture", new BMessage('item')));
	bar->AddItem(data);
	window->AddChild(bar);
	auto* panel = new BView(BRect(0, 20, 299, 199), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(panel);
	// Columns are 74 apart and rows 44: i = 6 is column 2, row 1, so x = 150 and y = 46. The last
	// label ends at (294, 174), inside the panel.
	for (int i = 0; i < 16; i++) {
		float x = (i % 4) * 74 + 2;
		float y = (i / 4) * 44 + 2;
		panel->AddChild(new LabelView(BRect(x, y, x + 70, y + 40), "Label text"));
	}
	return window;
}

// Run blocks, so it gets a thread of its own and leaves the calling thread to the benchmarks. The
// headless display is chosen before BApplication is made.
struct App {
	App()
	{
		platform::test::UseHeadlessDisplay();
		app = std::make_unique<BApplication>("application/x-vnd.Tamsel-bench");
		thread = std::thread([this] { app->Run(); });
	}
	~App()
	{
		app->PostMessage(B_QUIT_REQUESTED);
		// Joining here, before the members are destroyed, means Run has returned by the time app
		// is deleted.
		thread.join();
	}
	std::unique_ptr<BApplication> app;
	std::thread thread;
};

App& TheApp()
{
	static App app;
	return app;
}

void Redraw(benchmark::State& state, bool full)
{
	TheApp();
	BWindow* window = MakeWindow(full);
	window->Show();
	// Lets the drawing set off by Show settle before timing starts.
	platform::test::WaitForIdle();
	for (auto _ : state) {
		window->Lock();
		window->Private()->RedrawNow();
		window->Unlock();
	}
	window->Lock();
	// Quit needs the lock held and deletes the window, so no Unlock follows.
	window->Quit();
}

void BM_RedrawMenuBarAndViewTree(benchmark::State& state)
{
	Redraw(state, true);
}
BENCHMARK(BM_RedrawMenuBarAndViewTree)->Unit(benchmark::kMicrosecond);

void BM_RedrawBareWindow(benchmark::State& state)
{
	Redraw(state, false);
}
BENCHMARK(BM_RedrawBareWindow)->Unit(benchmark::kMicrosecond);

// Runs this program again in a mode that ends once its first frame exists.
void Spawn(benchmark::State& state, const char* mode)
{
	for (auto _ : state) {
		pid_t child = fork();
		if (child == 0) {
			// After fork the child has only the calling thread, so it execs at once. If that
			// fails, status 127 makes the parent report an error.
			execl(sSelf, sSelf, mode, static_cast<char*>(nullptr));
			_exit(127);
		}
		int status = 0;
		waitpid(child, &status, 0);
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			state.SkipWithError("the child failed");
	}
}

void BM_ProcessStartToFirstFrame(benchmark::State& state)
{
	Spawn(state, "--first-frame");
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline for the case above: the same fork, exec and wait, but no application or window. The
// difference is the cost of reaching a frame.
void BM_ProcessStartAlone(benchmark::State& state)
{
	Spawn(state, "--nothing");
}
BENCHMARK(BM_ProcessStartAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

int FirstFrame()
{
	platform::test::UseHeadlessDisplay();
	BApplication app("application/x-vnd.Tamsel-bench-child");
	BWindow* window = MakeWindow(true);
	window->Show();
	platform::test::WindowInfo info;
	if (!platform::test::FindWindow("Full", &info))
		return 1;
	for (;;) {
		if (BBitmap* pixels = platform::test::ReadPixels(info.id)) {
			(void)pixels;
			_exit(0);   // the frame is there; the rest of the exit is not measured
		}
		// A frame may be noticed 200 microseconds or more after it appears, and that delay counts
		// in the measured time.
		usleep(200);
	}
}

}  // namespace

int main(int argc, char** argv)
{
	sSelf = argv[0];
	// Both child modes branch off before the benchmark library is initialised, which keeps its
	// setup out of their time.
	if (argc > 1 && strcmp(argv[1], "--first-frame") == 0)
		return FirstFrame();
	if (argc > 1 && strcmp(argv[1], "--nothing") == 0)
		_exit(0);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	_exit(0);
}
