// Work on worker threads: however many sets of workers there are, no more
// jobs run at once than there are slots, and each set hands its jobs back
// in the order they were given.
#include "io/codec/ordered_work.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using codec::OrderedWork;
using codec::WorkSlots;

struct Job {
  int number = 0;
  bool done = false;
};

// Two sets of workers (two sinks, say), two workers each, four jobs, one
// slot: one job runs while the three others' workers wait for the slot;
// once it is let go, every job runs and each set gives its jobs back in
// order.
TEST(OrderedWorkTest, JobsOfEverySetShareTheSlotsAndComeBackInOrder) {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned running = 0;
  unsigned mostRunning = 0;
  unsigned waiting = 0;
  bool open = false;
  WorkSlots slots(1, [&](unsigned count) {
    std::lock_guard<std::mutex> lock(mutex);
    waiting = count;
    changed.notify_all();
  });
  const auto makeWork = [&] {
    return [&](Job& job) {
      std::unique_lock<std::mutex> lock(mutex);
      ++running;
      if (running > mostRunning) mostRunning = running;
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
      --running;
      job.done = true;
    };
  };
  std::vector<std::unique_ptr<OrderedWork<Job>>> sets;
  for (int s = 0; s < 2; ++s) sets.push_back(std::make_unique<OrderedWork<Job>>(2, makeWork, slots));
  for (int n = 0; n < 4; ++n) {
    auto job = std::make_unique<Job>();
    job->number = n;
    sets[static_cast<size_t>(n % 2)]->Submit(std::move(job));
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Every worker has a job: running it or waiting for the slot.
    changed.wait(lock, [&] { return running + waiting >= 4; });
    EXPECT_EQ(running, 1u);
    EXPECT_EQ(waiting, 3u);
    open = true;
  }
  changed.notify_all();
  for (int s = 0; s < 2; ++s) {
    for (int n = s; n < 4; n += 2) {
      ASSERT_EQ(sets[static_cast<size_t>(s)]->Pending(), static_cast<size_t>((4 - n + 1) / 2));
      const std::unique_ptr<Job> job = sets[static_cast<size_t>(s)]->TakeOldest();
      EXPECT_EQ(job->number, n);
      EXPECT_TRUE(job->done);
    }
  }
  EXPECT_EQ(mostRunning, 1u);
}

}  // namespace
