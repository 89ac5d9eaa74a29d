#include "ImagePipeline.h"

#include "ImageHeader.h"
#include "PictureRecorder.h"
#include "Progress.h"
#include "ResourceTool.h"

#include <import/ImageImport.h>
#include <storage/File.h>

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace {

// What an image holds beside its pixels on the way: the message, and the
// block its flattened form copies the small fields into.
constexpr size_t kOverhead = size_t(96) << 10;
// Room beside two of the largest images, so that icons and small images
// are many at a time.
constexpr size_t kRoom = size_t(48) << 20;
// Waiting workers are woken when this share of the budget is free again.
constexpr size_t kWakeShare = 8;


status_t Translate(BFile* file, const std::string& path, bool progress, BMessage* archive)
{
	if (!progress)
		return TranslateImage(file, archive);
	Progress watched(path, file);
	return TranslateImage(&watched, archive);
}

}  // namespace

ImagePipeline::ImagePipeline(std::vector<std::string> paths, bool picture, bool progress,
	int32 threads)
	: fPaths(std::move(paths)),
	  fPicture(picture),
	  fProgress(progress),
	  fReady(fPaths.size())
{
	for (int32 i = 0; i < std::max<int32>(threads, 1); i++) {
		// Fewer threads than asked for still read every image.
		try {
			fWorkers.emplace_back(&ImagePipeline::Work, this);
		} catch (const std::system_error&) {
			break;
		}
	}
}

ImagePipeline::~ImagePipeline()
{
	Stop();
	for (std::thread& worker : fWorkers)
		worker.join();
}

int32 ImagePipeline::ThreadsFor(size_t count)
{
	cpu_set_t set;
	int32 cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set)
		: static_cast<int32>(std::thread::hardware_concurrency());
	cores = std::max<int32>(cores, 1);
	return static_cast<int32>(std::min<size_t>(count, static_cast<size_t>(cores)));
}

std::unique_ptr<ImagePipeline::Image> ImagePipeline::Next()
{
	if (fTaken.empty() && !Take())
		return nullptr;
	std::unique_ptr<Image> image = std::move(fTaken.front());
	fTaken.pop_front();
	return image;
}

bool ImagePipeline::Take()
{
	std::unique_lock<std::mutex> lock(fLock);
	Release();
	if (fNextToHand == fPaths.size() || fWorkers.empty())
		return false;
	fHanding.wait(lock, [this] { return fStopped || fReady[fNextToHand] != nullptr; });
	if (fStopped)
		return false;
	// Every image ready in line at once: the writer takes the lock once for
	// many small ones.
	while (fNextToHand < fPaths.size() && fReady[fNextToHand] != nullptr)
		fTaken.push_back(std::move(fReady[fNextToHand++]));
	fReleaseEvery = Budget() / kWakeShare;
	// The worker holding the image now first in line may go in.
	for (Waiter* waiter : fWaiters) {
		if (waiter->index == fNextToHand)
			waiter->wake.notify_one();
	}
	return true;
}

void ImagePipeline::Done(std::unique_ptr<Image> image)
{
	if (image == nullptr)
		return;
	// Freed before the budget takes the next image in.
	fUnreleased += image->cost;
	image.reset();
	// Room is given back once a share of the budget is free, not for each
	// small image written: taking the lock and waking a worker cost more
	// than an icon.
	if (fUnreleased >= fReleaseEvery) {
		std::lock_guard<std::mutex> lock(fLock);
		Release();
	}
}

void ImagePipeline::Release()
{
	if (fUnreleased == 0)
		return;
	fInFlight -= fUnreleased;
	fUnreleased = 0;
	WakeWaiting();
}

void ImagePipeline::Stop()
{
	std::lock_guard<std::mutex> lock(fLock);
	fNextToStart = fPaths.size();
	fStopped = true;
	WakeWaiting();
	fHanding.notify_all();
}

size_t ImagePipeline::Budget() const
{
	return 2 * fLargest + kRoom;
}

bool ImagePipeline::Admissible(size_t index, size_t cost, bool alone) const
{
	// The image the writer waits for always goes in, so that the images
	// after it, done and waiting, can never keep it out.
	if (fStopped || index == fNextToHand)
		return true;
	return !alone && !fAloneInFlight && fInFlight + cost <= Budget();
}

bool ImagePipeline::Admit(size_t index, size_t cost, bool alone)
{
	std::unique_lock<std::mutex> lock(fLock);
	if (!alone)
		fLargest = std::max(fLargest, cost);
	if (!Admissible(index, cost, alone)) {
		Waiter waiter{index, cost, alone, {}};
		fWaiters.push_back(&waiter);
		waiter.wake.wait(lock, [&] { return Admissible(index, cost, alone); });
		fWaiters.erase(std::find(fWaiters.begin(), fWaiters.end(), &waiter));
	}
	if (fStopped)
		return false;
	fInFlight += cost;
	fAloneInFlight = fAloneInFlight || alone;
	return true;
}

void ImagePipeline::WakeWaiting()
{
	// Only those who can go in now: waking every worker on each image
	// written would cost more than the images.
	for (Waiter* waiter : fWaiters) {
		if (Admissible(waiter->index, waiter->cost, waiter->alone))
			waiter->wake.notify_one();
	}
}

void ImagePipeline::Finish(size_t index, std::unique_ptr<Image> image, size_t admitted, bool alone)
{
	// From here on the image costs what it holds, no longer what decoding
	// it could take.
	image->cost = image->status == B_OK ? image->flattened.Size() + kOverhead : 0;
	std::lock_guard<std::mutex> lock(fLock);
	fInFlight = fInFlight - admitted + image->cost;
	fLargest = std::max(fLargest, image->cost);
	// A failed image ends the add: nothing after it needs reading.
	if (image->status != B_OK)
		fNextToStart = fPaths.size();
	fReady[index] = std::move(image);
	if (alone) {
		fAloneInFlight = false;
		WakeWaiting();
	}
	if (index == fNextToHand)
		fHanding.notify_all();
}

void ImagePipeline::Work()
{
	std::unique_ptr<PictureRecorder> recorder;
	for (;;) {
		size_t index = fNextToStart++;
		if (index >= fPaths.size())
			return;
		const std::string& path = fPaths[index];
		auto image = std::make_unique<Image>();
		BFile file(path.c_str(), B_READ_ONLY);
		status_t status = file.InitCheck();
		size_t cost = status == B_OK ? DecodeCost(&file) : 0;
		bool alone = status == B_OK && cost == 0;
		cost += kOverhead;
		if (!Admit(index, cost, alone))
			return;

		if (status != B_OK) {
			image->status = status;
			image->reason = ReasonFor(status);
			Finish(index, std::move(image), cost, alone);
			continue;
		}
		image->archive = std::make_unique<BMessage>(kImportArchive);
		status = Translate(&file, path, fProgress, image->archive.get());
		if (status == B_OK && fPicture) {
			if (recorder == nullptr)
				recorder = std::make_unique<PictureRecorder>();
			status = recorder->Record(image->archive.get());
		}
		if (status == B_OK)
			status = FlattenArchive(image->archive.get(), &image->flattened);
		if (status != B_OK) {
			image->status = status;
			image->reason = ImageReasonFor(status);
			image->flattened.MakeEmpty();
			image->archive.reset();
		}
		Finish(index, std::move(image), cost, alone);
	}
}
