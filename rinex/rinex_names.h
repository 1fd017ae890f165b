// RINEX file names: compression suffixes, the long names of RINEX 3/4, the
// short names of RINEX 2/3, the navigation files that go with an observation
// file, and the default name of a joined output. Only the text of paths is
// handled here; FolderListing and NavCompanionFinder alone look at folders.
//
// Names recognised (letter case free everywhere, folders "\" or "/"):
// - compression suffix: ".gz", ".Z", ".bz2" at the very end;
// - long name: SSSSMRCCC_S_YYYYDDDHHMM_PPP_FFF_TT.ext for observations
//   ("ACOR00ESP_R_20213550000_01D_30S_MO.rnx"), SSSSMRCCC_S_YYYYDDDHHMM_PPP_TT.ext
//   for navigation ("..._01D_MN.rnx"): PPP and FFF two digits and a unit
//   (M, H, D, Y; FFF also S, Z, C, U), TT a system letter (G R E C J I S M)
//   and a type letter, ext ".rnx" or ".crx";
// - short name: a name whose extension is two digits and a type letter
//   ("site0920.05o", "site092a15.05O", "VLNS0010.22D").
#ifndef SPLICER_RINEX_RINEX_NAMES_H
#define SPLICER_RINEX_RINEX_NAMES_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "io/codec/open_stream.h"

// The kinds of navigation file, one joined output each.
enum NavKind {
  NAV_GPS,
  NAV_GLONASS,
  NAV_GALILEO,
  NAV_BEIDOU,
  NAV_QZSS,
  NAV_IRNSS,
  NAV_SBAS,
  NAV_MIXED,
  NAV_KIND_COUNT
};

// "GPS", "GLONASS", ..., "mixed", for messages.
const char* NavKindName(NavKind kind);

// The compression suffix that ends path, as written (".gz", ".GZ", ".Z",
// ".bz2" ...), or "" when it has none. ".z" in lower case counts as ".Z".
std::string CompressionSuffix(const std::string& path);

// A long name taken apart. The text fields keep the letter case written.
struct RinexLongName {
  std::string station;  // SSSSMRCCC, 9 characters
  std::string source;   // S, 1 character
  int year = 0;
  int dayOfYear = 0;  // 1 to 366
  int hour = 0;
  int minute = 0;
  std::string period;       // PPP ("01H")
  std::string frequency;    // FFF ("30S"); "" in a navigation name
  std::string content;      // TT ("MO", "MN", "GN")
  std::string extension;    // ".rnx" or ".crx"
  std::string compression;  // CompressionSuffix, or ""
};

// Parses the file name of path (its folder ignored). False when it is not a
// long name; name is then unchanged.
bool ParseLongName(const std::string& path, RinexLongName& name);
// The file name (no folder) that name describes.
std::string FormatLongName(const RinexLongName& name);

// Minutes of a period field ("15M" 15, "01H" 60, "01D" 1440, "01Y" 525600);
// -1 when it is not a period (a unit other than M, H, D, Y, or no digits).
int PeriodMinutes(const std::string& period);
// The period field for a span of minutes (at least 1): the largest unit of
// D, H, M that the span fills exactly in at most 99 units ("01D", "01H",
// "90M"); a span no unit fills exactly within 99 gets the smallest unit that
// covers it in at most 99 ("03H" for 150 minutes, "01Y" past 99 days).
std::string PeriodField(long long minutes);

// True when the file name of path (compression suffix left aside) is a
// short name.
bool IsShortName(const std::string& path);

// Finds files whatever the letter case of their names, listing each folder
// once: the listing is not refreshed, so use one object per join.
class FolderListing {
 public:
  // path when that file exists, else the path of the entry of its folder
  // whose name equals path's file name ignoring letter case (the first in
  // name order when several do), else "". The folder part is kept as written.
  std::string Find(const std::string& path);

 private:
  struct Listing {
    bool listed = false;                          // false: the folder could not be listed
    std::set<std::string> names;                  // its entries' names
    std::map<std::string, std::string> byLower;  // lower case name -> the first such entry in name order
  };
  // Folder (as written) -> its listing.
  std::map<std::string, Listing> m_folders;
};

// The navigation file name of an observation file, a compression suffix of
// obsPath left aside: the path with another extension, the letter case of
// each replaced character kept.
// - ".obs" in any case: ".nav" ("site.obs" -> "site.nav", ".OBS" -> ".NAV").
// - Otherwise the extension's last character becomes "n" if it was a lower
//   case letter, else "N" ("site.05o" -> "site.05n", "x.NUO" -> "x.NUN",
//   "site.05o.Z" -> "site.05n").
// - No extension (or a lone "."): ".nav" is used ("joined" -> "joined.nav").
// - An extension that already ends in "n" or "N" would give the path itself;
//   ".nav" (".NAV" after an upper-case "N") is appended to the whole path
//   instead ("x.05n" -> "x.05n.nav").
// So the result never equals the path, whatever the letter case.
std::string NavFileName(const std::string& obsPath);

// One navigation file beside an observation file.
struct NavCompanion {
  NavKind kind;
  std::string path;
};

// The navigation file names an observation file may have, as derived from
// its name alone, one per kind that its naming scheme has, in kind order;
// compression suffixes are not added (NavCompanionFinder tries them).
// - long name (a compression suffix left aside): the same station, source,
//   start and period, no FFF, TT the kind's system and "N", extension
//   ".rnx": "X_R_20241270000_01H_30S_MO.crx.gz" -> "X_R_20241270000_01H_GN.rnx",
//   "..._RN.rnx", ... "..._MN.rnx";
// - short name: the type letter replaced by each kind's letter (N GPS,
//   G GLONASS, L Galileo, C and F BeiDou, Q QZSS, I IRNSS, H SBAS,
//   P mixed), in the letter case of the type letter;
// - any other name: the GPS kind only, named by NavFileName.
std::vector<NavCompanion> NavCompanionNames(const std::string& obsPath);

// The joined navigation file of kind beside the joined observation file
// obsOutput, by the rules of NavCompanionNames (a long name gets the kind's
// "_TN.rnx" name, a short name the kind's letter, C for BeiDou); any other
// name: NavFileName for GPS, and for the other kinds NavFileName's rule
// with the kind's letter in place of "N" (".NUO" -> ".NUG", ".obs" ->
// ".gnav", no extension -> ".gnav"). The result never equals obsOutput, and
// no two kinds share a name. A compression suffix of obsOutput is kept.
std::string NavOutputName(const std::string& obsOutput, NavKind kind);

// Finds the navigation files of observation files on disk: for each name of
// NavCompanionNames, the file of that name, or else of that name with a
// compression suffix added, each matched ignoring letter case (an exact
// match first, then the first folder entry in name order). Each folder is
// listed once per finder; use one finder per join.
class NavCompanionFinder {
 public:
  // The companions that exist, in kind order, at most one per kind (for
  // BeiDou the first of C and F found).
  std::vector<NavCompanion> Find(const std::string& obsPath);
  // The existing file for name (a derived name), or "" when none.
  std::string FindOne(const std::string& name);

 private:
  FolderListing m_listing;
};

// The form a joined observation file takes from its name: compressed by a
// ".gz", ".Z" or ".bz2" suffix (any letter case; ".z" counts as ".Z");
// compact RINEX when the name before that suffix ends in ".crx" or is a
// short name whose type letter is "d" or "D" ("site0920.05d").
codec::StreamForm OutputFormFromName(const std::string& path);

// The default output of a join of inputs (in the order listed; none gives
// ".NUO" or ".NEW").
// RINEX: when every input has a long name, the name of the one starting
// earliest with its period set to the span from that start to the latest
// end (a name's start plus its period), its extension and compression
// suffix kept; otherwise the first input, its compression suffix left
// aside, cut before its last "." ("" when it has none), then ".NUO" and the
// compression suffix again ("site0920.05d.Z" -> "site0920.NUO.Z").
// B-files: the first input cut before its last "." then ".NEW".
std::string DefaultOutputName(const std::vector<std::string>& inputs, bool rinex);

#endif  // SPLICER_RINEX_RINEX_NAMES_H
