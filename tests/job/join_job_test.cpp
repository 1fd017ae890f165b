#include "job/join_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "job/pump_messages.h"

namespace {

// Workers of the test's own. They talk to the test through these flags.
std::atomic<bool> g_release{false};
std::atomic<bool> g_returned{false};
std::atomic<int> g_pumped{0};

JoinJob& AsJob(void* p) { return *static_cast<JoinJob*>(p); }

unsigned WorkerDone(void* p) {
  JoinJob& job = AsJob(p);
  job.SetProgress(1.0f);
  job.SetStatus(JOIN_DONE);
  return 1;
}

unsigned WorkerGap(void* p) {
  JoinJob& job = AsJob(p);
  job.SetDetail("a.05o ends 00:59:30, b.05o begins 01:10:00: gap 630 s");
  job.AddNotice("c.05o passed over: no interval");
  job.SetStatus(JOIN_GAP);
  return 0;
}

// Reports half its work, then waits for the test before it finishes.
unsigned WorkerGated(void* p) {
  JoinJob& job = AsJob(p);
  job.SetProgress(0.5f);
  while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  job.SetStatus(JOIN_DONE);
  return 1;
}

// Sets its status, then lingers before the thread returns.
unsigned WorkerLingers(void* p) {
  g_returned = false;
  AsJob(p).SetStatus(JOIN_DONE);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  g_returned = true;
  return 1;
}

unsigned WorkerChecksPrevious(void* p) {
  AsJob(p).SetStatus(g_returned.load() ? JOIN_DONE : JOIN_IO_ERROR);
  return 1;
}

void CountPump() { ++g_pumped; }

TEST(JoinJobTest, NewJobIsIdleWithDefaultGap) {
  JoinJob job(WorkerDone, WorkerGap);
  EXPECT_EQ(job.GetStatus(), JOIN_RUNNING);
  EXPECT_EQ(job.GetProgress(), 0.0f);
  EXPECT_EQ(job.m_nMaxGap, 120);
  EXPECT_FALSE(job.m_bRinex);
  EXPECT_EQ(job.m_pFiles, nullptr);
}

TEST(JoinJobTest, WaitingStartReturnsTheWorkersFinalStatus) {
  JoinJob job(WorkerDone, WorkerGap);
  EXPECT_EQ(job.Start(true), JOIN_DONE);
  EXPECT_EQ(job.GetProgress(), 1.0f);
  job.m_bRinex = true;
  job.SetStatus(JOIN_RUNNING);
  EXPECT_EQ(job.Start(true), JOIN_GAP);
}

TEST(JoinJobTest, TypeFlagChoosesTheWorkerWhateverTheFileNames) {
  std::vector<std::string> files = {"x.05o", "y.05o"};
  JoinJob job(WorkerGap, WorkerDone);
  job.m_pFiles = &files;
  job.m_bRinex = false;
  EXPECT_EQ(job.Start(true), JOIN_GAP);
  job.SetStatus(JOIN_RUNNING);
  job.m_bRinex = true;
  EXPECT_EQ(job.Start(true), JOIN_DONE);
}

TEST(JoinJobTest, StatusStaysRunningUntilTheWorkerSetsIt) {
  g_release = false;
  JoinJob job(WorkerGated, WorkerGated);
  job.SetStatus(JOIN_RUNNING);
  job.SetProgress(0.0f);
  job.Start(false);
  while (job.GetProgress() < 0.5f) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(job.GetStatus(), JOIN_RUNNING);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  g_release = true;
  while (job.GetStatus() == JOIN_RUNNING) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(job.GetStatus(), JOIN_DONE);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(job.GetStatus(), JOIN_DONE) << "a final status never returns to 0 by itself";
}

TEST(JoinJobTest, DetailAndNoticesArriveWithTheStatusAndAreClearedByTheNextStart) {
  JoinJob job(WorkerGap, WorkerDone);
  ASSERT_EQ(job.Start(true), JOIN_GAP);
  EXPECT_EQ(job.GetDetail(), "a.05o ends 00:59:30, b.05o begins 01:10:00: gap 630 s");
  ASSERT_EQ(job.GetNotices().size(), 1u);
  job.m_bRinex = true;
  job.SetStatus(JOIN_RUNNING);
  ASSERT_EQ(job.Start(true), JOIN_DONE);
  EXPECT_TRUE(job.GetDetail().empty());
  EXPECT_TRUE(job.GetNotices().empty());
}

TEST(JoinJobTest, MissingWorkerEndsWithIoErrorInsteadOfRunningForEver) {
  JoinJob job(nullptr, WorkerDone);
  job.SetStatus(JOIN_RUNNING);
  job.Start(false);
  EXPECT_EQ(job.GetStatus(), JOIN_IO_ERROR);
  EXPECT_FALSE(job.GetDetail().empty());
}

TEST(JoinJobTest, RestartWaitsForThePreviousWorkerToReturn) {
  JoinJob job(WorkerLingers, WorkerChecksPrevious);
  ASSERT_EQ(job.Start(true), JOIN_DONE);  // the worker still sleeps after its status
  job.m_bRinex = true;
  job.SetStatus(JOIN_RUNNING);
  EXPECT_EQ(job.Start(true), JOIN_DONE) << "the second worker ran while the first was still alive";
}

TEST(JoinJobTest, DestroyingTheJobWaitsForItsWorker) {
  g_returned = false;
  {
    JoinJob job(WorkerLingers, WorkerLingers);
    job.Start(true);
  }
  EXPECT_TRUE(g_returned.load());
}

TEST(JoinJobTest, WaitForStatusWakesWhenTheStatusIsSetAndTimesOutWhileRunning) {
  g_release = false;
  JoinJob job(WorkerGated, WorkerGated);
  job.Start(false);
  EXPECT_EQ(job.WaitForStatus(5), JOIN_RUNNING);
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_release = true;
  });
  EXPECT_EQ(job.WaitForStatus(60000), JOIN_DONE);
  releaser.join();
}

TEST(PumpMessagesTest, CallsTheInstalledHookAndNothingWithout) {
  g_pumped = 0;
  PumpMessages();
  EXPECT_EQ(g_pumped.load(), 0);
  SetPumpMessagesHook(CountPump);
  PumpMessages();
  EXPECT_EQ(g_pumped.load(), 1);

  g_release = false;
  JoinJob job(WorkerGated, WorkerGated);
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    g_release = true;
  });
  EXPECT_EQ(job.Start(true), JOIN_DONE);
  releaser.join();
  EXPECT_GT(g_pumped.load(), 1) << "a waiting Start pumps the caller's events";
  SetPumpMessagesHook(nullptr);
}

}  // namespace
