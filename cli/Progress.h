// A source that tells a watching user how far it has been read: when stderr
// is a terminal and reading takes more than about half a second, a line on
// stderr shows the share read, rewritten in place and cleared at the end.
#pragma once

#include <support/PositionIO.h>

#include <chrono>
#include <string>

class Progress : public BPositionIO {
public:
	Progress(const std::string& label, BPositionIO* source);
	~Progress() override;

	// Whether anyone can see a progress line.
	static bool Wanted();

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	void Report(off_t reached);

	std::string fLabel;
	BPositionIO* fSource;
	off_t fSize = 0;
	bool fTerminal;
	bool fShown = false;
	std::chrono::steady_clock::time_point fStart;
	std::chrono::steady_clock::time_point fLastShown;
};
