// Staged files on POSIX systems. On Linux a staged file is created unnamed
// (O_TMPFILE) in the target's folder and linked to a hidden name only when
// it is committed; elsewhere, and where the file system refuses unnamed
// files, it is a hidden file created exclusively beside the target. Either
// way the staged output keeps a descriptor of its own and hands writers
// streams on duplicates of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/path.h"
#include "io/staged_output.h"

namespace {

// The folder a new file named target goes into, to open.
std::string FolderOf(const std::string& target) {
  const size_t nameAt = FileNameOffset(target);
  return nameAt == 0 ? std::string(".") : NativePath(target.substr(0, nameAt));
}

// A few hidden names are tried before giving up: another process may have
// taken one.
constexpr int kNameAttempts = 8;

}  // namespace

bool StagedOutput::CreateFile() {
#ifdef O_TMPFILE
  if (UnnamedStagingAllowed()) {
    const int fd = open(FolderOf(m_target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_fd = fd;
      return true;
    }
    // Refused by the kernel or the file system: fall back to a named file.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      SetReason(errno);
      return false;
    }
  }
#endif
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string named = HiddenSiblingName(m_target, "part");
    const int fd = open(NativePath(named).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_fd = fd;
      m_named = named;
      return true;
    }
    if (errno != EEXIST) break;
  }
  SetReason(errno);
  return false;
}

std::FILE* StagedOutput::StreamOnFile(const char* mode) {
  const int fd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetReason(errno);
    return nullptr;
  }
  // The duplicate shares the file position; a new stream starts at the
  // beginning.
  std::FILE* stream = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, mode) : nullptr;
  if (stream == nullptr) {
    SetReason(errno);
    close(fd);
  }
  return stream;
}

bool StagedOutput::NameFile() {
  // No fsync here: forcing a day of data to the disk before the rename costs
  // more than the join itself, and the writers have already checked every
  // write and the close.
  if (!m_named.empty()) return true;
  const std::string byNumber = "/proc/self/fd/" + std::to_string(m_fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string named = HiddenSiblingName(m_target, "part");
    const std::string path = NativePath(named);
    int done = linkat(AT_FDCWD, byNumber.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
    // Without /proc mounted the descriptor itself can be linked (where the
    // process may).
    if (done != 0 && errno == ENOENT) done = linkat(m_fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
#endif
    if (done == 0) {
      m_named = named;
      return true;
    }
    if (errno != EEXIST) break;
  }
  SetReason(errno);
  return false;
}

void StagedOutput::RemoveFile() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_named.empty()) unlink(NativePath(m_named).c_str());
  m_named.clear();
}
