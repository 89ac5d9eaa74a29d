/*
 * Checks what makes AllLoopersIdle() report work: a message queued or in dispatch does, while a
 * looper inside a BlockingWait or one that never ran does not. Blocker stops in mid-dispatch
 * between two gates, which lets a test look at a known moment. The answer covers the loopers of
 * the whole process, so each test quits its own before it ends.
 */
#include "LooperTestSupport.h"

#include <gtest/gtest.h>

using namespace looper_test;
using platform::detail::AllLoopersIdle;
using platform::detail::BlockingWait;

namespace {

// Blocks in its dispatch until released, inside a BlockingWait or not.
class Blocker : public RecordingLooper {
public:
	explicit Blocker(bool blockingWait) : fBlockingWait(blockingWait) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'blok') {
			if (fBlockingWait) {
				// Lives only to the end of this branch, so the looper counts as busy again before
				// the base class handles the message.
				BlockingWait wait;
				fInside.Open();
				fRelease.Wait();
			} else {
				fInside.Open();
				fRelease.Wait();
			}
		}
		RecordingLooper::MessageReceived(message);
	}
	bool fBlockingWait;
	Gate fInside, fRelease;
};

}  // namespace

TEST(Idle, BusyWhileAMessageIsDispatchedOrQueued)
{
	ASSERT_TRUE(Eventually(AllLoopersIdle));
	auto* looper = new Blocker(false);
	looper->Run();
	EXPECT_TRUE(AllLoopersIdle());   // running, with nothing to do
	ASSERT_EQ(looper->PostMessage('blok'), B_OK);
	// Holds even if the looper has already taken the message, since the dispatch cannot end before
	// fRelease opens.
	EXPECT_FALSE(AllLoopersIdle());  // queued
	ASSERT_TRUE(looper->fInside.Wait());
	EXPECT_FALSE(AllLoopersIdle());  // dispatching
	ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	looper->fRelease.Open();
	ASSERT_TRUE(looper->WaitForCount(2));
	// Polled, because the message is recorded inside the dispatch, shortly before the looper is
	// done with it.
	EXPECT_TRUE(Eventually(AllLoopersIdle));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_TRUE(AllLoopersIdle());
}

TEST(Idle, ALooperInsideABlockingWaitCountsAsIdle)
{
	auto* looper = new Blocker(true);
	looper->Run();
	ASSERT_EQ(looper->PostMessage('blok'), B_OK);
	ASSERT_TRUE(looper->fInside.Wait());
	EXPECT_TRUE(AllLoopersIdle());
	ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);   // waits behind the blocked dispatch
	EXPECT_TRUE(AllLoopersIdle());

	// Another looper's work still counts.
	auto* other = new Blocker(false);
	other->Run();
	ASSERT_EQ(other->PostMessage('blok'), B_OK);
	ASSERT_TRUE(other->fInside.Wait());
	EXPECT_FALSE(AllLoopersIdle());
	other->fRelease.Open();
	ASSERT_TRUE(other->WaitForCount(1));
	ASSERT_TRUE(Eventually(AllLoopersIdle));

	looper->fRelease.Open();
	ASSERT_TRUE(looper->WaitForCount(2));
	EXPECT_TRUE(Eventually(AllLoopersIdle));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	ASSERT_TRUE(other->Lock());
	other->Quit();
	EXPECT_TRUE(AllLoopersIdle());
}

TEST(Idle, BlockingWaitOutsideAnyLooperIsHarmless)
{
	{
		BlockingWait wait;
		EXPECT_TRUE(AllLoopersIdle());
	}
	EXPECT_TRUE(AllLoopersIdle());
}

TEST(Idle, MessagesForALooperThatNeverRanDoNotCount)
{
	auto* looper = new RecordingLooper();
	// Posting works before Run(), but no thread is there to take the message.
	ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	EXPECT_TRUE(AllLoopersIdle());
	looper->Quit();
	EXPECT_TRUE(AllLoopersIdle());
}

TEST(Idle, AQuitWithMessagesStillQueuedLeavesNothingCounted)
{
	Gate deleted;
	auto* looper = new RecordingLooper(&deleted);
	looper->Run();
	// With the lock held here, the looper cannot dispatch any of the ten pings before Quit() drops
	// them.
	ASSERT_TRUE(looper->Lock());
	for (int i = 0; i < 10; i++)
		looper->PostMessage(kMsgPing);
	EXPECT_FALSE(AllLoopersIdle());
	looper->Quit();
	EXPECT_TRUE(deleted.IsOpen());
	EXPECT_TRUE(AllLoopersIdle());
}
