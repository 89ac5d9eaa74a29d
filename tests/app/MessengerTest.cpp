/*
 * Checks BMessenger and BInvoker against real, running loopers. Most tests build a Target, which
 * owns a looper and a Catcher attached to it, send through a messenger or an invoker, and wait
 * until the catcher has stored the expected number of messages. Delivery happens in the looper's
 * thread, so contents are compared only after that wait. Quitting the target early shows what
 * messengers and invokers report once the looper is gone.
 */
#include "LooperTestSupport.h"

#include <app/Invoker.h>
#include <app/Messenger.h>

#include <gtest/gtest.h>

using namespace looper_test;

namespace {

class Catcher : public BHandler {
public:
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		// Stores a copy, since the message itself belongs to the looper and ends with the
		// dispatch.
		fMessages.push_back(*message);
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fMessages.size();
	}
	// Returns a copy made under the mutex, because a reference could dangle when the looper's
	// thread grows the vector. An index past the end throws.
	BMessage At(size_t index)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fMessages.at(index);
	}

private:
	std::mutex fMutex;
	std::vector<BMessage> fMessages;
};

// A running looper with one catching handler, quit at the end of the test.
struct Target {
	Target()
	{
		looper = new RecordingLooper();
		looper->AddHandler(&catcher);
		looper->Run();
	}
	~Target()
	{
		// Does nothing after an early Quit, which leaves looper null. Otherwise the catcher is
		// detached first, as it is a member and dies with this object.
		if (looper != nullptr && looper->Lock()) {
			looper->RemoveHandler(&catcher);
			looper->Quit();
		}
	}
	void Quit()
	{
		ASSERT_TRUE(looper->Lock());
		looper->RemoveHandler(&catcher);
		looper->Quit();
		// Marks the looper as gone, so the destructor does not lock or quit it a second time.
		looper = nullptr;
	}
	Catcher catcher;
	RecordingLooper* looper;
};

}  // namespace

TEST(Messenger, ConstructionChecksItsTarget)
{
	Target target;
	Target other;
	Catcher detached;
	struct Case {
		const char* label;
		const BHandler* handler;
		const BLooper* looper;
		status_t expected;
	} cases[] = {
		{"nothing", nullptr, nullptr, B_BAD_VALUE},
		{"handler of no looper", &detached, nullptr, B_BAD_HANDLER},
		{"handler and the wrong looper", &target.catcher, other.looper, B_MISMATCHED_VALUES},
		{"handler", &target.catcher, nullptr, B_OK},
		{"handler and its looper", &target.catcher, target.looper, B_OK},
		{"looper as handler", target.looper, nullptr, B_OK},
		{"looper's preferred handler", nullptr, target.looper, B_OK},
	};
	for (const Case& c : cases) {
		// No case expects B_ERROR, so a constructor that failed to write its result would be
		// caught in every row.
		status_t result = B_ERROR;
		BMessenger messenger(c.handler, c.looper, &result);
		EXPECT_EQ(result, c.expected) << c.label;
		EXPECT_EQ(messenger.IsValid(), c.expected == B_OK) << c.label;
	}
}

TEST(Messenger, CopiesCompareAndReachTheTarget)
{
	Target target;
	BMessenger toCatcher(&target.catcher);
	BMessenger copy(toCatcher);
	BMessenger assigned;
	EXPECT_NE(assigned, toCatcher);
	assigned = toCatcher;
	EXPECT_EQ(copy, toCatcher);
	EXPECT_EQ(assigned, toCatcher);
	// Both targets share a looper, but a messenger to the looper and one to its handler are still
	// different.
	EXPECT_NE(BMessenger(target.looper), toCatcher);
	EXPECT_TRUE(toCatcher.IsTargetLocal());

	BLooper* looper = nullptr;
	EXPECT_EQ(toCatcher.Target(&looper), &target.catcher);
	EXPECT_EQ(looper, target.looper);

	BMessage message('data');
	message.AddString("text", "hello");
	ASSERT_EQ(copy.SendMessage(&message), B_OK);
	ASSERT_EQ(copy.SendMessage('cmd2'), B_OK);
	// Sending only queues the messages, so the test waits for both before reading them by index in
	// the order sent.
	ASSERT_TRUE(Eventually([&] { return target.catcher.Count() == 2; }));
	EXPECT_EQ(target.catcher.At(0).what, uint32('data'));
	EXPECT_STREQ(target.catcher.At(0).FindString("text"), "hello");
	EXPECT_EQ(target.catcher.At(1).what, uint32('cmd2'));
	// The cast selects the overload that takes a message pointer; a null one is refused.
	EXPECT_EQ(copy.SendMessage(static_cast<BMessage*>(nullptr)), B_BAD_VALUE);
}

TEST(Messenger, AnEmptyMessengerFailsCleanly)
{
	BMessenger empty;
	EXPECT_FALSE(empty.IsValid());
	EXPECT_EQ(empty.SendMessage(kMsgPing), B_BAD_PORT_ID);
	EXPECT_FALSE(empty.LockTarget());
	// A non-null start value, never followed, shows that Target really writes null for an empty
	// messenger.
	BLooper* looper = reinterpret_cast<BLooper*>(1);
	EXPECT_EQ(empty.Target(&looper), nullptr);
	EXPECT_EQ(looper, nullptr);
}

TEST(Messenger, LockTargetExcludesOtherThreads)
{
	Target target;
	BMessenger messenger(target.looper);
	ASSERT_TRUE(messenger.LockTarget());
	status_t other = B_OK;
	std::thread([&] { other = messenger.LockTargetWithTimeout(1000); }).join();
	EXPECT_EQ(other, B_TIMED_OUT);
	// LockTarget locked the target's looper, so the lock is given back through the looper itself.
	target.looper->Unlock();
	std::thread([&] {
		other = messenger.LockTargetWithTimeout(-1);
		if (other == B_OK)
			target.looper->Unlock();
	}).join();
	EXPECT_EQ(other, B_OK);
}

TEST(Messenger, ATargetThatQuitIsInvalidAndSafe)
{
	Target target;
	BMessenger toLooper(target.looper);
	BMessenger toHandler(&target.catcher);
	// Kept aside because Quit clears target.looper.
	const BLooper* gone = target.looper;
	target.Quit();
	for (const BMessenger* messenger : {&toLooper, &toHandler}) {
		EXPECT_FALSE(messenger->IsValid());
		EXPECT_EQ(messenger->SendMessage(kMsgPing), B_BAD_PORT_ID);
		EXPECT_FALSE(messenger->LockTarget());
		// The timed lock reports B_BAD_VALUE for a dead target, while sending reports
		// B_BAD_PORT_ID.
		EXPECT_EQ(messenger->LockTargetWithTimeout(0), B_BAD_VALUE);
		BLooper* looper = reinterpret_cast<BLooper*>(1);
		EXPECT_EQ(messenger->Target(&looper), nullptr);
		EXPECT_EQ(looper, nullptr);
	}
	status_t result = B_OK;
	BMessenger late(nullptr, gone, &result);   // the address alone is looked up, never followed
	EXPECT_EQ(result, B_BAD_PORT_ID);
	EXPECT_FALSE(late.IsValid());
}

TEST(Invoker, SendsACopyOfTheModelMessage)
{
	Target target;
	// Made with new because the invoker takes ownership; the test keeps the pointer only to
	// compare and change the model.
	auto* model = new BMessage('invk');
	model->AddInt32("value", 7);
	BInvoker invoker(model, &target.catcher);
	EXPECT_EQ(invoker.Message(), model);
	EXPECT_EQ(invoker.Command(), uint32('invk'));
	BLooper* looper = nullptr;
	EXPECT_EQ(invoker.Target(&looper), &target.catcher);
	EXPECT_EQ(looper, target.looper);

	ASSERT_EQ(invoker.Invoke(), B_OK);
	model->ReplaceInt32("value", 8);   // the sent copy is not affected
	BMessage explicitMessage('expl');
	// A message passed to Invoke is sent in place of the model. It lives on the stack, so it stays
	// the caller's.
	ASSERT_EQ(invoker.Invoke(&explicitMessage), B_OK);
	ASSERT_TRUE(Eventually([&] { return target.catcher.Count() == 2; }));
	EXPECT_EQ(target.catcher.At(0).what, uint32('invk'));
	// Still 7 although the model was changed to 8, because the copy was made inside Invoke.
	EXPECT_EQ(target.catcher.At(0).FindInt32("value"), 7);
	EXPECT_EQ(target.catcher.At(1).what, uint32('expl'));

	invoker.SetMessage(new BMessage('next'));   // the old model is deleted (checked by ASan)
	EXPECT_EQ(invoker.Command(), uint32('next'));
	invoker.SetMessage(invoker.Message());      // same message again: kept, not deleted
	EXPECT_EQ(invoker.Command(), uint32('next'));
}

TEST(Invoker, ReportsAMissingMessageOrTarget)
{
	BInvoker empty;
	// The missing message is reported here; once a message is set, the missing target gives
	// B_BAD_PORT_ID instead.
	EXPECT_EQ(empty.Invoke(), B_BAD_VALUE);
	EXPECT_EQ(empty.Command(), 0u);
	empty.SetMessage(new BMessage('lost'));
	EXPECT_EQ(empty.Invoke(), B_BAD_PORT_ID);
	EXPECT_EQ(empty.Target(), nullptr);

	Catcher detached;
	EXPECT_EQ(empty.SetTarget(&detached), B_BAD_HANDLER);
	// Two nulls clear the target and count as success, unlike in the BMessenger constructor, where
	// the same pair is B_BAD_VALUE.
	EXPECT_EQ(empty.SetTarget(nullptr, nullptr), B_OK);

	Target target;
	EXPECT_EQ(empty.SetTarget(BMessenger(target.looper)), B_OK);
	EXPECT_EQ(empty.Messenger(), BMessenger(target.looper));
	EXPECT_EQ(empty.Invoke(), B_OK);
	// Waits for the delivery before the target goes, so the failure below comes from the quit
	// alone.
	ASSERT_TRUE(target.looper->WaitForCount(1));
	target.Quit();
	EXPECT_EQ(empty.Invoke(), B_BAD_PORT_ID);
}

TEST(Invoker, MessengerTargetConstructor)
{
	Target target;
	// The target is given as a ready messenger, and Invoke must still reach the catcher behind it.
	BInvoker invoker(new BMessage('msgr'), BMessenger(&target.catcher));
	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_TRUE(Eventually([&] { return target.catcher.Count() == 1; }));
	EXPECT_EQ(target.catcher.At(0).what, uint32('msgr'));
}
