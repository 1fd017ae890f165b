#include "faults/open_trap.h"

#include <cstdio>
#include <mutex>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#define SPLICER_OPEN_TRAP 1
#endif

namespace open_trap {
namespace {

struct Trap {
  std::mutex lock;
  bool armed = false;
  std::string folder;
  std::string modePrefix;
  std::function<void()> action;
  std::string firedOn;
};

Trap& TheTrap() {
  static Trap* trap = new Trap;  // never destroyed: fopen may run during exit
  return *trap;
}

bool StartsWith(const char* text, const std::string& prefix) {
  return text != nullptr && std::string(text).compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// True for the folder itself (where an unnamed file is created) and for
// every path inside it.
bool InFolder(const char* path, const std::string& folder) {
  return path != nullptr && (folder == path || StartsWith(path, folder + "/"));
}

// Runs the trap's action when path and mode match it. Called by the fopen,
// fopen64, open and open64 below before they open.
void Spring(const char* path, const char* mode) {
  std::function<void()> action;
  {
    Trap& trap = TheTrap();
    std::lock_guard<std::mutex> guard(trap.lock);
    if (!trap.armed || !InFolder(path, trap.folder) || !StartsWith(mode, trap.modePrefix)) return;
    trap.armed = false;
    trap.firedOn = path;
    action.swap(trap.action);
  }
  if (action) action();
}

#ifdef SPLICER_OPEN_TRAP
bool Available() { return true; }
#else
bool Available() { return false; }
#endif

void Arm(const std::string& folder, const std::string& modePrefix, std::function<void()> action) {
  Trap& trap = TheTrap();
  std::lock_guard<std::mutex> guard(trap.lock);
  trap.armed = true;
  trap.folder = folder;
  trap.modePrefix = modePrefix;
  trap.action = std::move(action);
  trap.firedOn.clear();
}

void Disarm() {
  Trap& trap = TheTrap();
  std::lock_guard<std::mutex> guard(trap.lock);
  trap.armed = false;
  trap.action = nullptr;
}

std::string FiredOn() {
  Trap& trap = TheTrap();
  std::lock_guard<std::mutex> guard(trap.lock);
  return trap.firedOn;
}

}  // namespace open_trap

#ifdef SPLICER_OPEN_TRAP
namespace {

using OpenFunction = std::FILE* (*)(const char*, const char*);

// The next definition after this program's: a sanitizer's interceptor or the
// C library's own.
OpenFunction Next(const char* name) {
  return reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode) {
  static const OpenFunction next = Next("fopen");
  open_trap::Spring(path, mode);
  return next(path, mode);
}

extern "C" std::FILE* fopen64(const char* path, const char* mode) {
  static const OpenFunction next = Next("fopen64");
  open_trap::Spring(path, mode);
  return next(path, mode);
}
#endif

#ifdef SPLICER_OPEN_TRAP
namespace {

using OpenDescriptor = int (*)(const char*, int, ...);

OpenDescriptor NextOpen(const char* name) { return reinterpret_cast<OpenDescriptor>(dlsym(RTLD_NEXT, name)); }

// The fopen mode that matches open's flags, for the trap.
const char* ModeOf(int flags) { return (flags & O_ACCMODE) == O_RDONLY ? "r" : "w"; }

// open takes a permission argument only when it may create a file.
bool TakesMode(int flags) {
#ifdef O_TMPFILE
  if ((flags & O_TMPFILE) == O_TMPFILE) return true;
#endif
  return (flags & O_CREAT) != 0;
}

// open and open64 alike: the permission argument is read only when the
// flags say it was passed.
int TrappedOpen(const char* name, OpenDescriptor& next, const char* path, int flags, va_list args) {
  if (next == nullptr) next = NextOpen(name);
  open_trap::Spring(path, ModeOf(flags));
  if (!TakesMode(flags)) return next(path, flags);
  const auto mode = static_cast<mode_t>(va_arg(args, int));
  return next(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static OpenDescriptor next = nullptr;
  va_list args;
  va_start(args, flags);
  const int fd = TrappedOpen("open", next, path, flags, args);
  va_end(args);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  static OpenDescriptor next = nullptr;
  va_list args;
  va_start(args, flags);
  const int fd = TrappedOpen("open64", next, path, flags, args);
  va_end(args);
  return fd;
}
#endif
