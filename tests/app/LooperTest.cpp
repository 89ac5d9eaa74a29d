/*
 * Drives BLooper through its public calls and checks dispatch, locking, quitting and handler
 * targeting. Loopers are made with new and never deleted by a test: Quit or an accepted quit
 * request does that, so a looper pointer is dead afterwards. Work reaches the loop through
 * PostMessage or a BMessenger, and results come back through atomics, mutex-guarded records, or
 * plain fields read once the looper's lock is held. Where timing matters, a test locks the looper
 * first, queues its messages, then unlocks, which fixes what the loop finds waiting. Handlers live
 * in the test and are removed before the looper quits, except where a handler's survival is the
 * point.
 */
#include "LooperTestSupport.h"

#include <app/Messenger.h>

#include <gtest/gtest.h>

#include <map>

using namespace looper_test;

TEST(Looper, DispatchesInItsOwnThreadWithTheLockHeld)
{
	auto* looper = new RecordingLooper();
	thread_id thread = looper->Run();
	EXPECT_GE(thread, 0);
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_NE(thread, find_thread(nullptr));
	EXPECT_TRUE(looper->IsRunning());
	EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);

	ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	BMessage second('scnd');
	ASSERT_EQ(looper->PostMessage(&second), B_OK);
	second.what = 'chgd';   // the queue holds a copy
	// Posting returns before the dispatch, so the records below are complete only once both
	// messages have been counted.
	ASSERT_TRUE(looper->WaitForCount(2));
	EXPECT_EQ(looper->Whats(), (std::vector<uint32>{kMsgPing, 'scnd'}));
	EXPECT_TRUE(looper->LockedWhileDispatching());
	EXPECT_TRUE(looper->InOwnThread());
	EXPECT_EQ(BLooper::LooperForThread(thread), looper);

	// Quit is called with the lock held and no Unlock follows, since the looper no longer exists
	// when it returns.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

namespace {

// Checks that each sender's messages arrive in the order that sender posted them.
class OrderLooper : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		int32 sender = -1;
		int64 sequence = -1;
		if (message->FindInt32("sender", &sender) != B_OK
			|| message->FindInt64("sequence", &sequence) != B_OK) {
			// Returns before fReceived moves, so that counter covers only messages carrying both
			// fields.
			fMalformed++;
			return;
		}
		// A sender's first message inserts -1, which makes 0 the first sequence expected; later
		// ones find the existing entry. With last at 4, a 5 is in order and a 6 counts as one
		// break.
		int64& last = fLast.try_emplace(sender, -1).first->second;
		if (sequence != last + 1)
			fOutOfOrder++;
		// Follows the sequence even after a gap, so one lost message counts once and not again for
		// each message behind it.
		last = sequence;
		// Raised last, so whoever sees the full total knows that the map and the order check are
		// done for those messages.
		fReceived.fetch_add(1);
	}

	std::map<int32, int64> fLast;   // touched only in the looper's thread, and after it ended
	int fOutOfOrder = 0;
	int fMalformed = 0;
	std::atomic<int> fReceived{0};
};

}  // namespace

TEST(Looper, ManySendersLoseNothingAndKeepEachOrder)
{
	constexpr int kSenders = 6;
	constexpr int kPerSender = 400;
	auto* looper = new OrderLooper();
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_TRUE(messenger.IsValid());

	// Holds the senders back until all threads exist, so that their posts really overlap.
	Gate start;
	std::atomic<int> failedPosts{0};
	std::vector<std::thread> senders;
	for (int s = 0; s < kSenders; s++) {
		// The sender number is captured by value because the loop goes on changing s; the other
		// captures are references, valid because the threads are joined before this scope ends.
		senders.emplace_back([&, s] {
			start.Wait();
			for (int64 i = 0; i < kPerSender; i++) {
				BMessage message('ordr');
				message.AddInt32("sender", s);
				// Even sequences take PostMessage and odd ones the messenger, so the order check
				// holds only if both routes feed the same queue in turn.
				message.AddInt64("sequence", i);
				// Half go straight to the looper, half through a messenger copy.
				status_t status = (i % 2 == 0) ? looper->PostMessage(&message)
					: BMessenger(messenger).SendMessage(&message);
				if (status != B_OK)
					failedPosts++;
			}
		});
	}
	start.Open();
	for (auto& sender : senders)
		sender.join();
	// The joins prove only that everything was posted. The loop may still be working through the 6
	// * 400 = 2400 messages.
	ASSERT_TRUE(Eventually([&] { return looper->fReceived.load() >= kSenders * kPerSender; }));

	// With the lock held no dispatch is running, so the looper's plain counters and map can be
	// read here.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(failedPosts.load(), 0);
	// The wait above accepts 2400 or more; this exact comparison also catches a message delivered
	// twice by then.
	EXPECT_EQ(looper->fReceived.load(), kSenders * kPerSender);
	EXPECT_EQ(looper->fOutOfOrder, 0);
	EXPECT_EQ(looper->fMalformed, 0);
	EXPECT_EQ(looper->fLast.size(), size_t(kSenders));
	looper->Quit();
}

TEST(Looper, LockNestsAndExcludesOtherThreads)
{
	auto* looper = new RecordingLooper();
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	// A timeout of 0 still succeeds for the thread that already owns the lock, and it adds a level
	// like Lock does. Three levels now need three Unlocks.
	EXPECT_EQ(looper->LockWithTimeout(0), B_OK);
	EXPECT_EQ(looper->CountLocks(), 3);
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));

	// Both start at the opposite of what is expected, so values left unset would fail the checks.
	status_t otherTry = B_OK;
	bool otherSawLocked = true;
	std::thread([&] {
		otherTry = looper->LockWithTimeout(2000);
		// IsLocked answers for the calling thread: false here, although the test's thread holds
		// the lock at this moment.
		otherSawLocked = looper->IsLocked();
	}).join();
	EXPECT_EQ(otherTry, B_TIMED_OUT);
	EXPECT_FALSE(otherSawLocked);

	// While this thread holds the lock, the loop cannot dispatch.
	std::atomic<bool> holding{true};
	std::atomic<bool> dispatchedWhileHeld{false};
	// A local class cannot use the enclosing function's automatic variables, so the two flags are
	// handed in as pointers.
	class Probe : public BHandler {
	public:
		Probe(std::atomic<bool>* holding, std::atomic<bool>* seen) : fHolding(holding), fSeen(seen) {}
		void MessageReceived(BMessage*) override
		{
			if (fHolding->load())
				fSeen->store(true);
			// Set after fSeen, so once the test sees fDone the verdict in fSeen is final.
			fDone = true;
		}
		std::atomic<bool>* fHolding;
		std::atomic<bool>* fSeen;
		std::atomic<bool> fDone{false};
	} probe(&holding, &dispatchedWhileHeld);
	looper->AddHandler(&probe);
	ASSERT_EQ(looper->PostMessage(kMsgPing, &probe), B_OK);
	std::this_thread::sleep_for(std::chrono::milliseconds(5));   // gives a faulty loop the chance
	// Cleared before the first Unlock. Cleared after the last one, a perfectly legal dispatch
	// could still read true and fail the test.
	holding = false;
	// Two of the three levels go here and the looper stays locked; the third Unlock frees it and
	// lets the probe's message through.
	looper->Unlock();
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	ASSERT_TRUE(Eventually([&] { return probe.fDone.load(); }));
	EXPECT_FALSE(dispatchedWhileHeld.load());

	// Another thread may lock the looper once it is free.
	status_t later = B_ERROR;
	std::thread([&] {
		later = looper->LockWithTimeout(-1);
		// The lock belongs to the thread that took it, so this thread must give it back before it
		// ends, or the Lock below would wait for good.
		if (later == B_OK)
			looper->Unlock();
	}).join();
	EXPECT_EQ(later, B_OK);

	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&probe);
	looper->Quit();
}

namespace {

// Quits itself on kMsgQuitNow and reports what it could still see afterwards.
class SelfQuitter : public BLooper {
public:
	// The results go to objects outside the looper, because the looper is deleted before the test
	// can read them.
	SelfQuitter(Gate* deleted, std::atomic<status_t>* postAfterQuit, std::atomic<bool>* lockedAfterQuit)
		: fDeleted(deleted), fPostAfterQuit(postAfterQuit), fLockedAfterQuit(lockedAfterQuit)
	{
	}
	// Tells the test that deletion has happened. The stores in MessageReceived come earlier, so
	// they are readable once the gate is open.
	~SelfQuitter() override { fDeleted->Open(); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kMsgQuitNow) {
			fAfterQuit |= fQuit;
			return;
		}
		// Called from the looper's own thread, Quit returns here instead of waiting for that
		// thread to end, and deletion is put off until after the dispatch.
		Quit();
		fQuit = true;
		// The looper is still whole until this dispatch returns, but it takes
		// nothing more.
		fPostAfterQuit->store(PostMessage(kMsgPing));
		// Still true, as the lock stays held for the rest of the dispatch even after Quit.
		fLockedAfterQuit->store(IsLocked());
	}

	Gate* fDeleted;
	std::atomic<status_t>* fPostAfterQuit;
	std::atomic<bool>* fLockedAfterQuit;
	bool fQuit = false;
	bool fAfterQuit = false;
};

}  // namespace

TEST(Looper, QuitFromItsOwnThreadDeletesItAfterTheDispatch)
{
	Gate deleted;
	// B_OK and false are the wrong answers on purpose: they fail the checks unless the dispatch
	// replaces them.
	std::atomic<status_t> postAfterQuit{B_OK};
	std::atomic<bool> lockedAfterQuit{false};
	auto* looper = new SelfQuitter(&deleted, &postAfterQuit, &lockedAfterQuit);
	looper->Run();
	BMessenger messenger(looper);

	// Queue the quit and more behind it while the loop is held, so the later
	// messages are certainly waiting when the quit is dispatched.
	ASSERT_TRUE(looper->Lock());
	ASSERT_EQ(looper->PostMessage(kMsgQuitNow), B_OK);
	for (int i = 0; i < 5; i++)
		ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	looper->Unlock();

	// The looper deletes itself in its own thread, so this gate is the test's only sign of when
	// that is over.
	ASSERT_TRUE(deleted.Wait());
	EXPECT_EQ(postAfterQuit.load(), B_BAD_PORT_ID);
	EXPECT_TRUE(lockedAfterQuit.load());
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage(kMsgPing), B_BAD_PORT_ID);
	EXPECT_FALSE(messenger.LockTarget());
	// The pointer is dangling by now, so IsAlive may use it only as a value to look up.
	EXPECT_FALSE(BLooper::IsAlive(looper));
}

TEST(Looper, QuitFromAnotherThreadWaitsAndDeletes)
{
	// The depth of this thread's lock when Quit is called: none, one level, and nested.
	for (int nesting : {0, 1, 3}) {
		Gate deleted;
		auto* looper = new RecordingLooper(&deleted);
		looper->Run();
		ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
		// Makes sure the loop has started and dispatched, so Quit meets a live thread and not one
		// still starting.
		ASSERT_TRUE(looper->WaitForCount(1));
		for (int i = 0; i < nesting; i++)
			ASSERT_TRUE(looper->Lock());
		// Made while the looper exists; afterwards it is the means of asking about the target
		// without touching the old pointer.
		BMessenger messenger(looper);
		looper->Quit();   // takes the lock itself when not held, drops every level
		EXPECT_TRUE(deleted.IsOpen()) << nesting;   // deleted before Quit returned
		EXPECT_FALSE(messenger.IsValid()) << nesting;
		EXPECT_EQ(messenger.SendMessage(kMsgPing), B_BAD_PORT_ID) << nesting;
	}
}

TEST(Looper, QuitOnALooperThatNeverRanDeletesAtOnce)
{
	Gate deleted;
	auto* looper = new RecordingLooper(&deleted);
	EXPECT_FALSE(looper->IsRunning());
	EXPECT_EQ(looper->PostMessage(kMsgPing), B_OK);   // waits for a Run that never comes
	BMessenger messenger(looper);
	// There is no thread to wait for, so the deletion happens inside this call, along with the
	// message still queued.
	looper->Quit();
	EXPECT_TRUE(deleted.IsOpen());
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage(kMsgPing), B_BAD_PORT_ID);
}

TEST(Looper, QuitFromOtherThreadsAtOnceDeletesOnce)
{
	Gate deleted;
	auto* looper = new RecordingLooper(&deleted);
	looper->Run();
	BMessenger messenger(looper);
	Gate go;
	std::vector<std::thread> quitters;
	for (int i = 0; i < 3; i++) {
		quitters.emplace_back([&] {
			go.Wait();
			// Through the messenger: the looper may already be gone.
			if (messenger.LockTarget()) {
				BLooper* target = nullptr;
				messenger.Target(&target);
				if (target != nullptr)
					target->Quit();
			}
		});
	}
	go.Open();
	for (auto& quitter : quitters)
		quitter.join();
	EXPECT_TRUE(deleted.IsOpen());
	EXPECT_FALSE(messenger.IsValid());
}

namespace {

// Answers a quit request with a flag the test can flip. Both members are atomic because the hook
// runs in the looper's thread while the test reads and writes them.
class Refuser : public RecordingLooper {
public:
	bool QuitRequested() override
	{
		fAsked++;
		return fAgree.load();
	}
	std::atomic<int> fAsked{0};
	std::atomic<bool> fAgree{false};
};

}  // namespace

TEST(Looper, QuitRequestedMessageAsksFirst)
{
	Gate deleted;
	auto* looper = new Refuser();
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	// The ping was queued behind the request, so its arrival also proves the request was already
	// handled and fAsked can be compared at once.
	ASSERT_TRUE(looper->WaitForCount(1));   // still dispatching after refusing
	EXPECT_EQ(looper->fAsked.load(), 1);
	EXPECT_EQ(looper->Whats(), (std::vector<uint32>{kMsgPing}));   // the hook, not MessageReceived
	EXPECT_TRUE(messenger.IsValid());

	// Set before the second request is sent, so the hook cannot still see the old answer.
	looper->fAgree = true;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
	// The looper goes away in its own thread with no Quit call here, so the test polls the
	// messenger and leaves the looper pointer alone.
	ASSERT_TRUE(Eventually([&] { return !messenger.IsValid(); }));
}

namespace {

// Counts what it receives and, when fDetach is set, takes the current message away from its looper
// during the dispatch.
class CountingHandler : public BHandler {
public:
	explicit CountingHandler(const char* name = "counter") : BHandler(name) {}
	void MessageReceived(BMessage* message) override
	{
		fLast = message->what;
		// Counted before the detach work below, so seeing the count is not enough to read the
		// detach fields; the reader must also take the looper's lock.
		fCount++;
		if (fDetach && Looper() != nullptr) {
			BMessage* current = Looper()->CurrentMessage();
			fSawCurrent = current == message;
			// Ownership passes to the unique_ptr. Without the detach the message would end with
			// the dispatch.
			fDetached.reset(Looper()->DetachCurrentMessage());
			fCurrentAfterDetach = Looper()->CurrentMessage();
		}
	}
	std::atomic<uint32> fLast{0};
	std::atomic<int> fCount{0};
	bool fDetach = false;
	bool fSawCurrent = false;
	// A value that is neither null nor a real message, never dereferenced, so that a null stored
	// later is proof that the looper reported none.
	BMessage* fCurrentAfterDetach = reinterpret_cast<BMessage*>(1);
	std::unique_ptr<BMessage> fDetached;
};

}  // namespace

TEST(Looper, TargetsHandlersAndThePreferredHandler)
{
	auto* looper = new RecordingLooper();
	CountingHandler handler;
	CountingHandler preferred("preferred");
	looper->AddHandler(&handler);
	looper->AddHandler(&preferred);
	EXPECT_EQ(handler.Looper(), looper);
	EXPECT_EQ(looper->CountHandlers(), 3);   // the looper is its own first handler
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->HandlerAt(1), &handler);
	// With three handlers the valid indexes are 0 to 2; one past the end and a negative index both
	// give null.
	EXPECT_EQ(looper->HandlerAt(3), nullptr);
	EXPECT_EQ(looper->HandlerAt(-1), nullptr);
	looper->Run();

	ASSERT_EQ(looper->PostMessage('hndl', &handler), B_OK);
	ASSERT_TRUE(Eventually([&] { return handler.fCount.load() == 1; }));
	EXPECT_EQ(handler.fLast.load(), uint32('hndl'));

	// No handler: the preferred one, or the looper itself when none is set.
	ASSERT_EQ(looper->PostMessage('self', nullptr), B_OK);
	ASSERT_TRUE(looper->WaitForCount(1));
	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(&preferred);
	looper->Unlock();
	ASSERT_EQ(looper->PostMessage('pref', nullptr), B_OK);
	ASSERT_TRUE(Eventually([&] { return preferred.fCount.load() == 1; }));
	ASSERT_EQ(BMessenger(nullptr, looper).SendMessage('pre2'), B_OK);
	ASSERT_TRUE(Eventually([&] { return preferred.fCount.load() == 2; }));
	// PostMessage with no handler argument goes to the looper, not the preferred handler.
	ASSERT_EQ(looper->PostMessage('loop'), B_OK);
	ASSERT_TRUE(looper->WaitForCount(2));
	// Only two of the messages came to the looper itself; 'hndl', 'pref' and 'pre2' went to the
	// handlers.
	EXPECT_EQ(looper->Whats(), (std::vector<uint32>{'self', 'loop'}));

	// A handler of another looper is refused.
	CountingHandler stranger;
	// This handler was never added to a looper at all, and that mismatch is reported at the post.
	EXPECT_EQ(looper->PostMessage('strn', &stranger), B_MISMATCHED_VALUES);

	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->RemoveHandler(&preferred));
	// Removing the preferred handler also clears the preference, so no pointer to it stays behind.
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	EXPECT_FALSE(looper->RemoveHandler(&preferred));
	// The looper is in its own handler list but cannot be taken out of it.
	EXPECT_FALSE(looper->RemoveHandler(looper));
	EXPECT_EQ(preferred.Looper(), nullptr);
	looper->RemoveHandler(&handler);
	looper->Quit();
}

TEST(Looper, AMessageForAHandlerRemovedMeanwhileIsDropped)
{
	auto* looper = new RecordingLooper();
	auto handler = std::make_unique<CountingHandler>();
	looper->AddHandler(handler.get());
	looper->Run();
	// Held across the post, the removal and the deletion, so the loop cannot dispatch 'gone' while
	// its handler still exists.
	ASSERT_TRUE(looper->Lock());
	ASSERT_EQ(looper->PostMessage('gone', handler.get()), B_OK);
	looper->RemoveHandler(handler.get());
	handler.reset();   // deleted while its message waits
	ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	looper->Unlock();
	ASSERT_TRUE(looper->WaitForCount(1));   // the loop went past it without a crash
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Looper, HandlerOutlivingItsLooperIsDetached)
{
	auto handler = std::make_unique<CountingHandler>();
	auto* looper = new RecordingLooper();
	looper->AddHandler(handler.get());
	looper->Run();
	BMessenger toHandler(handler.get());
	EXPECT_TRUE(toHandler.IsValid());
	EXPECT_TRUE(handler->LockLooper());
	handler->UnlockLooper();
	ASSERT_TRUE(looper->Lock());
	// The handler is left attached on purpose: the looper has to let go of it while going away.
	looper->Quit();
	EXPECT_EQ(handler->Looper(), nullptr);
	// Returns false without reaching for the deleted looper, because the handler no longer points
	// to one.
	EXPECT_FALSE(handler->LockLooper());
	EXPECT_FALSE(toHandler.IsValid());
	EXPECT_EQ(toHandler.SendMessage(kMsgPing), B_BAD_PORT_ID);
}

TEST(Looper, NextHandlerReceivesWhatAHandlerIgnores)
{
	auto* looper = new RecordingLooper();
	BHandler plain("plain");
	looper->AddHandler(&plain);
	// A plain BHandler handles nothing itself and its MessageReceived passes the message to the
	// next handler, here the looper that records it.
	plain.SetNextHandler(looper);
	looper->Run();
	ASSERT_EQ(looper->PostMessage('pass', &plain), B_OK);
	ASSERT_TRUE(looper->WaitForCount(1));
	EXPECT_EQ(looper->Whats(), (std::vector<uint32>{'pass'}));
	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&plain);
	looper->Quit();
}

TEST(Looper, DetachedCurrentMessageOutlivesTheDispatch)
{
	auto* looper = new RecordingLooper();
	CountingHandler handler;
	// A plain bool, so it is set before Run starts the thread that reads it.
	handler.fDetach = true;
	looper->AddHandler(&handler);
	looper->Run();
	BMessage message('dtch');
	message.AddInt32("value", 42);
	ASSERT_EQ(looper->PostMessage(&message, &handler), B_OK);
	ASSERT_TRUE(Eventually([&] { return handler.fCount.load() == 1; }));
	ASSERT_TRUE(looper->Lock());   // the dispatch is over once we hold the lock
	EXPECT_TRUE(handler.fSawCurrent);
	EXPECT_EQ(handler.fCurrentAfterDetach, nullptr);
	ASSERT_NE(handler.fDetached, nullptr);
	EXPECT_EQ(handler.fDetached->what, uint32('dtch'));
	EXPECT_EQ(handler.fDetached->FindInt32("value"), 42);
	// Between dispatches the looper has no current message.
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	looper->RemoveHandler(&handler);
	looper->Quit();
}

namespace {

// Notes how many messages had been received each time the queue ran empty. Whats can take its
// mutex here because MessageReceived has released it by then.
class EmptyWatcher : public RecordingLooper {
public:
	void QueueEmptied() override
	{
		EXPECT_TRUE(IsLocked());
		fEmptiedAfter.push_back(Whats().size());
		fEmptied++;
	}
	std::vector<size_t> fEmptiedAfter;   // looper thread only, read once it is locked
	std::atomic<int> fEmptied{0};
};

}  // namespace

TEST(Looper, QueueEmptiedComesAfterABurst)
{
	auto* looper = new EmptyWatcher();
	looper->Run();
	// Keeps all five in the queue before the first is dispatched. Unlocked, the loop could drain
	// it between two posts and note a smaller number first.
	ASSERT_TRUE(looper->Lock());
	for (int i = 0; i < 5; i++)
		ASSERT_EQ(looper->PostMessage(kMsgPing), B_OK);
	looper->Unlock();
	ASSERT_TRUE(Eventually([&] { return looper->fEmptied.load() >= 1; }));
	ASSERT_TRUE(looper->Lock());
	ASSERT_FALSE(looper->fEmptiedAfter.empty());
	EXPECT_EQ(looper->fEmptiedAfter.front(), 5u);   // only once all five were dispatched
	looper->Quit();
}

namespace {

// Two loopers that reach for each other: one quits the other while the other
// is inside a dispatch, waiting for the first one's lock.
class Reacher : public RecordingLooper {
public:
	explicit Reacher(Gate* deleted = nullptr) : RecordingLooper(deleted) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'lock') {
			// Tells the test that this looper is inside a dispatch and so holds its own lock, then
			// waits until the other one is about to quit it.
			fInside.Open();
			fProceed.Wait();
			if (fOther->Lock()) {
				fLockedOther = true;
				fOther->Unlock();
			}
		} else if (message->what == 'quit') {
			// Must come before Quit, which waits for the other's dispatch to end; that dispatch is
			// itself waiting at this gate.
			fOther->fProceed.Open();
			fOther->Quit();   // the other holds its own lock and wants ours
			fQuitReturned = true;
		}
	}
	Reacher* fOther = nullptr;
	Gate fInside, fProceed;
	std::atomic<bool> fLockedOther{false};
	std::atomic<bool> fQuitReturned{false};
};

}  // namespace

TEST(Looper, QuittingALooperThatWaitsForTheQuitterDoesNotDeadlock)
{
	Gate victimDeleted;
	auto* quitter = new Reacher();
	auto* victim = new Reacher(&victimDeleted);
	// Plain pointers, so they are set before either thread runs.
	quitter->fOther = victim;
	victim->fOther = quitter;
	quitter->Run();
	victim->Run();
	ASSERT_EQ(victim->PostMessage('lock'), B_OK);
	// The quit is sent only once the victim is inside its dispatch. Sent earlier, the two might
	// never wait for each other and the test would show nothing.
	ASSERT_TRUE(victim->fInside.Wait());
	ASSERT_EQ(quitter->PostMessage('quit'), B_OK);
	ASSERT_TRUE(victimDeleted.Wait());
	ASSERT_TRUE(Eventually([&] { return quitter->fQuitReturned.load(); }));
	ASSERT_TRUE(quitter->Lock());   // the quitter got its own lock back
	// Only this thread's single Lock counts, so no levels are left over from the quit.
	EXPECT_EQ(quitter->CountLocks(), 1);
	quitter->Quit();
}
