// FolderState: every entry of one folder with its bytes, to show that a join
// left a folder exactly as it found it (no temporary file, no output, every
// existing file unchanged) or changed only what it should.
#ifndef SPLICER_TESTS_FAULTS_FOLDER_STATE_H
#define SPLICER_TESTS_FAULTS_FOLDER_STATE_H

#include <map>
#include <string>
#include <vector>

namespace faults {

class FolderState {
 public:
  // Reads folder's entries (not its subfolders' contents). A subfolder,
  // FIFO or other non-regular entry is recorded by its kind, not read.
  explicit FolderState(const std::string& folder);

  // What changed from before to this state, one line each: "added NAME",
  // "removed NAME", "changed NAME"; empty when nothing did.
  std::vector<std::string> ChangesSince(const FolderState& before) const;
  // The same as one text, for a failure message.
  std::string DescribeChangesSince(const FolderState& before) const;
  // Every entry: name -> bytes, or "<kind>" for what is not a regular file.
  const std::map<std::string, std::string>& Entries() const { return m_entries; }

 private:
  std::map<std::string, std::string> m_entries;  // name -> bytes or "<kind>"
};

}  // namespace faults

#endif  // SPLICER_TESTS_FAULTS_FOLDER_STATE_H
