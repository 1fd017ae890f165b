// The reader of the listed files' times: one file after another on a thread
// of its own, results handed over with the generation they were asked in.
#include "app/times_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The reads and results, and a gate each read waits at until the test lets
// it through. Every wait has a generous limit so that a broken reader fails
// the test instead of hanging it.
class Script {
 public:
  InputTimes Read(const std::string& path, bool rinex) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_began.push_back(path + (rinex ? " R" : " B"));
    m_changed.notify_all();
    m_changed.wait_for(lock, kLimit, [&] { return m_opened > m_passed; });
    ++m_passed;
    InputTimes times;
    times.known = true;
    times.station = path;
    m_readers.push_back(std::this_thread::get_id());
    return times;
  }
  void Deliver(std::uint64_t generation, const std::string& path, bool, const InputTimes& times) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_results.push_back(std::to_string(generation) + " " + path + " " + times.station);
    m_changed.notify_all();
  }
  // Lets n more reads through.
  void Open(int n) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_opened += n;
    m_changed.notify_all();
  }
  bool WaitForBegun(size_t n) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, kLimit, [&] { return m_began.size() >= n; });
  }
  bool WaitForResults(size_t n) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, kLimit, [&] { return m_results.size() >= n; });
  }
  std::vector<std::string> Began() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_began;
  }
  std::vector<std::string> Results() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_results;
  }
  std::vector<std::thread::id> Readers() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_readers;
  }

 private:
  static constexpr std::chrono::seconds kLimit{20};
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_began, m_results;
  std::vector<std::thread::id> m_readers;
  int m_opened = 0, m_passed = 0;
};

TEST(InputTimesReader, ReadsInOrderOnItsOwnThreadAndForgetsWhatWasNotBegun) {
  Script script;
  {
    InputTimesReader reader(
        [&script](const std::string& path, bool rinex) { return script.Read(path, rinex); },
        [&script](std::uint64_t generation, const std::string& path, bool rinex, const InputTimes& times) {
          script.Deliver(generation, path, rinex, times);
        });
    reader.Request("a", true);
    reader.Request("b", false);
    ASSERT_TRUE(script.WaitForBegun(1));
    // "a" is being read: "b" is dropped, "c" comes in a new generation.
    reader.Forget();
    reader.Request("c", true);
    script.Open(2);
    ASSERT_TRUE(script.WaitForResults(2));
    EXPECT_EQ(script.Began(), (std::vector<std::string>{"a R", "c R"}));
    EXPECT_EQ(script.Results(), (std::vector<std::string>{"0 a a", "1 c c"}));
    EXPECT_EQ(reader.Generation(), 1u);
    for (std::thread::id id : script.Readers()) EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(InputTimesReader, PausedBeginsNothingUntilResumed) {
  Script script;
  InputTimesReader reader(
      [&script](const std::string& path, bool rinex) { return script.Read(path, rinex); },
      [&script](std::uint64_t generation, const std::string& path, bool rinex, const InputTimes& times) {
        script.Deliver(generation, path, rinex, times);
      });
  script.Open(1);
  reader.Request("a", false);
  ASSERT_TRUE(script.WaitForResults(1));
  // Pause returns with no B-file being read; nothing begins until Resume.
  reader.Pause();
  reader.Request("b", false);
  reader.Request("c", true);
  script.Open(2);
  EXPECT_EQ(script.Began().size(), 1u);
  reader.Resume();
  ASSERT_TRUE(script.WaitForResults(3));
  EXPECT_EQ(script.Results(), (std::vector<std::string>{"0 a a", "0 b b", "0 c c"}));
}

TEST(InputTimesReader, GoesAwayDroppingTheRequestsNotBegun) {
  Script script;
  {
    InputTimesReader reader(
        [&script](const std::string& path, bool rinex) { return script.Read(path, rinex); },
        [&script](std::uint64_t generation, const std::string& path, bool rinex, const InputTimes& times) {
          script.Deliver(generation, path, rinex, times);
        });
    for (const char* path : {"a", "b", "c"}) reader.Request(path, true);
    ASSERT_TRUE(script.WaitForBegun(1));
    reader.Pause();  // a RINEX read goes on; "b" and "c" wait
    script.Open(1);
    ASSERT_TRUE(script.WaitForResults(1));
  }
  EXPECT_EQ(script.Began(), (std::vector<std::string>{"a R"}));
  EXPECT_EQ(script.Results(), (std::vector<std::string>{"0 a a"}));
}

}  // namespace
