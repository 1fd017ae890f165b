/*
 * Holds the filter texts of the two file types and works on them in two ways. Fields cuts a text
 * at its bars and Patterns cuts a pattern field into single patterns; QtFilterFromBars puts these
 * together again in Qt's form, while MatchesFileType compares a file name with the first pattern
 * field. IsInputOfType adds a check on the name that leaves out navigation files. Because both
 * ways start from the same text, a change to a first filter alters the open dialog and the test of
 * names together.
 */
#include "app/file_filter.h"

#include <vector>

#include "app/resource.h"

namespace {

const char kBFilesFilter[] = "B-files (B*.*)|b*.*|All files (*)|*||";
// The first filter: the five observation forms, plain and compressed.
#define SPLICER_OBS_FORMS(suffix) "*.??o" suffix ";*.obs" suffix ";*.rnx" suffix ";*.crx" suffix ";*.??d" suffix
// The first pair spells out 20 patterns, the five forms with each of four endings. Its position
// matters, since MatchesFileType looks at this pair alone.
const char kRinexFilter[] =
    "RINEX observation files (*.??o, *.obs, *.rnx, *.crx, *.??d, also .gz, .Z, .bz2)|"
    SPLICER_OBS_FORMS("") ";" SPLICER_OBS_FORMS(".gz") ";" SPLICER_OBS_FORMS(".z") ";" SPLICER_OBS_FORMS(".bz2") "|"
    "RINEX 2 observation files (*.??o, *.obs)|*.??o;*.obs|"
    "RINEX 3 and 4 observation files (*.rnx)|*.rnx|"
    "Compact RINEX (*.crx, *.??d)|*.crx;*.??d|"
    "Compressed observation files (.gz, .Z, .bz2)|"
    SPLICER_OBS_FORMS(".gz") ";" SPLICER_OBS_FORMS(".z") ";" SPLICER_OBS_FORMS(".bz2") "|"
    "All files (*)|*||";
#undef SPLICER_OBS_FORMS

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The fields between bars, up to the first empty field after trimming
// (the "||" that ends the filter).
std::vector<std::string> Fields(const std::string& filter) {
  std::vector<std::string> fields;
  size_t start = 0;
  // A text without closing bars ends at the npos test below. With start equal to the size, substr
  // gives an empty field, which ends the loop too.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    std::string field = Trimmed(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (field.empty()) break;
    fields.push_back(field);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

// "B*.*; b*.*" -> {"B*.*", "b*.*"}.
std::vector<std::string> Patterns(const std::string& patterns) {
  std::vector<std::string> out;
  std::string word;
  for (size_t i = 0; i <= patterns.size(); ++i) {
    // One separator is imagined after the last character, so the final word is stored by the same
    // branch as the others.
    const char c = i < patterns.size() ? patterns[i] : ';';
    if (c == ';' || IsBlank(c)) {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

std::string AnyLetterCase(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    if (Lower(c) != Upper(c)) {
      out += '[';
      out += Lower(c);
      out += Upper(c);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// Wildcard match of name against pattern ("*" any run, "?" one character),
// ASCII letter case ignored.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left at the end stand for empty runs; anything else left over means that name was too
  // short.
  return p == pattern.size();
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  // Without this test the unsigned subtraction below would wrap around for a text shorter than
  // end.
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (Lower(text[text.size() - end.size() + i]) != Lower(end[i])) return false;
  }
  return true;
}

// A RINEX 3/4 long name whose type letter (just before ".rnx" or ".crx") is
// "N": "SITE00XYZ_R_20241230000_01H_MN.rnx".
bool IsNavigationLongName(std::string name) {
  // At most one compression ending is taken off. Case is ignored, so ".z" also covers ".Z".
  for (const char* suffix : {".gz", ".z", ".bz2"}) {
    if (EndsWithIgnoringCase(name, suffix)) {
      name.resize(name.size() - std::string(suffix).size());
      break;
    }
  }
  if (!EndsWithIgnoringCase(name, ".rnx") && !EndsWithIgnoringCase(name, ".crx")) return false;
  // stem is the index of the dot. In "..._MN.rnx" the characters before it are "_", "M" and "N",
  // so the test wants "_" three places back and "N" one place back; stem >= 3 keeps both indices
  // inside the name.
  const size_t stem = name.size() - 4;
  return stem >= 3 && name[stem - 3] == '_' && Lower(name[stem - 1]) == 'n';
}

}  // namespace

const char* FilterForFileType(int fileType) { return fileType == IDC_RINEX ? kRinexFilter : kBFilesFilter; }

std::string QtFilterFromBars(const std::string& filter, bool anyLetterCase) {
  const std::vector<std::string> fields = Fields(filter);
  std::string out;
  // Two fields are taken at a time, and a last description without a pattern field is left out.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    std::string patterns;
    for (const std::string& pattern : Patterns(fields[i + 1])) {
      if (!patterns.empty()) patterns += ' ';
      patterns += anyLetterCase ? AnyLetterCase(pattern) : pattern;
    }
    if (patterns.empty()) continue;
    if (!out.empty()) out += ";;";
    out += fields[i] + " (" + patterns + ")";
  }
  return out;
}

bool MatchesFileType(const std::string& path, int fileType) {
  const std::vector<std::string> fields = Fields(FilterForFileType(fileType));
  if (fields.size() < 2) return false;
  const std::string name = FileName(path);
  // Only fields[1] is used, because the "*" of "All files" would match every name.
  for (const std::string& pattern : Patterns(fields[1])) {
    if (WildcardMatch(pattern, name)) return true;
  }
  return false;
}

bool IsInputOfType(const std::string& path, int fileType) {
  if (!MatchesFileType(path, fileType)) return false;
  return fileType != IDC_RINEX || !IsNavigationLongName(FileName(path));
}
