/*
 * Exercises BLocker as a recursive lock owned by one thread, with find_thread(nullptr) giving the
 * id that the owner is compared with. Other threads probe or contend for the lock and are joined
 * before their results are read, so plain locals can carry what a thread saw. A last test covers
 * the thread ids themselves.
 */
#include <support/Locker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(Locker, NestsInOneThread)
{
	BLocker lock;
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 0);
	ASSERT_TRUE(lock.Lock());
	ASSERT_TRUE(lock.Lock());
	// Even with no time to wait this succeeds, because the caller already owns the lock. It counts
	// as a third level, so three Unlock calls are needed to free it.
	EXPECT_EQ(lock.LockWithTimeout(0), B_OK);
	EXPECT_EQ(lock.CountLocks(), 3);
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.LockingThread(), find_thread(nullptr));
	lock.Unlock();
	lock.Unlock();
	EXPECT_TRUE(lock.IsLocked());
	lock.Unlock();
	EXPECT_FALSE(lock.IsLocked());
	EXPECT_EQ(lock.LockingThread(), -1);
}

TEST(Locker, OtherThreadsSeeItHeldAndTimeOut)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	// These start values differ from the expected ones, so a thread that stored nothing would fail
	// the checks.
	status_t tried = B_OK;
	bool sawLocked = true;
	thread_id seenOwner = -1;
	std::thread other([&] {
		sawLocked = lock.IsLocked();   // held, but not by this thread
		seenOwner = lock.LockingThread();
		// The main thread keeps the lock until after the join, so this attempt can only run out of
		// time.
		tried = lock.LockWithTimeout(1000);
	});
	other.join();
	EXPECT_FALSE(sawLocked);
	EXPECT_EQ(seenOwner, find_thread(nullptr));
	EXPECT_EQ(tried, B_TIMED_OUT);
	lock.Unlock();
}

TEST(Locker, UnlockByANonOwnerIsIgnored)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	std::thread([&] { lock.Unlock(); }).join();
	EXPECT_TRUE(lock.IsLocked());
	EXPECT_EQ(lock.CountLocks(), 1);
	lock.Unlock();
	lock.Unlock();   // one too many: harmless
	EXPECT_EQ(lock.CountLocks(), 0);
}

TEST(Locker, ExcludesAcrossThreads)
{
	BLocker lock;
	int64 counter = 0;   // guarded only by lock: a lost update means no exclusion
	std::atomic<int> inside{0};
	std::atomic<bool> overlap{false};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < 2000; i++) {
				BAutolock guard(lock);
				ASSERT_TRUE(guard.IsLocked());
				// fetch_add returns the value before the addition, so anything but 0 means another
				// thread is inside as well.
				if (inside.fetch_add(1) != 0)
					overlap = true;
				if (i % 7 == 0) {
					// Leaving this block drops one level only; guard still holds the lock for the
					// fetch_sub below.
					BAutolock nested(&lock);   // recursion inside the exclusion
					counter++;
				} else {
					counter++;
				}
				inside.fetch_sub(1);
			}
		});
	}
	for (auto& thread : threads)
		thread.join();
	EXPECT_EQ(counter, 8000);
	EXPECT_FALSE(overlap.load());
}

TEST(Locker, WaiterGetsTheLockWhenReleased)
{
	BLocker lock;
	ASSERT_TRUE(lock.Lock());
	std::atomic<bool> started{false};
	status_t result = B_ERROR;
	std::thread waiter([&] {
		started = true;
		result = lock.LockWithTimeout(-1);
		lock.Unlock();
	});
	// This shows that the thread runs, not that it is already waiting; the lock call must succeed
	// in either case.
	while (!started)
		std::this_thread::yield();
	lock.Unlock();
	waiter.join();
	EXPECT_EQ(result, B_OK);
}

TEST(ThreadIds, UniqueAndStablePerThread)
{
	thread_id mine = find_thread(nullptr);
	EXPECT_GE(mine, 0);
	EXPECT_EQ(find_thread(nullptr), mine);
	EXPECT_LT(find_thread("no such thread"), 0);
	std::vector<thread_id> ids(4, -1);
	std::vector<std::thread> threads;
	for (size_t i = 0; i < ids.size(); i++)
		threads.emplace_back([&ids, i] { ids[i] = find_thread(nullptr); });
	for (auto& thread : threads)
		thread.join();
	// Nothing keeps the threads alive together, so the ids must differ even if one thread ended
	// before the next began.
	for (size_t i = 0; i < ids.size(); i++) {
		EXPECT_NE(ids[i], mine);
		for (size_t j = i + 1; j < ids.size(); j++)
			EXPECT_NE(ids[i], ids[j]);
	}
}
