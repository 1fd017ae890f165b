/*
 * Resolves and compares paths written with either slash, and puts finished output in place by
 * renaming. Paths are stored and returned in the caller's spelling and converted by NativePath
 * only for file system calls. A StagedPath picks its temporary name when constructed, the caller
 * writes the file there, and Commit moves it onto the target; without a successful Commit the
 * destructor removes it. CommitPair runs two such commits in order and keeps a second link to the
 * first old target as the way back.
 */
#include "gps/gps_path.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// For "a\b/c.05o" the last separator is at 3, so the result is 4. A path ending in a separator
// gives its own length, hence an empty name.
size_t FileNameOffset(const std::string& path) {
  size_t pos = path.find_last_of("\\/");
  return pos == std::string::npos ? 0 : pos + 1;
}

std::string NativePath(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
#endif
}

std::string NotARegularFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(NativePath(path), ec);
  // A path whose status cannot be read also gives "", leaving it to the open that follows to fail
  // with the system's reason.
  if (ec || !fs::exists(status) || fs::is_regular_file(status)) return "";
  return fs::is_directory(status) ? "is a folder" : "is not a regular file";
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // become; hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string FindFileIgnoringCase(const std::string& path) {
  std::error_code ec;
  const std::string native = NativePath(path);
  if (fs::exists(native, ec)) return path;
  const size_t nameAt = FileNameOffset(path);
  const std::string name = path.substr(nameAt);
  if (name.empty()) return path;
  const std::string folder = path.substr(0, nameAt);
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(NativePath(folder));
  std::vector<std::string> matches;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualsIgnoringCase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return path;
  // Directory order is unspecified, so sorting makes the choice repeatable; capitals sort before
  // small letters, so "SITE.05N" wins over "site.05n".
  std::sort(matches.begin(), matches.end());
  return folder + matches.front();
}

namespace {

// Absolute and lexically normal, resolving what exists of the path.
std::string Normalised(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(NativePath(path), ec), ec);
  if (ec) p = fs::absolute(NativePath(path)).lexically_normal();
  return p.string();
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  const std::string na = NativePath(a), nb = NativePath(b);
  if (fs::exists(na, ec) && fs::exists(nb, ec)) {
    // Two links to one file count as the same here, however different their names. If the
    // comparison itself fails, the text of the paths decides.
    bool same = fs::equivalent(na, nb, ec);
    if (!ec) return same;
  }
  return EqualsIgnoringCase(Normalised(a), Normalised(b));
}

namespace {

// A hidden name beside target, unique in this process and unlikely to be
// taken by another: ".<name>.<tag>-<clock>-<count>".
std::string SiblingName(const std::string& target, const char* tag) {
  // The counter alone separates names within this process, across threads too; the clock value
  // guards against other processes.
  static std::atomic<unsigned> counter{0};
  const size_t nameAt = FileNameOffset(target);
  auto stamp = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  // The folder part is kept because a rename cannot move a file from one file system to another.
  return target.substr(0, nameAt) + "." + target.substr(nameAt) + "." + tag + "-" +
         std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(counter++);
}

}  // namespace

StagedPath::StagedPath(const std::string& target) : m_target(target), m_temp(SiblingName(target, "part")) {}

StagedPath::~StagedPath() {
  if (!m_bCommitted) Discard();
}

bool StagedPath::Commit() {
  std::error_code ec;
  fs::rename(NativePath(m_temp), NativePath(m_target), ec);
  if (ec) {
    Discard();
    return false;
  }
  // From here on the destructor must not call Discard, as the temporary name no longer belongs to
  // this object.
  m_bCommitted = true;
  return true;
}

void StagedPath::Discard() {
  std::error_code ec;
  fs::remove(NativePath(m_temp), ec);
}

int CommitPair(StagedPath& first, StagedPath& second) {
  std::error_code ec;
  const std::string target = NativePath(first.Target());
  std::string kept;
  // Looks at the target name itself without following a link, so a dangling link is still seen as
  // something to keep.
  const fs::file_status status = fs::symlink_status(target, ec);
  if (!ec && (fs::is_regular_file(status) || fs::is_symlink(status))) {
    kept = NativePath(SiblingName(first.Target(), "keep"));
    // The old content gains a second name and the target stays where it is, so there is no moment
    // without a file before the first Commit replaces it.
    fs::create_hard_link(target, kept, ec);
    if (ec) kept.clear();
  }
  if (!first.Commit()) {
    if (!kept.empty()) fs::remove(kept, ec);
    return 1;
  }
  if (!second.Commit()) {
    // No data file without its companion: the first target goes back to
    // what it was.
    bool restored = false;
    if (!kept.empty()) {
      fs::rename(kept, target, ec);
      restored = !ec;
    }
    // Reached when nothing was kept or the way back failed: the new first file is removed rather
    // than left without its companion.
    if (!restored) fs::remove(target, ec);
    return 2;
  }
  if (!kept.empty()) fs::remove(kept, ec);
  return 0;
}
