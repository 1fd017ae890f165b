// Navigation files: their names, derived from observation file names, and
// the join of the inputs' navigation files beside the joined observations.
#ifndef SPLICER_RINEX_NAV_FILE_H
#define SPLICER_RINEX_NAV_FILE_H

#include <map>
#include <string>
#include <vector>

class JoinProgress;
class TextReader;
class TextWriter;

// The navigation file name of an observation file: the path with another
// extension, the letter case of each replaced character kept.
// - ".obs" in any case: ".nav" ("site.obs" -> "site.nav", ".OBS" -> ".NAV").
// - Otherwise the extension's last character becomes "n" if it was a lower
//   case letter, else "N" ("site.05o" -> "site.05n", "x.NUO" -> "x.NUN").
// - No extension (or a lone "."): ".nav" is used ("joined" -> "joined.nav").
// - An extension that already ends in "n" or "N" would give the path itself;
//   ".nav" (".NAV" after an upper-case "N") is appended to the whole path
//   instead ("x.05n" -> "x.05n.nav").
// So the result never equals the path, whatever the letter case.
std::string NavFileName(const std::string& obsPath);

// Finds the navigation files that belong to observation files on disk:
// NavFileName(obsPath) when that file exists, else the entry of its folder
// whose name equals it ignoring letter case (the first in name order when
// several do), else the derived name itself. Each folder is listed once, so
// looking up many files of one folder stays fast; the listing is not
// refreshed, so use one finder per join.
class NavFileFinder {
 public:
  std::string Find(const std::string& obsPath);

 private:
  // Folder (as written) -> its entry names, sorted.
  std::map<std::string, std::vector<std::string>> m_folders;
};

// One input of the navigation join.
struct NavSource {
  std::string m_strObsPath;  // the observation file, for notices
  std::string m_strNavPath;  // its navigation file (NavFileFinder::Find)
};

// Copies the navigation files of sources (the joined inputs, earliest first)
// to out, which is open. The first navigation file that can be opened is
// copied whole, header included; every later one from the line after its
// first "END OF HEADER" line. Line ends become CR LF. Progress goes on from
// the observation phase. A later navigation file that lacks "END OF HEADER"
// adds a line to notices, and so do navigation files that are missing,
// cannot be opened or are not regular files (one line each for up to five,
// one line naming the first five and the count for more, one line only when
// none was found at all: out then stays empty); the join goes on. Returns
// false on a read error of a navigation file, a failed write to out or a
// cancelled join, with error saying which; out is then incomplete.
// reader: a closed reader to use; it is closed again on return.
bool JoinNavFiles(const std::vector<NavSource>& sources, TextWriter& out, TextReader& reader,
                  JoinProgress& progress, std::vector<std::string>& notices, std::string& error);

#endif  // SPLICER_RINEX_NAV_FILE_H
