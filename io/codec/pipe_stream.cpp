#include "io/codec/pipe_stream.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/file_env.h"

namespace codec {

namespace {

// A block's bytes are left unset until written: a pipe that is closed
// early (a header read) touches only what it used.
struct Block {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  uint64_t offset = 0;  // the inner source's offset after this block
};

// A ring of blocks between one producer and one consumer. The producer
// fills m_blocks[m_tail % n], the consumer empties m_blocks[m_head % n].
class Ring {
 public:
  Ring() : m_blocks(kPipeBlocks) {
    for (Block& b : m_blocks) b.data.reset(new char[kPipeBlockSize]);
  }

  // Producer: the next empty block, or nullptr once stopped.
  Block* Free() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_tail - m_head < m_blocks.size(); });
    if (m_stopped) return nullptr;
    return &m_blocks[m_tail % m_blocks.size()];
  }
  void Filled() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_tail;
    m_changed.notify_all();
  }
  // Producer: no more blocks will come.
  void Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
  }
  // Consumer: the next full block, or nullptr once closed and drained (or
  // stopped).
  Block* Full() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopped || m_closed || m_tail > m_head; });
    if (m_tail > m_head && !m_stopped) return &m_blocks[m_head % m_blocks.size()];
    return nullptr;
  }
  void Emptied() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_head;
    m_changed.notify_all();
  }
  // Either side: wakes and ends the other.
  void Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
  }

 private:
  std::vector<Block> m_blocks;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  size_t m_head = 0;
  size_t m_tail = 0;
  bool m_closed = false;
  bool m_stopped = false;
};

class PipeSource : public ByteSource {
 public:
  explicit PipeSource(std::unique_ptr<ByteSource> inner) : m_inner(std::move(inner)) {
    m_size = m_inner->Size();
    m_thread = StartHelperThread([this] { Produce(); });
  }
  ~PipeSource() override {
    m_ring.Stop();
    m_thread.join();
  }

  size_t Read(char* buf, size_t n) override {
    if (Failed()) return 0;
    size_t done = 0;
    while (done < n) {
      if (m_current == nullptr) {
        if (done > 0) break;  // hand out what there is rather than wait
        m_current = m_ring.Full();
        m_pos = 0;
        if (m_current == nullptr) {
          if (m_innerFailed && m_innerStopped) FailStopped(m_innerError, m_innerStopOffset);
          else if (m_innerFailed) Fail(m_innerError);
          return done;
        }
        m_offset = m_current->offset;
      }
      size_t take = m_current->size - m_pos;
      if (take > n - done) take = n - done;
      std::memcpy(buf + done, m_current->data.get() + m_pos, take);
      m_pos += take;
      done += take;
      if (m_pos == m_current->size) {
        m_current = nullptr;
        m_ring.Emptied();
      }
    }
    return done;
  }

  uint64_t Offset() const override { return m_offset; }
  int64_t Size() const override { return m_size; }

 private:
  void Produce() {
    for (;;) {
      Block* block = m_ring.Free();
      if (block == nullptr) return;
      size_t size = 0;
      while (size < kPipeBlockSize) {
        const size_t got = m_inner->Read(block->data.get() + size, kPipeBlockSize - size);
        if (got == 0) break;
        size += got;
      }
      block->size = size;
      block->offset = m_inner->Offset();
      if (size > 0) m_ring.Filled();
      if (size < kPipeBlockSize) {
        // The end or a failure: recorded before the close is seen.
        if (m_inner->Failed()) {
          m_innerError = m_inner->Error();
          m_innerStopped = m_inner->StoppedEarly();
          m_innerStopOffset = m_inner->StopOffset();
          m_innerFailed = true;
        }
        m_ring.Close();
        return;
      }
    }
  }

  std::unique_ptr<ByteSource> m_inner;
  Ring m_ring;
  std::thread m_thread;
  Block* m_current = nullptr;
  size_t m_pos = 0;
  uint64_t m_offset = 0;
  int64_t m_size = -1;
  // Written by the thread before Close, read after Full returned nullptr.
  bool m_innerFailed = false;
  bool m_innerStopped = false;
  uint64_t m_innerStopOffset = 0;
  std::string m_innerError;
};

class PipeSink : public ByteSink {
 public:
  explicit PipeSink(std::unique_ptr<ByteSink> inner) : m_inner(std::move(inner)) {
    m_thread = StartHelperThread([this] { Consume(); });
  }
  ~PipeSink() override {
    if (m_thread.joinable()) {
      m_ring.Stop();
      m_thread.join();
    }
  }

  bool Write(const char* data, size_t n) override {
    if (Failed()) return false;
    while (n > 0) {
      if (m_current == nullptr) {
        m_current = m_ring.Free();
        if (m_current == nullptr) return FailFromInner();
        m_current->size = 0;
      }
      size_t take = kPipeBlockSize - m_current->size;
      if (take > n) take = n;
      std::memcpy(m_current->data.get() + m_current->size, data, take);
      m_current->size += take;
      data += take;
      n -= take;
      if (m_current->size == kPipeBlockSize) {
        m_current = nullptr;
        m_ring.Filled();
      }
    }
    return true;
  }

  bool Finish() override {
    if (Failed()) return false;
    if (m_current != nullptr && m_current->size > 0) m_ring.Filled();
    m_current = nullptr;
    m_ring.Close();
    m_thread.join();
    if (m_innerFailed) return FailFromInner();
    if (!m_inner->Finish()) return Fail(m_inner->Error());
    return true;
  }

 private:
  void Consume() {
    for (;;) {
      Block* block = m_ring.Full();
      if (block == nullptr) return;
      if (!m_inner->Write(block->data.get(), block->size)) {
        m_innerError = m_inner->Error();
        m_innerFailed = true;
        m_ring.Stop();  // the writer sees it at its next block
        return;
      }
      m_ring.Emptied();
    }
  }

  bool FailFromInner() {
    if (m_thread.joinable()) m_thread.join();
    return Fail(m_innerFailed ? m_innerError : std::string("output stopped"));
  }

  std::unique_ptr<ByteSink> m_inner;
  Ring m_ring;
  std::thread m_thread;
  Block* m_current = nullptr;
  bool m_innerFailed = false;
  std::string m_innerError;
};

}  // namespace

std::unique_ptr<ByteSource> MakePipeSource(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<PipeSource>(std::move(inner));
}

std::unique_ptr<ByteSink> MakePipeSink(std::unique_ptr<ByteSink> inner) {
  return std::make_unique<PipeSink>(std::move(inner));
}

}  // namespace codec
