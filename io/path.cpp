/*
 * Locates names within paths and decides whether two paths lead to the same file. Comparison rests
 * on two things: a text key, made absolute and normal, and the identity the system reports for a
 * file that can be looked at. The single and batch key builders pair that identity with a path
 * resolved on disk, so later comparisons need no disk access. The input checks use the purely
 * textual key instead, and accept a match of either kind.
 */
#include "io/path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "io/file_env.h"

namespace fs = std::filesystem;

// Both separators count on every system: "a/b\c.txt" gives 4. A path ending in a separator gives
// its own length, so the name after it is empty.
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
  const fs::file_status status = fs::status(FsPath(path), ec);
  // "" also covers a path that is missing or cannot be examined, so it does not promise that a
  // file is there.
  if (ec || !fs::exists(status) || fs::is_regular_file(status)) return "";
  return fs::is_directory(status) ? "is a folder" : "is not a regular file";
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values, which bytes of UTF-8 text
    // above 0x7F can be where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string FindFileIgnoringCase(const std::string& path) {
  std::error_code ec;
  if (fs::exists(FsPath(path), ec)) return path;
  const size_t nameAt = FileNameOffset(path);
  const std::string name = path.substr(nameAt);
  if (name.empty()) return path;
  const std::string folder = path.substr(0, nameAt);
  const fs::path dir = folder.empty() ? fs::path(".") : FsPath(folder);
  std::vector<std::string> matches;
  // An error ends the scan instead of throwing; names matched before it still count.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = Utf8Path(it->path().filename());
    if (EqualsIgnoringCase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return path;
  // Directory order is unspecified; sorting makes the choice repeatable. With "Data.txt" and
  // "DATA.txt" present, "DATA.txt" wins, as capitals sort first.
  std::sort(matches.begin(), matches.end());
  return folder + matches.front();
}

namespace {

// Absolute (against the current folder), lexically normal and "/"-separated,
// without touching the disk: the form in which two spellings of one path
// become the same text.
std::string PathKey(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::error_code ec;
  fs::path p = FsPath(slashed);
  fs::path absolute = fs::absolute(p, ec);
  if (!ec) p = absolute;
  std::string key = Utf8Path(p.lexically_normal());
  // Needed again because lexically_normal turns separators into the system's preferred one, "\" on
  // Windows.
  std::replace(key.begin(), key.end(), '\\', '/');
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// Absolute and lexically normal, resolving what exists of the path.
std::string Normalised(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(FsPath(path), ec), ec);
  if (ec) return PathKey(path);
  return Utf8Path(p.lexically_normal());
}

}  // namespace

bool IsSamePath(const std::string& a, const std::string& b) { return EqualsIgnoringCase(PathKey(a), PathKey(b)); }

bool IsSameFile(const std::string& a, const std::string& b) { return IsSameFile(KeyOfFile(a), KeyOfFile(b)); }

FileKey KeyOfFile(const std::string& path) { return FileKey{FileIdentity(path), Normalised(path)}; }

std::vector<FileKey> KeysOfFiles(const std::vector<std::string>& paths) {
  // A file's normal path is its folder's and its name, unless the name is
  // a link (resolved with the rest) or a "." or "..": resolving a path asks
  // the disk about every folder on the way, so each folder is resolved once.
  std::map<std::string, std::string> folders;
  std::vector<FileKey> keys;
  keys.reserve(paths.size());
  for (const std::string& path : paths) {
    FileKey key{FileIdentity(path), std::string()};
    const size_t nameAt = FileNameOffset(path);
    const std::string name = path.substr(nameAt);
    std::error_code ec;
    // A link's target may lie in another folder, so joining its name to the resolved folder would
    // give the wrong path.
    if (name.empty() || name == "." || name == ".." || fs::is_symlink(FsPath(path), ec)) {
      key.normal = Normalised(path);
    } else {
      const std::string folder = path.substr(0, nameAt);
      auto known = folders.find(folder);
      if (known == folders.end()) known = folders.emplace(folder, Normalised(folder.empty() ? "." : folder)).first;
      key.normal = Utf8Path((FsPath(known->second) / FsPath(name)).lexically_normal());
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

bool IsSameFile(const FileKey& a, const FileKey& b) {
  // Identities decide alone when both are known, so hard links to one file match under different
  // names. Otherwise, as for an output not yet created, the resolved paths are compared.
  if (!a.identity.empty() && !b.identity.empty()) return a.identity == b.identity;
  return EqualsIgnoringCase(a.normal, b.normal);
}

bool IsSameInput(const std::string& a, const std::string& b) {
  if (IsSamePath(a, b)) return true;
  const std::string identity = FileIdentity(a);
  return !identity.empty() && identity == FileIdentity(b);
}

bool InputSet::Add(const std::string& path) {
  // The path written out with ASCII letters in lower case, as IsSamePath
  // compares them.
  std::string key = PathKey(path);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string identity = FileIdentity(path);
  // Both checks come before either insert, so a refused path leaves the set unchanged. An empty
  // identity is never stored or looked up; otherwise a second missing file would pass for a
  // duplicate of the first.
  if (paths_.count(key) > 0 || (!identity.empty() && identities_.count(identity) > 0)) return false;
  paths_.insert(key);
  if (!identity.empty()) identities_.insert(identity);
  return true;
}

std::string FileNameOf(const std::string& path) { return path.substr(FileNameOffset(path)); }
