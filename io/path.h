// Path helpers shared by the workers, the command line and the dialog.
//
// Paths may separate folders with "\" or "/"; a file name begins after the
// last of either. On a case-sensitive file system companion files (E-files,
// navigation files) are found whatever the letter case of their names.
#ifndef SPLICER_IO_PATH_H
#define SPLICER_IO_PATH_H

#include <string>
#include <unordered_set>
#include <vector>

// Offset of the first character of the file name in path (after the last "\"
// or "/", or 0).
size_t FileNameOffset(const std::string& path);
// The file name of path: what follows its last "\" or "/" (the path itself
// when it has none). Messages name files by it.
std::string FileNameOf(const std::string& path);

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

// What IsSameFile compares of a path, looked up once: for checking many
// paths against one another without asking the disk for each pair.
struct FileKey {
  std::string identity;  // FileIdentity: "" when no file is there
  std::string normal;    // absolute, normalised, what exists of it resolved
};
FileKey KeyOfFile(const std::string& path);
// KeyOfFile of each path, the folders they share resolved once.
std::vector<FileKey> KeysOfFiles(const std::vector<std::string>& paths);
bool IsSameFile(const FileKey& a, const FileKey& b);

// True when a and b are one path written two ways, decided from the text
// alone (nothing is read from the disk): "\" and "/" alike, "." and ".."
// resolved, relative paths taken from the current folder, ASCII letter case
// ignored. "a/b.05o", "a\b.05o" and "./A/x/../B.05O" are one path.
bool IsSamePath(const std::string& a, const std::string& b);

// True when a and b are the same input of a join: one path written two ways
// (IsSamePath), or one file as the system sees it where both exist (device
// and inode on POSIX, volume and file index on Windows): a symbolic link, a
// hard link, a bind mount of a listed file.
bool IsSameInput(const std::string& a, const std::string& b);

// The inputs of a join as they are added, each looked at once (its path
// written out and, where it exists, its identity on the disk): Add is false
// for a path that is the same input (IsSameInput) as one added before. For
// long lists, where comparing each pair would ask the system about every
// file once per other file.
class InputSet {
 public:
  bool Add(const std::string& path);

 private:
  std::unordered_set<std::string> paths_;
  std::unordered_set<std::string> identities_;
};

// What keeps path from being opened as a data file, for messages: "is a
// folder", or "is not a regular file" (a device, a FIFO, a socket: reading
// one may wait for ever, and replacing one would harm the system). "" for a
// regular file, a link to one, or a path where nothing exists.
std::string NotARegularFile(const std::string& path);

// ASCII case-insensitive equality.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

#endif  // SPLICER_IO_PATH_H
