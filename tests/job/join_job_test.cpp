#include "job/join_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "job/pump_messages.h"

namespace {

// A door one thread waits at until another opens it: the test and its
// workers meet at named points instead of waiting for time to pass.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_open = true;
    }
    m_opened.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_opened.wait(lock, [this] { return m_open; });
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = false;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_opened;
  bool m_open = false;
};

// Workers of the test's own. They talk to the test through these.
Gate g_release;  // opened by the test: the worker may go on
Gate g_reached;  // opened by the worker: it is at its waiting point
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
  g_reached.Open();
  g_release.Wait();
  job.SetStatus(JOIN_DONE);
  return 1;
}

// Sets its status, then waits for the test before the thread returns.
unsigned WorkerLingers(void* p) {
  g_returned = false;
  AsJob(p).SetStatus(JOIN_DONE);
  g_release.Wait();
  g_returned = true;
  return 1;
}

// Gates closed for a test that uses them.
void CloseGates() {
  g_release.Close();
  g_reached.Close();
}

unsigned WorkerChecksPrevious(void* p) {
  AsJob(p).SetStatus(g_returned.load() ? JOIN_DONE : JOIN_IO_ERROR);
  return 1;
}

// Counts, and lets the gated worker finish once the caller has pumped.
void CountPump() {
  ++g_pumped;
  g_release.Open();
}

TEST(JoinJobTest, NewJobIsIdleWithDefaultGap) {
  JoinJob job(WorkerDone, WorkerGap);
  EXPECT_EQ(job.GetStatus(), JOIN_RUNNING);
  EXPECT_EQ(job.GetProgress(), 0.0f);
  EXPECT_EQ(job.m_nMaxGap, 120);
  EXPECT_FALSE(job.m_bRinex);
  EXPECT_EQ(job.m_pFiles, nullptr);
  EXPECT_FALSE(job.Request(FileKind::kRinex).strict);
  job.m_bStrict = true;
  EXPECT_TRUE(job.Request(FileKind::kRinex).strict);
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
  CloseGates();
  JoinJob job(WorkerGated, WorkerGated);
  job.SetStatus(JOIN_RUNNING);
  job.SetProgress(0.0f);
  job.Start(false);
  g_reached.Wait();
  EXPECT_EQ(job.GetProgress(), 0.5f);
  EXPECT_EQ(job.GetStatus(), JOIN_RUNNING);
  g_release.Open();
  EXPECT_EQ(job.WaitForStatus(600000), JOIN_DONE);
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
  CloseGates();
  JoinJob job(WorkerLingers, WorkerChecksPrevious);
  ASSERT_EQ(job.Start(true), JOIN_DONE);  // the worker still waits after its status
  g_release.Open();                       // and returns as soon as it can
  job.m_bRinex = true;
  job.SetStatus(JOIN_RUNNING);
  EXPECT_EQ(job.Start(true), JOIN_DONE) << "the second worker ran while the first was still alive";
}

TEST(JoinJobTest, DestroyingTheJobWaitsForItsWorker) {
  CloseGates();
  g_returned = false;
  {
    JoinJob job(WorkerLingers, WorkerLingers);
    job.Start(true);
    g_release.Open();
  }
  EXPECT_TRUE(g_returned.load());
}

TEST(JoinJobTest, WaitForStatusWakesWhenTheStatusIsSetAndTimesOutWhileRunning) {
  CloseGates();
  JoinJob job(WorkerGated, WorkerGated);
  job.Start(false);
  g_reached.Wait();
  EXPECT_EQ(job.WaitForStatus(5), JOIN_RUNNING);  // the worker waits at its gate
  std::thread releaser([] { g_release.Open(); });
  EXPECT_EQ(job.WaitForStatus(600000), JOIN_DONE);
  releaser.join();
}

TEST(PumpMessagesTest, CallsTheInstalledHookAndNothingWithout) {
  g_pumped = 0;
  PumpMessages();
  EXPECT_EQ(g_pumped.load(), 0);
  SetPumpMessagesHook(CountPump);
  PumpMessages();
  EXPECT_EQ(g_pumped.load(), 1);

  // The worker finishes only once the waiting Start has pumped.
  CloseGates();
  JoinJob job(WorkerGated, WorkerGated);
  EXPECT_EQ(job.Start(true), JOIN_DONE);
  EXPECT_GT(g_pumped.load(), 1) << "a waiting Start pumps the caller's events";
  SetPumpMessagesHook(nullptr);
}

}  // namespace
