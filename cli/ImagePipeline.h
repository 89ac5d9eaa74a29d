// The images of one add, translated (and recorded as pictures, and
// flattened) on worker threads and handed out in the order they were given.
//
// Memory, not the number of cores, sets how many are under way: an image is
// started only while the images started and not yet handed back fit a
// budget of two of the largest seen so far and some room to spare (the
// writer's next image may come on top: three at most), each
// counted at what its decode takes (told from its header, before decoding).
// The image the writer waits for is always let in, however large, and an
// image whose header tells no size is read with no other starting beside
// it. Many small icons then keep every core busy, large photos a few, and
// the whole add needs the memory of a few images whatever their number.
#pragma once

#include <app/Message.h>
#include <support/GatheredData.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ImagePipeline {
public:
	struct Image {
		status_t status = B_OK;
		std::string reason;   // why it failed, for the user
		std::unique_ptr<BMessage> archive;
		// The archive flattened; refers to the pixels where archive holds them.
		BGatheredData flattened;
		size_t cost = 0;      // what it counts against the budget
	};

	// picture: each image becomes an archived picture drawing it. progress:
	// a lone image reports how far it has been read.
	ImagePipeline(std::vector<std::string> paths, bool picture, bool progress, int32 threads);
	// Stops, and waits for the images under way.
	~ImagePipeline();

	// Worker threads for count images on this machine.
	static int32 ThreadsFor(size_t count);

	// The next image in order once it is ready, failed or not; null after
	// the last, once stopped, or when no thread could be started.
	std::unique_ptr<Image> Next();
	// Hands an image back once written: its memory leaves the budget.
	void Done(std::unique_ptr<Image> image);
	// Starts no more images.
	void Stop();

	ImagePipeline(const ImagePipeline&) = delete;
	ImagePipeline& operator=(const ImagePipeline&) = delete;

private:
	void Work();
	struct Waiter {
		size_t index;
		size_t cost;
		bool alone;
		std::condition_variable wake;
	};

	bool Take();
	void Release();
	bool Admissible(size_t index, size_t cost, bool alone) const;
	bool Admit(size_t index, size_t cost, bool alone);
	void WakeWaiting();
	void Finish(size_t index, std::unique_ptr<Image> image, size_t admitted, bool alone);
	size_t Budget() const;

	std::vector<std::string> fPaths;
	bool fPicture;
	bool fProgress;

	std::mutex fLock;
	std::vector<Waiter*> fWaiters;        // workers waiting to start an image
	std::condition_variable fHanding;     // the writer waiting for the next
	std::vector<std::unique_ptr<Image>> fReady;   // by index, until handed out
	std::atomic<size_t> fNextToStart{0};
	size_t fNextToHand = 0;
	size_t fInFlight = 0;       // the costs of the images admitted and not done
	size_t fLargest = 0;
	bool fAloneInFlight = false;   // an image of no known size is under way
	bool fStopped = false;

	// The writer's own: images taken from the line, and the costs of those
	// written but not yet given back.
	std::deque<std::unique_ptr<Image>> fTaken;
	size_t fUnreleased = 0;
	size_t fReleaseEvery = 0;

	std::vector<std::thread> fWorkers;
};
