// InputTimesReader: reads the times of listed inputs on a thread of its own,
// one file after another in the order asked, and hands each result to a
// callback on that thread (the dialog posts it to its own thread from
// there). The thread sleeps while nothing is asked.
//
// Standard C++ only. Every member function is called from one thread (the
// user-interface thread).
#ifndef SPLICER_APP_TIMES_READER_H
#define SPLICER_APP_TIMES_READER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/join_core.h"

class InputTimesReader {
 public:
  // Reads one file (ReadInputTimes in the application).
  using ReadFunction = std::function<InputTimes(const std::string& path, bool rinex)>;
  // Receives one result, on the reader's thread. generation is the value
  // Generation() had when the file was asked for.
  using Deliver = std::function<void(std::uint64_t generation, const std::string& path, bool rinex,
                                     const InputTimes& times)>;

  InputTimesReader(ReadFunction read, Deliver deliver);
  // Drops what is still asked and waits for the file being read, if any.
  ~InputTimesReader();
  InputTimesReader(const InputTimesReader&) = delete;
  InputTimesReader& operator=(const InputTimesReader&) = delete;

  // Asks for the times of path as an input of the given type.
  void Request(const std::string& path, bool rinex);
  // Drops every request not yet begun and starts a new generation, so that
  // the result of the file being read now can be told from later ones.
  void Forget();
  std::uint64_t Generation() const { return m_nGeneration; }

  // No new file is begun until Resume. Pause returns once no B-file is
  // being read (the B-file readers must not run beside a B-file join); a
  // RINEX file being read is left to finish.
  void Pause();
  void Resume();

 private:
  struct Asked {
    std::string path;
    bool rinex;
    std::uint64_t generation;
  };
  void Run();

  ReadFunction m_read;
  Deliver m_deliver;
  std::mutex m_lock;
  std::condition_variable m_changed;  // a request, a pause ended, a stop, a read ended
  std::deque<Asked> m_queue;
  std::uint64_t m_nGeneration = 0;
  bool m_bPaused = false;
  bool m_bStop = false;
  bool m_bReadingBFile = false;
  std::thread m_thread;  // started with the first request
};

#endif  // SPLICER_APP_TIMES_READER_H
