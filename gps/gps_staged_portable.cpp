// Staged files where only the C and C++ libraries are at hand: a hidden file
// beside the target, opened by name. A process that is killed while writing
// leaves it behind.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "gps/gps_path.h"
#include "gps/gps_staged.h"

bool StagedOutput::CreateFile() {
  const std::string named = HiddenSiblingName(m_target, "part");
  errno = 0;
  std::FILE* stream = std::fopen(NativePath(named).c_str(), "wb");
  if (stream == nullptr) {
    SetReason(errno);
    if (m_reason.empty()) m_reason = "the file cannot be created";
    return false;
  }
  std::fclose(stream);  // empty: nothing to lose
  m_named = named;
  return true;
}

std::FILE* StagedOutput::StreamOnFile(const char* mode) {
  errno = 0;
  std::FILE* stream = std::fopen(NativePath(m_named).c_str(), mode);
  if (stream == nullptr) SetReason(errno);
  return stream;
}

bool StagedOutput::NameFile() { return true; }

void StagedOutput::RemoveFile() {
  std::error_code ec;
  if (!m_named.empty()) std::filesystem::remove(NativePath(m_named), ec);
  m_named.clear();
}
