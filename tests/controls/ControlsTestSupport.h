// Shared pieces of the controls tests: a looper that keeps every message it
// receives, screen positions of views, and a scratch folder.
#pragma once

#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <testing/TestDisplay.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// Collects copies of what it is sent, for the test thread to read.
class MessageLog : public BLooper {
public:
	MessageLog() : BLooper("message log") { Run(); }

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fMessages.push_back(*message);
	}

	int32 Count(uint32 what) const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		int32 count = 0;
		for (const BMessage& message : fMessages)
			count += message.what == what ? 1 : 0;
		return count;
	}

	int32 CountAll() const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return static_cast<int32>(fMessages.size());
	}

	std::vector<BMessage> Messages() const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fMessages;
	}

	BMessenger Messenger() const { return BMessenger(this); }

	// Quits and deletes the looper.
	void Stop()
	{
		Lock();
		Quit();
	}

private:
	mutable std::mutex fMutex;
	std::vector<BMessage> fMessages;
};

// The screen position of a point of a view, given in its own coordinates.
inline BPoint ScreenPoint(BView* view, BPoint local)
{
	BWindow* window = view->Window();
	window->Lock();
	const BPoint point = view->ConvertToScreen(local);
	window->Unlock();
	return point;
}

inline BPoint ScreenCenter(BView* view)
{
	BWindow* window = view->Window();
	window->Lock();
	const BRect bounds = view->Bounds();
	const BPoint point = view->ConvertToScreen(
		BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
	window->Unlock();
	return point;
}

inline void ClickView(BView* view, int32 clicks = 1, uint32 modifiers = 0)
{
	platform::test::Click(ScreenCenter(view), clicks, modifiers);
}

// A fresh folder under /tmp, removed with everything in it at the end.
class ScratchFolder {
public:
	ScratchFolder()
	{
		char pattern[] = "/tmp/tamsel-controls-XXXXXX";
		const char* made = mkdtemp(pattern);
		fPath = made ? made : "";
	}
	~ScratchFolder()
	{
		std::error_code ignored;
		std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
			std::filesystem::perm_options::add, ignored);
		std::filesystem::remove_all(fPath, ignored);
	}
	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string File(const std::string& name, const std::string& content = "x") const
	{
		const std::string path = fPath + "/" + name;
		std::ofstream(path) << content;
		return path;
	}
	std::string Folder(const std::string& name) const
	{
		const std::string path = fPath + "/" + name;
		std::filesystem::create_directories(path);
		return path;
	}

private:
	std::string fPath;
};
