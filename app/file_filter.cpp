#include "app/file_filter.h"

#include <vector>

#include "app/resource.h"

namespace {

const char kBFilesFilter[] = "B-Files (B*.*,b*.*) | B*.*; b*.* ||";
const char kRinexFilter[] =
    "Std Rinex O-Files (*.??O,*.??o)|*.??O; *.??o|Trimble O-Files (*.OBS,*.obs)|*.OBS; *.obs|"
    "RINEX 3/4 Files (*.rnx,*.??O)|*.rnx; *.RNX; *.??O; *.??o|"
    "Compressed and compact RINEX (*.gz,*.Z,*.bz2,*.crx,*.??D)|*.gz; *.Z; *.bz2; *.crx; *.CRX; *.??D; *.??d|"
    "All Files (*.*) | *.*||";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

// "B*.*; b*.*" -> "B*.* b*.*".
std::string BlankSeparated(const std::string& patterns) {
  std::string out, word;
  for (size_t i = 0; i <= patterns.size(); ++i) {
    const char c = i < patterns.size() ? patterns[i] : ';';
    if (c == ';' || IsBlank(c)) {
      if (!word.empty()) {
        if (!out.empty()) out += ' ';
        out += word;
        word.clear();
      }
    } else {
      word += c;
    }
  }
  return out;
}

}  // namespace

const char* FilterForFileType(int fileType) { return fileType == IDC_RINEX ? kRinexFilter : kBFilesFilter; }

std::string QtFilterFromBars(const std::string& filter) {
  const std::vector<std::string> fields = Fields(filter);
  std::string out;
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string patterns = BlankSeparated(fields[i + 1]);
    if (patterns.empty()) continue;
    if (!out.empty()) out += ";;";
    out += fields[i] + " (" + patterns + ")";
  }
  return out;
}
