#include "SdlBackend.h"

namespace platform::detail {

namespace {

class SdlBackend : public Backend {
public:
	status_t Open(std::string* error) override
	{
		*error = "the SDL backend is not available";
		return B_ERROR;
	}
	void Close() override {}
	void CreateWindow(int32, const ScreenWindowSpec&) override {}
	void DestroyWindow(int32) override {}
	void ShowWindow(int32, bool) override {}
	void MoveWindow(int32, BPoint) override {}
	void ResizeWindow(int32, float, float) override {}
	void SetTitle(int32, const std::string&) override {}
	void Raise(int32) override {}
	void SetModalFor(int32, int32) override {}
	void Present(int32, const Frame&) override {}
	void WaitForEvents(DisplayServer&, bigtime_t) override {}
	void Wake() override {}
	BRect ScreenFrame() const override { return BRect(0, 0, 1023, 767); }
	void SetClipboardText(const std::string&) override {}
	std::string ClipboardText() override { return std::string(); }
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend()
{
	return std::make_unique<SdlBackend>();
}

}  // namespace platform::detail
