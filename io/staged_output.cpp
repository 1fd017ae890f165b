// The platform-neutral part of staged outputs: their life and the commit of
// several together. What a staged file is on disk lives in the platform's
// file (staged_output_posix.cpp, staged_output_portable.cpp).
#include "io/staged_output.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "io/file_env.h"
#include "io/path.h"

namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_unnamedAllowed{true};

}  // namespace

void AllowUnnamedStaging(bool allowed) { g_unnamedAllowed.store(allowed); }

bool UnnamedStagingAllowed() { return g_unnamedAllowed.load(); }

std::string HiddenSiblingName(const std::string& target, const char* tag) {
  static std::atomic<unsigned> counter{0};
  const size_t nameAt = FileNameOffset(target);
  auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return target.substr(0, nameAt) + "." + target.substr(nameAt) + "." + tag + "-" +
         std::to_string(CurrentProcessId()) + "-" + std::to_string(stamp % 1000000007ULL) + "-" +
         std::to_string(counter++);
}

namespace {

// The process id in a hidden name of target's ("." NAME "." tag "-" PID "-"
// digits "-" digits), tag "part" or "keep"; 0 when name is no such name.
unsigned long StagedNameProcess(const std::string& name, const std::string& targetName, bool* keep) {
  const std::string head = "." + targetName + ".";
  if (name.size() <= head.size() + 5 || name.compare(0, head.size(), head) != 0) return 0;
  const std::string tag = name.substr(head.size(), 5);
  if (tag != "part-" && tag != "keep-") return 0;
  *keep = tag == "keep-";
  unsigned long pid = 0;
  int groups = 0;
  bool digits = false;
  for (size_t i = head.size() + 5; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '-';
    if (c >= '0' && c <= '9') {
      if (groups == 0) {
        if (pid > 0xFFFFFFFFUL / 10) return 0;
        pid = pid * 10 + static_cast<unsigned long>(c - '0');
      }
      digits = true;
    } else if (c == '-' && digits) {
      ++groups;
      digits = false;
    } else {
      return 0;
    }
  }
  return groups == 3 ? pid : 0;
}

}  // namespace

size_t SweepStagedLeftovers(const std::string& target) {
  const size_t nameAt = FileNameOffset(target);
  const std::string folder = target.substr(0, nameAt);
  const std::string targetName = target.substr(nameAt);
  if (targetName.empty()) return 0;
  std::vector<std::string> parts, keeps;
  std::error_code ec;
  fs::directory_iterator it(FsPath(folder.empty() ? std::string(".") : folder), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    bool keep = false;
    const unsigned long pid = StagedNameProcess(name, targetName, &keep);
    if (pid == 0 || pid == CurrentProcessId() || !ProcessIsGone(pid)) continue;
    (keep ? keeps : parts).push_back(folder + name);
  }
  size_t swept = 0;
  // A target that was moved aside (Windows) and never replaced gets its
  // older file back before anything is removed.
  const fs::file_status status = fs::symlink_status(FsPath(target), ec);
  if (!keeps.empty() && !fs::exists(status) && RenameOnto(keeps.front(), target, nullptr)) {
    keeps.erase(keeps.begin());
    ++swept;
  }
  for (const std::vector<std::string>* files : {&keeps, &parts})
    for (const std::string& file : *files)
      if (::RemoveFile(file, nullptr)) ++swept;
  return swept;
}

std::string SystemReason(int error) { return error == 0 ? std::string() : std::generic_category().message(error); }

StagedOutput::StagedOutput(const std::string& target) : m_target(target) {}

StagedOutput::~StagedOutput() { Discard(); }

void StagedOutput::SetReason(int error) { m_reason = SystemReason(error); }

bool StagedOutput::Create() {
  if (m_bCreated || m_bCommitted) return false;
  m_reason.clear();
  m_bCreated = CreateFile();
  return m_bCreated;
}

std::FILE* StagedOutput::OpenStream(const char* mode) {
  if (!m_bCreated) return nullptr;
  return StreamOnFile(mode);
}

void StagedOutput::Discard() {
  if (!m_bCreated) return;
  RemoveFile();
  m_bCreated = false;
}

namespace {

#ifdef _WIN32
// Windows moves an old target aside to keep it: where it cannot be moved (a
// program holds it open) it cannot be replaced either.
constexpr bool kKeptOrNothing = true;
#else
// POSIX keeps a hard link and may replace the target whether or not the
// link could be made.
constexpr bool kKeptOrNothing = false;
#endif

// Existing targets kept under hidden names while a commit replaces them.
class KeptTargets {
 public:
  explicit KeptTargets(size_t count) : m_kept(count), m_targets(count) {}
  // Puts back every kept file that was not used (a failed commit).
  ~KeptTargets() {
    for (size_t i = 0; i < m_kept.size(); ++i) Restore(i);
  }
  KeptTargets(const KeptTargets&) = delete;
  KeptTargets& operator=(const KeptTargets&) = delete;

  // Keeps what target i holds, if anything. False, with reason, where the
  // target cannot be kept and so not be replaced.
  bool Keep(size_t i, const std::string& target, std::string* reason) {
    m_targets[i] = target;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(FsPath(target), ec);
    if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) return true;
    const std::string kept = HiddenSiblingName(target, "keep");
    if (KeepAside(target, kept, reason)) {
      m_kept[i] = kept;
      return true;
    }
    return !kKeptOrNothing;
  }
  // Puts back what target i held before: its kept file, or nothing when
  // there was none; replaced tells whether a new file took the target.
  void Restore(size_t i, bool replaced = false) {
    if (m_kept[i].empty()) {
      if (replaced) ::RemoveFile(m_targets[i], nullptr);
      return;
    }
    if (RenameOnto(m_kept[i], m_targets[i], nullptr)) m_kept[i].clear();
  }
  // Drops the kept files of a commit that succeeded. "" when all are gone;
  // else a line naming the copy that stays, for a notice.
  std::string Drop() {
    std::string leftover;
    for (size_t i = 0; i < m_kept.size(); ++i) {
      std::string reason;
      if (!m_kept[i].empty() && !::RemoveFile(m_kept[i], &reason) && leftover.empty())
        leftover = "The copy of the replaced " + m_targets[i].substr(FileNameOffset(m_targets[i])) +
                   " cannot be removed (" + m_kept[i] + "): " + reason;
      m_kept[i].clear();
    }
    return leftover;
  }

 private:
  std::vector<std::string> m_kept;
  std::vector<std::string> m_targets;
};

}  // namespace

bool CommitAll(const std::vector<StagedOutput*>& outputs, size_t* failed, std::string* leftover,
               const std::function<void(size_t)>& beforeRename) {
  const auto fail = [&](size_t index) {
    for (StagedOutput* output : outputs) output->Discard();
    if (failed != nullptr) *failed = index;
    return false;
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    StagedOutput& output = *outputs[i];
    if (!output.m_bCreated) {
      if (output.m_reason.empty()) output.m_reason = "it was never created";
      return fail(i);
    }
    if (!output.NameFile()) return fail(i);
  }
  KeptTargets kept(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!kept.Keep(i, outputs[i]->m_target, &outputs[i]->m_reason)) return fail(i);
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    StagedOutput& output = *outputs[i];
    if (beforeRename) beforeRename(i);
    if (!RenameOnto(output.m_named, output.m_target, &output.m_reason)) {
      // No output without its companions: the targets already replaced go
      // back to what they were (the rest by the kept files' destructor).
      for (size_t j = 0; j < i; ++j) kept.Restore(j, true);
      return fail(i);
    }
    output.m_named.clear();  // the name is the target's now
  }
  if (beforeRename) beforeRename(outputs.size());
  const std::string left = kept.Drop();
  if (leftover != nullptr) *leftover = left;
  for (StagedOutput* output : outputs) {
    output->Discard();  // only releases what the platform still holds
    output->m_bCommitted = true;
  }
  return true;
}
