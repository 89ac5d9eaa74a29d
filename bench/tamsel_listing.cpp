// What the main window's listing costs on top of reading the file: opening a
// resource file through the window (log cleared, header, five lines per
// resource, trimming at 128 lines) beside the same file read and formatted
// into a string with no window at all.
#include <benchmark/benchmark.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <codes/Codes.h>
#include <testing/TestDisplay.h>
#include <resourcewindow/TSWindow.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A resource file of the given size in a fresh folder, made once per size.
std::string ResourceFile(int32 count)
{
	static std::string folder;
	if (folder.empty()) {
		char pattern[] = "/tmp/tamsel-bench-XXXXXX";
		folder = mkdtemp(pattern);
	}
	std::string path = folder + "/list" + std::to_string(count) + ".rsrc";
	if (access(path.c_str(), F_OK) == 0)
		return path;
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources resources;
	resources.SetTo(&file, true);
	char data[64] = {};
	for (int32 i = 0; i < count; i++) {
		std::string name = "resource " + std::to_string(i);
		resources.AddResource('RAWT', i, data, sizeof(data), name.c_str());
	}
	return path;
}

// The application on the headless display, its loop in a thread.
class Program {
public:
	Program()
	{
		platform::test::UseHeadlessDisplay();
		fApp = std::make_unique<BApplication>("application/x-vnd.Tamsel-bench");
		fThread = std::thread([this] { fApp->Run(); });
		fWindow = new TSWindow(BRect(50, 50, 350, 250), "Tamsel");
		fWindow->Show();
		platform::test::WaitForIdle();
	}
	~Program()
	{
		fApp->PostMessage(B_QUIT_REQUESTED);
		fThread.join();
	}
	TSWindow* Window() const { return fWindow; }

private:
	std::unique_ptr<BApplication> fApp;
	std::thread fThread;
	TSWindow* fWindow;
};

Program& TheProgram()
{
	static Program program;
	return program;
}

void BM_ListThroughTheWindow(benchmark::State& state)
{
	std::string path = ResourceFile(static_cast<int32>(state.range(0)));
	TSWindow* window = TheProgram().Window();
	std::string folder = path.substr(0, path.rfind('/'));
	entry_ref ref(folder, path.substr(path.rfind('/') + 1));
	BMessage refs(B_REFS_RECEIVED);
	refs.AddRef("refs", &ref);
	BMessage close(kMsgCloseResource);
	for (auto _ : state) {
		window->Lock();
		window->MessageReceived(&refs);
		window->MessageReceived(&close);
		window->Unlock();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListIntoAString(benchmark::State& state)
{
	std::string path = ResourceFile(static_cast<int32>(state.range(0)));
	for (auto _ : state) {
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources;
		resources.SetTo(&file, false);
		std::string text = "Resources Found In: list\n";
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		char line[256];
		for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
			snprintf(line, sizeof(line), "Index = %3d  Length = %zu\n", static_cast<int>(i) + 1,
				length);
			text += line;
			TypeString(type, line);
			text += std::string("Type  = ") + line + "\n";
			Long2Str(id, line);
			text += std::string("ID    = ") + line + "\n";
			text += std::string("Name  = ") + name + "\n\n";
		}
		benchmark::DoNotOptimize(text.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ListThroughTheWindow)->Arg(16)->Arg(200)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListIntoAString)->Arg(16)->Arg(200)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
