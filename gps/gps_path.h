// Path helpers shared by the workers, the command line and the dialog.
//
// Paths may separate folders with "\" or "/"; a file name begins after the
// last of either. On a case-sensitive file system companion files (E-files,
// navigation files) are found whatever the letter case of their names.
#ifndef SPLICER_GPS_GPS_PATH_H
#define SPLICER_GPS_GPS_PATH_H

#include <string>

// Offset of the first character of the file name in path (after the last "\"
// or "/", or 0).
size_t FileNameOffset(const std::string& path);

// path with every "\" turned into the platform's separator ("/" outside
// Windows), so that it can be opened.
std::string NativePath(const std::string& path);

// The existing file that path names, matching the file name's letter case
// loosely when no file has exactly that name: path itself when it exists,
// else the single folder entry whose name equals it ignoring case (the first
// in name order when several do), else path unchanged. The folder part is
// taken as written.
std::string FindFileIgnoringCase(const std::string& path);

// True when a and b name the same file: the same file on disk when both
// exist, else the same absolute, normalised path ignoring letter case.
bool IsSameFile(const std::string& a, const std::string& b);

// True when a and b are one path written two ways, decided from the text
// alone (nothing is read from the disk): "\" and "/" alike, "." and ".."
// resolved, relative paths taken from the current folder, ASCII letter case
// ignored. "a/b.05o", "a\b.05o" and "./A/x/../B.05O" are one path.
bool IsSamePath(const std::string& a, const std::string& b);

// What keeps path from being opened as a data file, for messages: "is a
// folder", or "is not a regular file" (a device, a FIFO, a socket: reading
// one may wait for ever, and replacing one would harm the system). "" for a
// regular file, a link to one, or a path where nothing exists.
std::string NotARegularFile(const std::string& path);

// ASCII case-insensitive equality.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

// An output written under a temporary name in the target's folder and renamed
// onto the target only by Commit, so that a failed or refused join leaves no
// partial file and leaves an existing target as it was.
class StagedPath {
 public:
  explicit StagedPath(const std::string& target);
  // Removes the temporary file unless Commit succeeded.
  ~StagedPath();
  StagedPath(const StagedPath&) = delete;
  StagedPath& operator=(const StagedPath&) = delete;

  const std::string& Target() const { return m_target; }
  // Where to write; it does not exist before the caller creates it.
  const std::string& TempPath() const { return m_temp; }
  // Renames the temporary file onto the target, replacing it (a read-only
  // target as well). False (the temporary file removed, the system's reason
  // in *reason when reason is not null) when the rename fails.
  bool Commit(std::string* reason = nullptr);
  // Removes the temporary file now.
  void Discard();

 private:
  std::string m_target;
  std::string m_temp;
  bool m_bCommitted = false;
};

// Puts a pair of staged outputs (a data file and its companion) in place
// together. Before the first rename an existing first target is kept under a
// second name (KeepAside: a hard link on POSIX, nothing copied; on Windows
// the old file renamed away), so that when the second target cannot be put
// in place the first is brought back exactly as it was; where no file was
// there before, the new one is removed. Returns 0 when both are in place, 1
// or 2 for the one that could not be put in place, with the system's reason
// in *problem (nothing changed then, unless the old first target could not
// be kept and is lost with the new first file removed). A target held open
// by another program that may not be replaced, or a read-only one, is either
// replaced or stays as it was. When both are in place but the kept copy
// cannot be removed, 0 is returned and *problem names that copy, for a
// notice. problem may be null.
int CommitPair(StagedPath& first, StagedPath& second, std::string* problem = nullptr);

#endif  // SPLICER_GPS_GPS_PATH_H
