// Staged files where only the C and C++ libraries are at hand: a hidden file
// beside the target, opened by name. A process that is killed while writing
// leaves it behind.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "io/file_env.h"
#include "io/path.h"
#include "io/staged_output.h"

bool StagedOutput::CreateFile() {
  const std::string named = HiddenSiblingName(m_target, "part");
  std::FILE* stream = OpenFile(named, "wb", &m_reason);
  if (stream == nullptr) {
    if (m_reason.empty()) m_reason = "the file cannot be created";
    return false;
  }
  std::fclose(stream);  // empty: nothing to lose
  m_named = named;
  return true;
}

std::FILE* StagedOutput::StreamOnFile(const char* mode) {
  // Like a second descriptor on the file: at its start, nothing cut off
  // (a "w" mode would empty what an earlier stream wrote).
  static_cast<void>(mode);
  return OpenFile(m_named, "r+b", &m_reason);
}

bool StagedOutput::NameFile() { return true; }

void StagedOutput::RemoveFile() {
  if (!m_named.empty()) ::RemoveFile(m_named, nullptr);
  m_named.clear();
}
