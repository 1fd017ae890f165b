#include "rinex/nav_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "gps/gps_env.h"
#include "gps/gps_path.h"
#include "rinex/file_name.h"
#include "rinex/join_progress.h"
#include "rinex/text_copy.h"
#include "rinex/text_reader.h"
#include "rinex/text_writer.h"

namespace {

bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }

std::string FileNameOf(const std::string& path) { return path.substr(FileNameOffset(path)); }

}  // namespace

std::string NavFileName(const std::string& obsPath) {
  CFileName name(obsPath);
  const std::string extension = name.GetExtension();
  std::string navExtension;
  if (extension.size() <= 1) {
    navExtension = ".nav";
  } else if (EqualsIgnoringCase(extension, ".obs")) {
    navExtension = ".";
    navExtension += IsLower(extension[1]) ? 'n' : 'N';
    navExtension += IsLower(extension[2]) ? 'a' : 'A';
    navExtension += IsLower(extension[3]) ? 'v' : 'V';
  } else {
    navExtension = extension;
    char& last = navExtension.back();
    last = IsLower(last) ? 'n' : 'N';
  }
  std::string navPath = name.SetExtension(navExtension);
  if (EqualsIgnoringCase(navPath, obsPath)) navPath = obsPath + (IsLower(obsPath.back()) ? ".nav" : ".NAV");
  return navPath;
}

std::string NavFileFinder::Find(const std::string& obsPath) {
  const std::string navPath = NavFileName(obsPath);
  std::error_code ec;
  if (std::filesystem::exists(FsPath(navPath), ec)) return navPath;
  const size_t nameAt = FileNameOffset(navPath);
  const std::string folder = navPath.substr(0, nameAt);
  const std::string name = navPath.substr(nameAt);
  auto listed = m_folders.find(folder);
  if (listed == m_folders.end()) {
    std::vector<std::string> entries;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : FsPath(folder);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(Utf8Path(it->path().filename()));
    std::sort(entries.begin(), entries.end());
    listed = m_folders.emplace(folder, std::move(entries)).first;
  }
  for (const std::string& entry : listed->second) {
    if (EqualsIgnoringCase(entry, name)) return folder + entry;
  }
  return navPath;
}

// Up to this many missing navigation files get a notice each; more share one.
constexpr size_t kMissingListedOneByOne = 5;

bool JoinNavFiles(const std::vector<NavSource>& sources, TextWriter& out, TextReader& reader,
                  JoinProgress& progress, std::vector<std::string>& notices, std::string& error) {
  bool haveHeader = false;
  std::vector<std::string> missing;  // one notice each, or one for them all
  std::vector<std::string> missingNames;
  for (const NavSource& source : sources) {
    const std::string& navPath = source.m_strNavPath;
    if (!reader.Open(navPath)) {
      const std::string kind = NotARegularFile(navPath);
      missing.push_back(FileNameOf(navPath) + " " + (kind.empty() ? "not found" : kind) +
                        ": the navigation records of " + FileNameOf(source.m_strObsPath) +
                        " are missing from the joined navigation file");
      missingNames.push_back(FileNameOf(navPath));
      continue;
    }
    const CopyResult result = CopyTextFile(reader, out, haveHeader, progress);
    const uint64_t consumed = reader.Consumed();
    progress.FinishFile(consumed);
    reader.Close();
    switch (result) {
      case COPY_DONE:
        // An empty file supplies no header: the next one with content does.
        haveHeader = haveHeader || consumed > 0;
        break;
      case COPY_NO_HEADER_END:
        notices.push_back(FileNameOf(navPath) + " has no END OF HEADER line: none of its records were copied");
        break;
      case COPY_READ_ERROR:
        error = FileNameOf(navPath) + " cannot be read";
        return false;
      case COPY_WRITE_ERROR:
        error = "the joined navigation file cannot be written";
        return false;
    }
  }
  if (!sources.empty() && missing.size() == sources.size()) {
    notices.push_back("No navigation file was found: the joined navigation file is empty");
  } else if (missing.size() <= kMissingListedOneByOne) {
    notices.insert(notices.end(), missing.begin(), missing.end());
  } else {
    std::string names;
    for (size_t i = 0; i < kMissingListedOneByOne; ++i) names += (i ? ", " : "") + missingNames[i];
    notices.push_back(std::to_string(missing.size()) + " navigation files were not found (" + names + " and " +
                      std::to_string(missing.size() - kMissingListedOneByOne) +
                      " more): their inputs' navigation records are missing from the joined navigation file");
  }
  return true;
}
