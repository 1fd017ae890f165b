// The file environment on POSIX systems: paths are bytes, taken as given.
#include "io/file_env.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <thread>

#include "io/path.h"

namespace {

// The text of errno; std::generic_category is safe on every thread.
bool Failed(std::string* reason) {
  if (reason != nullptr) *reason = std::generic_category().message(errno);
  return false;
}

}  // namespace

std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(NativePath(path)); }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenFile(const std::string& path, const char* mode, std::string* reason) {
  std::FILE* stream = std::fopen(NativePath(path).c_str(), mode);
  if (stream == nullptr) Failed(reason);
  return stream;
}

std::string ReadProblem(const std::string& path) {
  // A FIFO would block the open; folders and devices are named by the
  // readers themselves.
  if (!NotARegularFile(path).empty()) return "";
  std::string reason;
  std::FILE* stream = OpenFile(path, "rb", &reason);
  if (stream != nullptr) {
    std::fclose(stream);  // read only: nothing to lose
    return "";
  }
  return errno == ENOENT ? "" : reason;
}

bool RenameOnto(const std::string& from, const std::string& to, std::string* reason) {
  return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0 || Failed(reason);
}

bool KeepAside(const std::string& path, const std::string& kept, std::string* reason) {
  return ::link(NativePath(path).c_str(), NativePath(kept).c_str()) == 0 || Failed(reason);
}

bool RemoveFile(const std::string& path, std::string* reason) {
  return ::unlink(NativePath(path).c_str()) == 0 || errno == ENOENT || Failed(reason);
}

void* AllocateLargePages(size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kAlign = uintptr_t{2} << 20;
  // Mapped with room to spare, the unaligned ends given back.
  void* mapped = ::mmap(nullptr, size + kAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kAlign - 1) & ~(kAlign - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  ::munmap(reinterpret_cast<void*>(aligned + size), start + kAlign - aligned);  // never empty: aligned < start + kAlign
  void* pages = reinterpret_cast<void*>(aligned);
  static_cast<void>(::madvise(pages, size, MADV_HUGEPAGE));  // a hint: without it, ordinary pages
  return pages;
#else
  static_cast<void>(size);
  return nullptr;
#endif
}

void FreeLargePages(void* pages, size_t size) {
  if (pages != nullptr) ::munmap(pages, size);
}

namespace {

std::string IdentityOf(const struct stat& info) {
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino));
}

}  // namespace

std::string FileIdentity(const std::string& path) {
  struct stat info;
  if (::stat(NativePath(path).c_str(), &info) != 0) return std::string();
  return IdentityOf(info);
}

std::string FileStamp(const std::string& path) {
  struct stat info;
  if (::stat(NativePath(path).c_str(), &info) != 0) return std::string();
  return IdentityOf(info) + " " + std::to_string(static_cast<long long>(info.st_size)) + " " +
         std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
         std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

unsigned ProcessorsAvailable() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

std::thread StartHelperThread(std::function<void()> body) {
  // A new thread starts with its creator's mask.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  try {
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

bool ProcessIsGone(unsigned long pid) {
  // 0 and numbers past pid_t would name a group or another process.
  if (pid == 0 || pid > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseUtf8Console() {}
