// The platform-neutral part of staged outputs: their life and the commit of
// several together. What a staged file is on disk lives in the platform's
// file (gps_staged_posix.cpp, gps_staged_portable.cpp).
#include "gps/gps_staged.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "gps/gps_path.h"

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
         std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(counter++);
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

// Existing targets kept under hidden names while a commit replaces them.
class KeptTargets {
 public:
  explicit KeptTargets(const std::vector<StagedOutput*>& outputs) : m_kept(outputs.size()) {
    for (size_t i = 0; i < outputs.size(); ++i) {
      std::error_code ec;
      const std::string target = NativePath(outputs[i]->Target());
      const fs::file_status status = fs::symlink_status(target, ec);
      if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
      const std::string kept = NativePath(HiddenSiblingName(outputs[i]->Target(), "keep"));
      fs::create_hard_link(target, kept, ec);
      if (!ec) m_kept[i] = kept;
    }
  }
  // Removes the kept files that were not brought back.
  ~KeptTargets() {
    for (const std::string& kept : m_kept) {
      std::error_code ec;
      if (!kept.empty()) fs::remove(kept, ec);
    }
  }
  KeptTargets(const KeptTargets&) = delete;
  KeptTargets& operator=(const KeptTargets&) = delete;

  // Puts back what target i held before its output replaced it: its kept
  // file, or nothing when there was none (or it could not be kept).
  void Restore(size_t i, const std::string& target) {
    std::error_code ec;
    if (!m_kept[i].empty()) {
      fs::rename(m_kept[i], target, ec);
      if (!ec) {
        m_kept[i].clear();
        return;
      }
    }
    fs::remove(target, ec);
  }

 private:
  std::vector<std::string> m_kept;
};

}  // namespace

bool CommitAll(const std::vector<StagedOutput*>& outputs, size_t* failed) {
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
  KeptTargets kept(outputs);
  for (size_t i = 0; i < outputs.size(); ++i) {
    StagedOutput& output = *outputs[i];
    std::error_code ec;
    fs::rename(NativePath(output.m_named), NativePath(output.m_target), ec);
    if (ec) {
      output.SetReason(ec.value());
      // No output without its companions: the targets already replaced go
      // back to what they were.
      for (size_t j = 0; j < i; ++j) kept.Restore(j, NativePath(outputs[j]->m_target));
      return fail(i);
    }
    output.m_named.clear();  // the name is the target's now
  }
  for (StagedOutput* output : outputs) {
    output->Discard();  // only releases what the platform still holds
    output->m_bCommitted = true;
  }
  return true;
}
