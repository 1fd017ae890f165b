/*
 * Derives names from names: which navigation files may lie beside an observation file, what a
 * join's outputs are called, and which compression and form an output name asks for. Long RINEX
 * names are parsed into a RinexLongName and formatted again, short ones have their type letter
 * exchanged, and other paths get a changed extension. A RINEX name is worked on without its
 * compression suffix, which output names get back. The folders are looked at through
 * FolderListing, with which NavCompanionFinder tests the candidate names.
 */
#include "rinex/rinex_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/file_env.h"
#include "io/path.h"
#include "rinex/file_name.h"

namespace {

struct KindNames {
  const char* name;
  char system;          // the system letter of long names
  const char* letters;  // the type letters of short names, the output's first
};

// Indexed by NavKind, so the rows must stay in the order of that enum. BeiDou has two short-name
// letters: both are looked for beside an input, C first, and outputs use C.
constexpr KindNames kKinds[NAV_KIND_COUNT] = {
    {"GPS", 'G', "N"},  {"GLONASS", 'R', "G"}, {"Galileo", 'E', "L"}, {"BeiDou", 'C', "CF"},
    {"QZSS", 'J', "Q"}, {"IRNSS", 'I', "I"},   {"SBAS", 'S', "H"},    {"mixed", 'M', "P"},
};

constexpr const char* kCompressionSuffixes[] = {".gz", ".z", ".bz2"};

// The casts here and below are needed because the cctype functions are undefined for negative
// values, which a signed char takes on in non-ASCII names.
bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// c in the letter case of model.
std::string Lower(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

// A model that is not a lower-case letter, a digit for instance, gives upper case.
char CaseOf(char model, char c) { return IsLower(model) ? Lower(c) : Upper(c); }

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// A range that runs past the end is refused, so true means that count digits are there for Number
// to read.
bool AllDigits(const std::string& text, size_t at, size_t count) {
  if (at + count > text.size()) return false;
  for (size_t i = at; i < at + count; ++i)
    if (!IsDigit(text[i])) return false;
  return true;
}

// std::stoi throws when it finds no digits, so callers first test the field with AllDigits or
// IsUnitField.
int Number(const std::string& text, size_t at, size_t count) { return std::stoi(text.substr(at, count)); }

// A field of two digits and one of units (upper case in any letter case).
bool IsUnitField(const std::string& field, const char* units) {
  return field.size() == 3 && AllDigits(field, 0, 2) && std::strchr(units, Upper(field[2])) != nullptr;
}

std::string WithoutCompression(const std::string& path) {
  return path.substr(0, path.size() - CompressionSuffix(path).size());
}

// Splits text at '_'.
std::vector<std::string> Fields(const std::string& text) {
  // Neighbouring underscores give an empty field, "a__b" three fields in all; the length checks in
  // ParseLongName turn such names away.
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('_', at);
    fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return fields;
    at = end + 1;
  }
}

// Days from 1970-01-01 to 1 January of year (proleptic Gregorian).
long long DaysToNewYear(int year) {
  // y is the last full year before the date, so its leap days are the ones to count. For 2024: 365
  // * 54 = 19710, plus 490 - 477 = 13 leap days, gives 19723.
  const long long y = year - 1;
  return 365LL * (year - 1970) + (y / 4 - y / 100 + y / 400) - (1969 / 4 - 1969 / 100 + 1969 / 400);
}

// Days of the year count from 1, hence the - 1: day 2 of 1970 at 01:30 gives (1 * 24 + 1) * 60 +
// 30 = 1530.
long long StartMinutes(const RinexLongName& name) {
  return ((DaysToNewYear(name.year) + name.dayOfYear - 1) * 24 + name.hour) * 60 + name.minute;
}

// The name's extension in the letter case of model's last letter.
std::string InCaseOf(const std::string& model, const char* text) {
  std::string out = text;
  const bool lower = model.empty() || IsLower(model.back());
  for (char& c : out) c = lower ? Lower(c) : Upper(c);
  return out;
}

// NavFileName's rule for the kind whose letter is letter, on a path without
// compression suffix: ".obs" -> ".<letter>nav", otherwise the extension's
// last character -> letter; a result that would be the path itself, or a
// path without extension, gets ".<letter>nav" appended. For 'N' ".nav" is
// written without the letter.
std::string LegacyNavName(const std::string& path, char letter) {
  // "x.NUO" becomes "x.NUN" for 'N' and "x.NUG" for 'G'; "x.OBS" becomes "x.NAV" and "x.GNAV".
  const std::string navWord = letter == 'N' ? "nav" : std::string(1, Lower(letter)) + "nav";
  CFileName name(path);
  const std::string extension = name.GetExtension();
  std::string navExtension;
  if (extension.size() <= 1) {
    navExtension = "." + navWord;
  } else if (EqualsIgnoringCase(extension, ".obs")) {
    // "nav" takes the case of "obs" letter by letter; a kind letter the case
    // of the "o".
    navExtension = ".";
    if (letter != 'N') navExtension += CaseOf(extension[1], letter);
    navExtension += CaseOf(extension[1], 'n');
    navExtension += CaseOf(extension[2], 'a');
    navExtension += CaseOf(extension[3], 'v');
  } else {
    navExtension = extension;
    navExtension.back() = CaseOf(navExtension.back(), letter);
  }
  std::string navPath = name.SetExtension(navExtension);
  // "x.24n" asked for 'N' comes back unchanged and so becomes "x.24n.nav". Without this step the
  // navigation file would have the name of the observation file itself.
  if (EqualsIgnoringCase(navPath, path)) {
    const bool lower = IsLower(path.back());
    navPath = path + "." + (lower ? navWord : InCaseOf("X", navWord.c_str()));
  }
  return navPath;
}

// Index of the type letter of a short name (path without compression
// suffix), or npos.
size_t ShortTypeAt(const std::string& path) {
  const size_t nameAt = FileNameOffset(path);
  const size_t dot = path.rfind('.');
  // The dot must lie in the file name, not at its start, with three characters after it. In
  // "abcd0010.24o" it is at 8 and the type letter at 11; the length of the stem is not tested.
  if (dot == std::string::npos || dot < nameAt || dot == nameAt || path.size() - dot != 4) return std::string::npos;
  if (!AllDigits(path, dot + 1, 2) || !std::isalpha(static_cast<unsigned char>(path[dot + 3])))
    return std::string::npos;
  return dot + 3;
}

// The navigation long name of kind for a long observation name.
std::string LongNavName(const std::string& folder, RinexLongName name, NavKind kind) {
  // For GPS, "ABCD00XXX_R_20240010000_01D_30S_MO.crx" becomes
  // "ABCD00XXX_R_20240010000_01D_GN.rnx": navigation names carry no data frequency and are never
  // compact. Both content letters follow the case of the first one given.
  const char model = name.content.empty() ? 'M' : name.content[0];
  name.frequency.clear();
  name.compression.clear();
  name.content = std::string(1, CaseOf(model, kKinds[kind].system)) + CaseOf(model, 'N');
  name.extension = InCaseOf(name.extension, ".rnx");
  return folder + FormatLongName(name);
}

}  // namespace

const char* NavKindName(NavKind kind) { return kind < NAV_KIND_COUNT ? kKinds[kind].name : "unknown"; }

std::string CompressionSuffix(const std::string& path) {
  for (const char* suffix : kCompressionSuffixes) {
    const std::string end = suffix;
    // A file called just ".gz" has no suffix, as nothing would be left of its name. The suffix is
    // returned as the path writes it, so names built with it keep its letter case.
    if (EndsWithIgnoringCase(path, end) && path.size() > end.size() + FileNameOffset(path))
      return path.substr(path.size() - end.size());
  }
  return "";
}

bool ParseLongName(const std::string& path, RinexLongName& name) {
  const std::string compression = CompressionSuffix(path);
  const std::string file = path.substr(FileNameOffset(path), path.size() - FileNameOffset(path) - compression.size());
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = file.substr(dot);
  if (!EqualsIgnoringCase(extension, ".rnx") && !EqualsIgnoringCase(extension, ".crx")) return false;
  const std::vector<std::string> f = Fields(file.substr(0, dot));
  // Six fields when a data frequency is stated, five when it is left out; the content is the last
  // field either way.
  if (f.size() != 5 && f.size() != 6) return false;
  const std::string& start = f[2];
  const std::string& content = f.back();
  if (f[0].size() != 9 || f[1].size() != 1 || start.size() != 11 || !AllDigits(start, 0, 11)) return false;
  if (!IsUnitField(f[3], "MHDYU")) return false;
  if (f.size() == 6 && !IsUnitField(f[4], "SMHDZCU")) return false;
  if (content.size() != 2 || !std::isalpha(static_cast<unsigned char>(content[0])) ||
      !std::isalpha(static_cast<unsigned char>(content[1])))
    return false;
  const int dayOfYear = Number(start, 4, 3), hour = Number(start, 7, 2), minute = Number(start, 9, 2);
  // Day 366 is accepted whatever the year. This is the last test, and name is written only after
  // it, so a false return leaves name as it was.
  if (dayOfYear < 1 || dayOfYear > 366 || hour > 23 || minute > 59) return false;
  name.station = f[0];
  name.source = f[1];
  name.year = Number(start, 0, 4);
  name.dayOfYear = dayOfYear;
  name.hour = hour;
  name.minute = minute;
  name.period = f[3];
  name.frequency = f.size() == 6 ? f[4] : std::string();
  name.content = content;
  name.extension = extension;
  name.compression = compression;
  return true;
}

std::string FormatLongName(const RinexLongName& name) {
  char start[16];
  // The remainders hold the numbers to their field widths, 11 digits in all for values that are
  // not negative.
  std::snprintf(start, sizeof start, "%04d%03d%02d%02d", name.year % 10000, name.dayOfYear % 1000, name.hour % 100,
                name.minute % 100);
  std::string text = name.station + "_" + name.source + "_" + start + "_" + name.period + "_";
  if (!name.frequency.empty()) text += name.frequency + "_";
  return text + name.content + name.extension + name.compression;
}

int PeriodMinutes(const std::string& period) {
  // The unit U, which ParseLongName accepts, gives -1 here because it states no length;
  // DefaultOutputName then builds no long name. A year counts as 365 days.
  if (!IsUnitField(period, "MHDY")) return -1;
  const int value = Number(period, 0, 2);
  switch (Upper(period[2])) {
    case 'M':
      return value;
    case 'H':
      return value * 60;
    case 'D':
      return value * 1440;
    default:
      return value * 525600;
  }
}

std::string PeriodField(long long minutes) {
  struct Unit {
    long long minutes;
    char letter;
  };
  constexpr Unit kUnits[] = {{1440, 'D'}, {60, 'H'}, {1, 'M'}};
  char text[24];  // room for any count, though counts stay below 100
  // A span of zero or less is written as "01M".
  minutes = std::max(minutes, 1LL);
  // The largest unit that divides the span exactly wins, if its count fits two digits: 1440 gives
  // "01D", 120 gives "02H" and 90 gives "90M".
  for (const Unit& u : kUnits) {
    if (minutes % u.minutes == 0 && minutes / u.minutes <= 99) {
      std::snprintf(text, sizeof text, "%02lld%c", minutes / u.minutes, u.letter);
      return text;
    }
  }
  // No exact unit fits, so the smallest one whose rounded-up count fits is used: 150 minutes are
  // too many for M and give "03H".
  for (auto u = std::rbegin(kUnits); u != std::rend(kUnits); ++u) {
    const long long count = (minutes + u->minutes - 1) / u->minutes;
    if (count <= 99) {
      std::snprintf(text, sizeof text, "%02lld%c", count, u->letter);
      return text;
    }
  }
  // Reached beyond 99 days: 100 days, 144000 minutes, round up to "01Y".
  std::snprintf(text, sizeof text, "%02lldY", std::min(99LL, (minutes + 525599) / 525600));
  return text;
}

bool IsShortName(const std::string& path) { return ShortTypeAt(WithoutCompression(path)) != std::string::npos; }

std::string NavFileName(const std::string& obsPath) { return LegacyNavName(WithoutCompression(obsPath), 'N'); }

std::vector<NavCompanion> NavCompanionNames(const std::string& obsPath) {
  std::vector<NavCompanion> names;
  const std::string path = WithoutCompression(obsPath);
  RinexLongName longName;
  // A long name gives one candidate for each kind. The candidates carry no compression suffix;
  // FindOne tries those.
  if (ParseLongName(obsPath, longName)) {
    const std::string folder = path.substr(0, FileNameOffset(path));
    for (int k = 0; k < NAV_KIND_COUNT; ++k)
      names.push_back({static_cast<NavKind>(k), LongNavName(folder, longName, static_cast<NavKind>(k))});
    return names;
  }
  const size_t typeAt = ShortTypeAt(path);
  if (typeAt != std::string::npos) {
    for (int k = 0; k < NAV_KIND_COUNT; ++k) {
      // A kind with two letters gives two candidates next to each other, which
      // NavCompanionFinder::Find relies on.
      for (const char* letter = kKinds[k].letters; *letter != '\0'; ++letter) {
        std::string name = path;
        name[typeAt] = CaseOf(path[typeAt], *letter);
        if (!EqualsIgnoringCase(name, path)) names.push_back({static_cast<NavKind>(k), name});
      }
    }
    return names;
  }
  names.push_back({NAV_GPS, NavFileName(obsPath)});
  return names;
}

std::string NavOutputName(const std::string& obsOutput, NavKind kind) {
  const std::string compression = CompressionSuffix(obsOutput);
  const std::string path = WithoutCompression(obsOutput);
  const char letter = kKinds[kind].letters[0];
  RinexLongName longName;
  if (ParseLongName(obsOutput, longName)) {
    const std::string name = LongNavName(path.substr(0, FileNameOffset(path)), longName, kind);
    // The input may already be named as the navigation file of this kind; it then falls through to
    // LegacyNavName, which gives a different name.
    if (!EqualsIgnoringCase(name, path)) return name + compression;
  }
  const size_t typeAt = ShortTypeAt(path);
  // When the type letter is already this kind's, exchanging it would give the observation output's
  // own name, so LegacyNavName appends an extension instead.
  if (typeAt != std::string::npos && Upper(path[typeAt]) != letter) {
    std::string name = path;
    name[typeAt] = CaseOf(path[typeAt], letter);
    return name + compression;
  }
  return LegacyNavName(path, letter) + compression;
}

std::string FolderListing::Find(const std::string& path) {
  const size_t nameAt = FileNameOffset(path);
  const std::string folder = path.substr(0, nameAt);
  const std::string name = path.substr(nameAt);
  // A folder is read at its first lookup and answered from m_folders afterwards, so files that
  // appear in it later are not noticed by this object.
  auto listed = m_folders.find(folder);
  if (listed == m_folders.end()) {
    Listing listing;
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : FsPath(folder);
    std::filesystem::directory_iterator it(dir, ec);
    listing.listed = !ec;
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec))
      listing.names.insert(Utf8Path(it->path().filename()));
    // The reset also clears listed, so lookups in this folder test the path itself below instead
    // of trusting half a list.
    if (ec) listing = Listing();  // a listing cut short tells nothing
    // In name order: the first of names that differ only in letter case wins.
    for (const std::string& entry : listing.names) listing.byLower.emplace(Lower(entry), entry);
    listed = m_folders.emplace(folder, std::move(listing)).first;
  }
  const Listing& listing = listed->second;
  std::error_code ec;
  // A folder that cannot be listed may still let its files be reached.
  if (!listing.listed) return std::filesystem::exists(FsPath(path), ec) ? path : std::string();
  if (listing.names.count(name) != 0) return path;
  const auto match = listing.byLower.find(Lower(name));
  if (match == listing.byLower.end()) return "";
  // On a file system that ignores letter case the name as written reaches
  // the file too, and is kept.
  return std::filesystem::exists(FsPath(path), ec) ? path : folder + match->second;
}

std::string NavCompanionFinder::FindOne(const std::string& name) {
  std::string found = m_listing.Find(name);
  // The plain file wins over a compressed one, and the first suffix found ends the search.
  for (const char* suffix : kCompressionSuffixes) {
    if (!found.empty()) break;
    // ".Z" is the usual spelling for compress. It matters where the folder cannot be listed, since
    // the path is then tried exactly as written.
    found = m_listing.Find(name + (std::string(suffix) == ".z" ? ".Z" : suffix));
  }
  return found;
}

std::vector<NavCompanion> NavCompanionFinder::Find(const std::string& obsPath) {
  std::vector<NavCompanion> found;
  for (const NavCompanion& name : NavCompanionNames(obsPath)) {
    if (!found.empty() && found.back().kind == name.kind) continue;  // BeiDou's second letter
    const std::string path = FindOne(name.path);
    if (!path.empty()) found.push_back({name.kind, path});
  }
  return found;
}

std::string DefaultOutputName(const std::vector<std::string>& inputs, bool rinex) {
  if (inputs.empty()) return rinex ? ".NUO" : ".NEW";
  if (rinex) {
    // All long names: the earliest start, and the latest end.
    std::vector<RinexLongName> names(inputs.size());
    size_t earliest = 0;
    long long end = 0;
    bool allLong = true;
    for (size_t i = 0; i < inputs.size() && allLong; ++i) {
      // One input that is not a long name, or whose period has no length, sends the whole list to
      // the rule for other names below.
      allLong = ParseLongName(inputs[i], names[i]) && PeriodMinutes(names[i].period) >= 0;
      if (!allLong) break;
      // Among equal starts the first in the list stays. names[0] is already parsed when it is
      // compared, as the loop begins with it.
      if (StartMinutes(names[i]) < StartMinutes(names[earliest])) earliest = i;
      end = std::max(end, StartMinutes(names[i]) + PeriodMinutes(names[i].period));
    }
    if (allLong) {
      RinexLongName name = names[earliest];
      // Files of "01H" starting at 00:00 and 02:00 end at 03:00, so the output says "03H", the
      // hour between them included.
      name.period = PeriodField(end - StartMinutes(name));  // form (extension, compression) kept
      const std::string& path = inputs[earliest];
      return path.substr(0, FileNameOffset(path)) + FormatLongName(name);
    }
  }
  // Here the first input in the list gives the name, not the earliest. "abcd0010.24o.gz" becomes
  // "abcd0010.NUO.gz"; for other formats "data.bin" becomes "data.NEW".
  const std::string first = rinex ? WithoutCompression(inputs.front()) : inputs.front();
  const size_t dot = first.rfind('.');
  const std::string stem = dot == std::string::npos ? std::string() : first.substr(0, dot);
  return rinex ? stem + ".NUO" + CompressionSuffix(inputs.front()) : stem + ".NEW";
}

codec::StreamForm OutputFormFromName(const std::string& path) {
  codec::StreamForm form;
  // Without a known suffix the form keeps its default compression.
  const std::string suffix = CompressionSuffix(path);
  std::string lower = suffix;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == ".gz") form.compression = codec::Compression::kGzip;
  if (lower == ".z") form.compression = codec::Compression::kCompress;
  if (lower == ".bz2") form.compression = codec::Compression::kBzip2;
  const std::string base = path.substr(0, path.size() - suffix.size());
  const std::string name = base.substr(FileNameOffset(base));
  const bool crx = name.size() > 4 && EqualsIgnoringCase(name.substr(name.size() - 4), ".crx");
  // A short name with type letter d, as in "abcd0010.24d", asks for compact output just as ".crx"
  // does. IsShortName comes first, so name is not empty when its last character is read.
  const bool shortCompact = IsShortName(base) && (name.back() == 'd' || name.back() == 'D');
  form.crxVersion = crx || shortCompact ? 3 : 0;  // the encoder follows the text's version
  return form;
}
