#include "faults/open_trap.h"

#include <cstdio>
#include <mutex>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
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

// Runs the trap's action when path and mode match it. Called by the fopen
// and fopen64 below before they open.
void Spring(const char* path, const char* mode) {
  std::function<void()> action;
  {
    Trap& trap = TheTrap();
    std::lock_guard<std::mutex> guard(trap.lock);
    if (!trap.armed || !StartsWith(path, trap.folder + "/") || !StartsWith(mode, trap.modePrefix)) return;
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
