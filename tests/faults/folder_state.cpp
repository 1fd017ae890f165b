/*
 * Takes a snapshot of a folder as a map from entry name to content, and compares two snapshots
 * name by name. Because whole contents are held in memory, a comparison needs no second look at
 * the disk and still works after files are gone.
 */
#include "faults/folder_state.h"

#include <filesystem>
#include <system_error>

#include "io/file_env.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace faults {

FolderState::FolderState(const std::string& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    // Does not follow links, so a link is recorded by its target and a FIFO is never opened, which
    // could block.
    const fs::file_status status = it->symlink_status(ec);
    if (fs::is_symlink(status)) {
      m_entries[name] = "<symlink to " + fs::read_symlink(it->path(), ec).string() + ">";
    } else if (fs::is_regular_file(status)) {
      m_entries[name] = testing_support::ReadFile(Utf8Path(it->path()));
    } else if (fs::is_directory(status)) {
      m_entries[name] = "<folder>";
    } else {
      m_entries[name] = "<special file>";
    }
  }
}

std::vector<std::string> FolderState::ChangesSince(const FolderState& before) const {
  std::vector<std::string> changes;
  for (const auto& [name, bytes] : before.m_entries) {
    auto now = m_entries.find(name);
    if (now == m_entries.end())
      changes.push_back("removed " + name);
    else if (now->second != bytes)
      changes.push_back("changed " + name);
  }
  // New names come after the removed and changed ones; each group is in the map's name order, so
  // callers can compare exact lists.
  for (const auto& entry : m_entries)
    if (before.m_entries.count(entry.first) == 0) changes.push_back("added " + entry.first);
  return changes;
}

std::string FolderState::DescribeChangesSince(const FolderState& before) const {
  std::string text;
  for (const std::string& change : ChangesSince(before)) text += (text.empty() ? "" : ", ") + change;
  return text.empty() ? "no change" : text;
}

}  // namespace faults
