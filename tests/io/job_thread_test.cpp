#include "io/job_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(JobThreadTest, JobsRunInTheOrderHandedOverAndAreWaitedForByTicket) {
  JobThread jobs;
  std::mutex mutex;
  std::vector<int> ran;
  std::vector<JobThread::Ticket> tickets;
  for (int k = 0; k < 200; ++k) {
    tickets.push_back(jobs.Run([&, k] {
      std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(k);
    }));
    if (k % 50 == 49) {
      // Every job up to this one has run once its ticket is waited for.
      jobs.Wait(tickets.back());
      std::lock_guard<std::mutex> lock(mutex);
      ASSERT_GE(ran.size(), static_cast<size_t>(k + 1));
    }
  }
  jobs.Wait(tickets.back());
  std::vector<int> expected(200);
  for (int k = 0; k < 200; ++k) expected[static_cast<size_t>(k)] = k;
  EXPECT_EQ(ran, expected);
  jobs.Wait(tickets.front());  // long since run: returns at once
}

TEST(JobThreadTest, EachThreadHasItsOwnAndAHolderKeepsItPastItsThread) {
  std::shared_ptr<JobThread> mine = JobThread::ForThisThread();
  EXPECT_EQ(mine, JobThread::ForThisThread());
  // Let go by all, it ends; the next one asked for is new.
  const std::weak_ptr<JobThread> gone = mine;
  mine.reset();
  EXPECT_TRUE(gone.expired());
  mine = JobThread::ForThisThread();
  std::shared_ptr<JobThread> theirs;
  std::thread other([&] { theirs = JobThread::ForThisThread(); });
  other.join();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  // The thread it was made for has ended; it still runs jobs.
  bool ran = false;
  theirs->Wait(theirs->Run([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

}  // namespace
