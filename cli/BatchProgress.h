// How many images of a batch are stored, for a watching user: when stderr
// is a terminal, "N/M images" on stderr, rewritten in place as they go and
// cleared at the end. Nothing at all when stderr is not a terminal.
#pragma once

#include <chrono>
#include <cstddef>

class BatchProgress {
public:
	explicit BatchProgress(size_t total);
	~BatchProgress();

	// One more image is stored.
	void Step();

	BatchProgress(const BatchProgress&) = delete;
	BatchProgress& operator=(const BatchProgress&) = delete;

private:
	void Show();

	size_t fTotal;
	size_t fDone = 0;
	bool fTerminal;
	std::chrono::steady_clock::time_point fLastShown;
};
