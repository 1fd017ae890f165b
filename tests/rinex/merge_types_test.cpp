// Joining RINEX files whose observation types differ (JoinRequest::mergeTypes):
// real files cut into pieces, types and systems taken out of some pieces, and
// the joined file read back value by value through its own header's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/codec/open_stream.h"
#include "job/join_job.h"
#include "join/status.h"
#include "support/convbin.h"
#include "support/rinex_pieces.h"
#include "support/test_files.h"

namespace {

using testing_support::DecodedFile;
using testing_support::EncodedAs;
using testing_support::Piece;
using testing_support::Records;
using testing_support::SplitLines;
using testing_support::SplitRecords;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

// One observation takes 16 columns in both record formats, so a RINEX 2 line of 80 columns holds
// five of them. The reading and the cutting below both count in these slots.
constexpr size_t kSlot = 16;

// Header labels start at index 60. The length test comes first because compare throws when its
// start lies past the end of the line. Blanks after the label do not matter, since no more than
// the label's own length is compared.
bool HasLabel(const std::string& line, const char* label) { return line.size() > 60 && line.compare(60, std::string(label).size(), label) == 0; }

// Takes off trailing blanks and leaves leading ones, which hold the columns in place. For a text
// of blanks find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is erased.
std::string Trim(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Lengthens a text but never cuts it, so a caller that needs exactly 80 columns also takes
// substr(0, 80).
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The type lists a header gives: RINEX 2 under ' ', RINEX 3 and 4 by system.
struct Layout {
  bool rinex3 = false;
  // The map sorts its keys by letter, so the order of the systems in the header has to be kept
  // apart from it.
  std::map<char, Lines> types;
  std::string systems;  // in header order
};

// The system and the count carry over from line to line, because a continuation line of a type
// list leaves both columns blank. Reading stops at END OF HEADER, so header lines inside later
// event records do not change the lists.
Layout ReadLayout(const Lines& lines) {
  Layout layout;
  char system = 0;
  int count = 0;
  for (const std::string& line : lines) {
    if (HasLabel(line, "END OF HEADER")) break;
    if (HasLabel(line, "RINEX VERSION / TYPE")) layout.rinex3 = std::stod(line.substr(0, 9)) >= 3.0;
    if (HasLabel(line, "# / TYPES OF OBSERV")) {
      if (line.substr(0, 6) != "      ") count = std::stoi(line.substr(0, 6));
      // Nine types fit on a line, at indexes 6 to 54. The count ends the loop before the blank
      // columns of the last line are taken for types: with 11 types the second line gives two.
      for (size_t at = 6; at + 6 <= 60 && static_cast<int>(layout.types[' '].size()) < count; at += 6)
        layout.types[' '].push_back(Trim(line.substr(at + 4, 2)));
    }
    if (HasLabel(line, "SYS / # / OBS TYPES")) {
      if (line[0] != ' ') {
        system = line[0];
        count = std::stoi(line.substr(3, 3));
        layout.systems += system;
      }
      // Thirteen types fit on a line, at indexes 7 to 55. As above, the count keeps the blank rest
      // of the last line out of the list.
      for (size_t at = 7; at + 3 <= 60 && static_cast<int>(layout.types[system].size()) < count; at += 4)
        layout.types[system].push_back(line.substr(at, 3));
    }
  }
  return layout;
}

// Every observation of a text, by epoch, satellite and type: the slot's 16
// columns (value, loss of lock, signal strength); blank slots left out.
// Satellites are listed by epoch and name whether or not they hold a value.
struct Observations {
  std::map<std::string, std::string> values;
  std::set<std::string> satellites;
  int epochs = 0;
};

// Walks the records by the counts in their epoch lines, so one wrong count or list shifts all that
// follows. That makes it a check of the joined file's structure as well as of its values.
Observations ReadObservations(const std::string& text) {
  const Lines lines = SplitLines(text);
  const Layout layout = ReadLayout(lines);
  Observations found;
  size_t i = 0;
  while (i < lines.size() && !HasLabel(lines[i], "END OF HEADER")) ++i;
  for (++i; i < lines.size();) {
    // Trailing blanks may be missing from a line. Padding gives the fixed columns below something
    // to read, whatever the length of the line.
    const std::string epoch = Padded(lines[i++], 80);
    const int flag = layout.rinex3 ? epoch[31] - '0' : epoch[28] - '0';
    const int count = std::stoi(layout.rinex3 ? epoch.substr(32, 3) : epoch.substr(29, 3));
    // With flags 2 to 5 the count tells how many lines follow, not how many satellites. Those
    // lines are stepped over and the event is not counted as an epoch.
    if (flag >= 2 && flag <= 5) {
      i += static_cast<size_t>(count);
      continue;
    }
    ++found.epochs;
    const std::string when = layout.rinex3 ? epoch.substr(2, 27) : epoch.substr(1, 25);
    if (layout.rinex3) {
      for (int k = 0; k < count; ++k) {
        const std::string line = lines[i++];
        const std::string satellite = line.substr(0, 3);
        found.satellites.insert(when + "|" + satellite);
        // at() throws if a satellite's system has no list in the header, so a joined file that
        // lost a system's types fails here instead of passing with fewer values.
        const Lines& types = layout.types.at(satellite[0]);
        const std::string slots = Padded(line.substr(3), kSlot * types.size());
        for (size_t t = 0; t < types.size(); ++t) {
          const std::string slot = slots.substr(kSlot * t, kSlot);
          // A slot left blank and a type the header does not list give the same result: no entry.
          // This is what lets a joined file with blank columns compare equal to pieces that lack
          // the type.
          if (Trim(slot).empty()) continue;
          found.values[when + "|" + satellite + "|" + types[t]] = slot;
        }
      }
      continue;
    }
    Lines satellites;
    // An epoch line names up to 12 satellites of three columns each, and continuation lines carry
    // on in the same columns. For 30 satellites k takes the values 12 and 24, so two more lines
    // are read.
    std::string list = epoch.substr(32, 36);
    for (int k = 12; k < count; k += 12) list += Padded(lines[i++], 80).substr(32, 36);
    for (int k = 0; k < count; ++k) satellites.push_back(list.substr(3 * k, 3));
    const Lines& types = layout.types.at(' ');
    // Rounded up to whole lines: 5 types give 9 / 5 = 1 line, 7 types give 11 / 5 = 2.
    const size_t perSatellite = (types.size() + 4) / 5;
    for (const std::string& satellite : satellites) {
      found.satellites.insert(when + "|" + satellite);
      std::string slots;
      // Each line is brought to exactly 80 columns before it is appended. Otherwise a line with
      // its end trimmed would pull the slots of the next line out of place.
      for (size_t l = 0; l < perSatellite; ++l) slots += Padded(lines[i++], 80).substr(0, 80);
      for (size_t t = 0; t < types.size(); ++t) {
        const std::string slot = slots.substr(kSlot * t, kSlot);
        if (Trim(slot).empty()) continue;
        found.values[when + "|" + satellite + "|" + types[t]] = slot;
      }
    }
  }
  return found;
}

// The type lines of a layout, as a header lists them.
Lines TypeLines(const Layout& layout) {
  Lines lines;
  if (!layout.rinex3) {
    const Lines& types = layout.types.at(' ');
    char count[8];
    std::snprintf(count, sizeof count, "%6d", static_cast<int>(types.size()));
    std::string text = count;
    for (size_t k = 0; k < types.size(); ++k) {
      // A new line is begun when a further type is there to go on it, so exactly nine types still
      // give one line. The count stands on the first line and six blanks take its place on the
      // others, as ReadLayout expects.
      if (k > 0 && k % 9 == 0) {
        lines.push_back(Padded(text, 60) + "# / TYPES OF OBSERV");
        text = std::string(6, ' ');
      }
      text += "    " + types[k];
    }
    lines.push_back(Padded(text, 60) + "# / TYPES OF OBSERV");
    return lines;
  }
  // The systems come from the ordered string, not from the map. A system erased from the string is
  // therefore not written, even if its list is still in the map.
  for (char system : layout.systems) {
    const Lines& types = layout.types.at(system);
    char head[8];
    std::snprintf(head, sizeof head, "%c  %3d", system, static_cast<int>(types.size()));
    std::string text = head;
    for (size_t k = 0; k < types.size(); ++k) {
      if (k > 0 && k % 13 == 0) {
        lines.push_back(Padded(text, 60) + "SYS / # / OBS TYPES");
        text = std::string(6, ' ');
      }
      text += " " + types[k];
    }
    lines.push_back(Padded(text, 60) + "SYS / # / OBS TYPES");
  }
  return lines;
}

// text with one type of system (' ' for RINEX 2) taken out of its header
// and of every record; with type "" the whole system is taken out (RINEX 3
// and 4: its list and its satellites' lines).
std::string WithoutType(const std::string& text, char system, const std::string& type) {
  const Lines lines = SplitLines(text);
  Layout layout = ReadLayout(lines);
  // Two layouts are needed: the records being read still follow the old lists, while the header
  // and the rewritten records follow the new ones. The reference types belongs to the edited
  // layout, so its size is the new one after the erase.
  const Layout before = layout;
  Lines& types = layout.types[system];
  const size_t gone = type.empty() ? 0 : static_cast<size_t>(std::find(types.begin(), types.end(), type) - types.begin());
  if (type.empty()) {
    // The system must be one the header lists: for any other, find gives npos and erase throws.
    layout.systems.erase(layout.systems.find(system), 1);
  } else {
    EXPECT_LT(gone, types.size()) << type;
    types.erase(types.begin() + static_cast<std::ptrdiff_t>(gone));
  }
  std::string out;
  size_t i = 0;
  bool typesWritten = false;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (HasLabel(line, "# / TYPES OF OBSERV") || HasLabel(line, "SYS / # / OBS TYPES")) {
      // The whole new block goes where the first old type line stood, and the remaining old ones
      // are dropped. The other header lines keep their text and order.
      if (!typesWritten)
        for (const std::string& written : TypeLines(layout)) out += written + "\n";
      typesWritten = true;
      continue;
    }
    out += line + "\n";
    if (HasLabel(line, "END OF HEADER")) break;
  }
  const auto dropSlot = [&](const std::string& slots, size_t count) {
    // The slots are filled up to the old count first, because a line trimmed after its last value
    // may end before the slot to be removed. With gone = 2, columns 32 to 47 go and the later
    // slots move 16 columns to the left.
    std::string all = Padded(slots, kSlot * count);
    all.erase(kSlot * gone, kSlot);
    return all;
  };
  for (++i; i < lines.size();) {
    const std::string epoch = Padded(lines[i++], 80);
    const int flag = before.rinex3 ? epoch[31] - '0' : epoch[28] - '0';
    const int count = std::stoi(before.rinex3 ? epoch.substr(32, 3) : epoch.substr(29, 3));
    if (flag >= 2 && flag <= 5) {
      out += lines[i - 1] + "\n";
      for (int k = 0; k < count; ++k) out += lines[i++] + "\n";
      continue;
    }
    if (before.rinex3) {
      // The satellite lines are collected before the epoch line is written, since its count
      // depends on how many are kept. If none are left the epoch remains with a count of 0, so the
      // number of epochs does not change.
      Lines kept;
      for (int k = 0; k < count; ++k) {
        const std::string& line = lines[i++];
        if (line[0] != system) {
          kept.push_back(line);
        } else if (!type.empty()) {
          kept.push_back(Trim(line.substr(0, 3) + dropSlot(line.substr(3), before.types.at(system).size())));
        }
      }
      char number[8];
      std::snprintf(number, sizeof number, "%3d", static_cast<int>(kept.size()));
      out += Trim(epoch.substr(0, 32) + number + epoch.substr(35)) + "\n";
      for (const std::string& line : kept) out += line + "\n";
      continue;
    }
    out += lines[i - 1] + "\n";
    for (int k = 12; k < count; k += 12) out += lines[i++] + "\n";
    const size_t perSatellite = (before.types.at(' ').size() + 4) / 5;
    for (int k = 0; k < count; ++k) {
      std::string slots;
      for (size_t l = 0; l < perSatellite; ++l) slots += Padded(lines[i++], 80).substr(0, 80);
      const std::string left = dropSlot(slots, before.types.at(' ').size());
      // The number of lines written follows the new list: with 6 types cut to 5, two lines are
      // read for a satellite and one is written. A line without values is written empty, because
      // the reader counts on a fixed number of lines per satellite.
      for (size_t at = 0; at < kSlot * types.size(); at += 5 * kSlot) out += Trim(left.substr(at, 5 * kSlot)) + "\n";
    }
  }
  return out;
}

// The union of the values of the pieces, each piece keyed by its own lists.
Observations AllOf(const std::vector<std::string>& pieces) {
  Observations all;
  for (const std::string& piece : pieces) {
    const Observations found = ReadObservations(piece);
    // insert keeps the value already there when a key comes again, while the epochs are simply
    // added up. Pieces that share epochs would thus be counted twice, so callers pass pieces that
    // do not overlap.
    all.values.insert(found.values.begin(), found.values.end());
    all.satellites.insert(found.satellites.begin(), found.satellites.end());
    all.epochs += found.epochs;
  }
  return all;
}

struct JoinResult {
  int status = -1;
  std::string detail;
  std::string text;  // the output decoded
};

// Writes the texts as files in the given form and runs the join in the calling thread, so status
// and detail can be read as soon as it returns. The suffix and the form must agree. The job holds
// a pointer to the local list of inputs, which outlives the call.
JoinResult Join(const TempDir& dir, const std::vector<std::string>& texts, const codec::StreamForm& form,
                const std::string& suffix, const std::string& output, bool merge,
                OverlapPolicy overlap = OverlapPolicy::kRefuse) {
  Lines inputs;
  for (size_t k = 0; k < texts.size(); ++k) {
    inputs.push_back(dir.File("piece" + std::to_string(k) + suffix));
    testing_support::WriteFile(inputs.back(), EncodedAs(texts[k], form));
  }
  JoinJob job(nullptr, JoinRinexFiles);
  job.m_pFiles = &inputs;
  job.m_strOutput = dir.File(output);
  job.m_bRinex = 1;
  job.m_bMergeTypes = merge;
  job.m_overlap = overlap;
  JoinRinexFiles(&job);
  JoinResult result;
  result.status = job.GetStatus();
  result.detail = job.GetDetail();
  if (result.status == JOIN_DONE) result.text = DecodedFile(dir.File(output));
  return result;
}

// Gives an empty text when the folder or the file is not there. The tests take that as the sign to
// skip, so a checkout without the shared data does not fail.
std::string SharedFile(const std::string& name) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty() || !testing_support::FileExists(shared + "/" + name)) return std::string();
  return DecodedFile(shared + "/" + name);
}

struct RealCase {
  const char* file;       // under the shared data folder
  char system;            // of the type taken out of the first piece
  const char* type;       // from the middle of its list
  char missingSystem;     // taken out of the second piece (0: none)
  const char* inSuffix;   // the pieces' form
  const char* output;     // the joined file's name (its form)
};

class MergeTypesRealTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(MergeTypesRealTest, EveryValueKeepsItsTextAndTheLackingTypesAreBlank) {
  const RealCase c = GetParam();
  const std::string original = SharedFile(c.file);
  if (original.empty()) GTEST_SKIP() << "the shared data file " << c.file << " is missing";
  const Records split = SplitRecords(original);
  // Six records give each third at least two. The last piece also takes the remainder of the
  // division.
  ASSERT_GE(split.records.size(), 6u);
  const size_t third = split.records.size() / 3;
  std::vector<std::string> pieces = {Piece(split, 0, third), Piece(split, third, 2 * third),
                                     Piece(split, 2 * third, split.records.size())};
  pieces[0] = WithoutType(pieces[0], c.system, c.type);
  if (c.missingSystem != 0) pieces[1] = WithoutType(pieces[1], c.missingSystem, "");

  codec::StreamForm form;
  const std::string suffix = c.inSuffix;
  if (suffix.find(".crx") != std::string::npos) form.crxVersion = 3;
  if (suffix.find(".gz") != std::string::npos) form.compression = codec::Compression::kGzip;
  TempDir dir;
  const JoinResult joined = Join(dir, pieces, form, suffix, c.output, true);
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;

  // The header: the first piece's lists, then what the others add.
  const Layout out = ReadLayout(SplitLines(joined.text));
  const Layout first = ReadLayout(SplitLines(pieces[0]));
  const Layout whole = ReadLayout(SplitLines(original));
  // The type taken from the middle of the first piece's list comes back at its end. The slots of
  // the other pieces must therefore change places in the join, not just be copied.
  Lines expectedTypes = first.types.at(c.system);
  expectedTypes.push_back(c.type);
  EXPECT_EQ(out.types.at(c.system), expectedTypes);
  for (const auto& [system, types] : whole.types) {
    if (system != c.system) {
      EXPECT_EQ(out.types.at(system), types) << system;
    }
  }
  // The first piece lost one type but no system, so its order of systems must be the output's,
  // although the second piece may lack one of them.
  if (whole.rinex3) {
    EXPECT_EQ(out.systems, first.systems);
  }

  // Every value, loss of lock and signal strength as the pieces have them;
  // nothing where a piece lacked the type.
  const Observations expected = AllOf(pieces);
  const Observations found = ReadObservations(joined.text);
  EXPECT_EQ(found.epochs, expected.epochs);
  EXPECT_EQ(found.satellites, expected.satellites);
  EXPECT_EQ(found.values.size(), expected.values.size());
  // On failure this prints true or false instead of two whole maps. The loop below then names up
  // to five values that differ, and the comparison of sizes above catches values that are missing
  // from the output.
  EXPECT_TRUE(found.values == expected.values);
  size_t shown = 0;
  for (const auto& [key, value] : found.values) {
    const auto other = expected.values.find(key);
    if (other == expected.values.end() || other->second != value) {
      ADD_FAILURE() << key << ": \"" << value << "\" where the pieces have \""
                    << (other == expected.values.end() ? std::string("nothing") : other->second) << "\"";
      if (++shown == 5) break;
    }
  }
  // RTKLIB reads every epoch of a plain joined file, as many as of the
  // original.
  if (testing_support::HaveConvbin() && form.crxVersion == 0 && form.compression == codec::Compression::kNone) {
    testing_support::WriteFile(dir.File("original.obs"), original);
    const int wholeEpochs = testing_support::EpochsRead(
        testing_support::Convbin("-r rinex -o \"" + dir.File("whole.out") + "\" \"" + dir.File("original.obs") + "\"", dir));
    const std::string console =
        testing_support::Convbin("-r rinex -o \"" + dir.File("reread.out") + "\" \"" + dir.File(c.output) + "\"", dir);
    // Without this, two runs that both read nothing would agree with each other and pass.
    EXPECT_GT(wholeEpochs, 0);
    EXPECT_EQ(testing_support::EpochsRead(console), wholeEpochs) << console;
  }
  // RINEX 2 lines keep to 80 columns.
  if (!whole.rinex3) {
    for (const std::string& line : SplitLines(joined.text)) EXPECT_LE(line.size(), 80u) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, MergeTypesRealTest,
    ::testing::Values(RealCase{"rinex/07590920.05o", ' ', "C1", 0, ".05o", "joined.05o"},
                      RealCase{"rinex/javad_20110115.obs", ' ', "S1", 0, ".obs", "joined.obs"},
                      RealCase{"rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx", 'G', "S1C", 'C', ".rnx", "joined.rnx"},
                      RealCase{"crx/KMS300DNK_R_20221591000_01H_30S_MO.crx", 'E', "C6C", 'J', ".crx", "joined.rnx"},
                      RealCase{"rinex3/pdel0010.21o", 'G', "D1C", 'R', ".crx.gz", "joined.crx.gz"},
                      RealCase{"crx/KMS300DNK_R_20221591000_01H_30S_MO.crx", 'G', "C1W", 'S', ".crx.gz",
                               "joined.crx.gz"}),
    [](const ::testing::TestParamInfo<RealCase>& info) {
      // The forms are part of the name because one data file appears in two rows, and test names
      // must differ. They may hold letters, digits and underscores, so every other character is
      // replaced.
      std::string name = std::string(info.param.file) + info.param.inSuffix + "_to_" + info.param.output;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Both options at once: the later piece lacks a type and repeats the earlier
// piece's last epochs. Its repeated epochs are left out and the rest are
// rewritten into the union: the output holds exactly the first piece's
// observations, then the later piece's from its first new epoch.
TEST(MergeTypesTest, WithKeepFirstARewrittenPieceLosesOnlyItsRepeatedEpochs) {
  const std::string original = SharedFile("rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
  if (original.empty()) GTEST_SKIP() << "the shared data file rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx is missing";
  const Records split = SplitRecords(original);
  ASSERT_GE(split.records.size(), 20u);
  const size_t half = split.records.size() / 2;
  // The two pieces share four records. With 20 records the first holds 0 to 13 and the later one
  // 10 to 19, and laterKept holds 14 to 19, what should remain of the later one.
  const std::string first = Piece(split, 0, half + 4);
  const std::string later = WithoutType(Piece(split, half, split.records.size()), 'G', "S1C");
  const std::string laterKept = WithoutType(Piece(split, half + 4, split.records.size()), 'G', "S1C");
  for (const char* suffix : {".rnx", ".crx.gz"}) {
    SCOPED_TRACE(suffix);
    codec::StreamForm form;
    if (std::string(suffix) == ".crx.gz") {
      form.crxVersion = 3;
      form.compression = codec::Compression::kGzip;
    }
    TempDir dir;
    // Under the default policy the same inputs are refused, which shows that they do overlap and
    // that merging types does not by itself allow it.
    const JoinResult refused = Join(dir, {first, later}, form, suffix, "refused.rnx", true);
    EXPECT_EQ(refused.status, JOIN_OVERLAP) << refused.detail;
    const JoinResult joined = Join(dir, {first, later}, form, suffix, "joined.rnx", true, OverlapPolicy::kKeepFirst);
    ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
    const Observations expected = AllOf({first, laterKept});
    const Observations found = ReadObservations(joined.text);
    EXPECT_EQ(found.epochs, expected.epochs);
    EXPECT_EQ(found.epochs, split.records.size());
    EXPECT_TRUE(found.values == expected.values);
  }
}

TEST(MergeTypesTest, WithoutTheOptionDifferentTypesAreRefusedWithTheHint) {
  const std::string original = SharedFile("rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
  if (original.empty()) GTEST_SKIP() << "the shared data file is missing";
  const Records split = SplitRecords(original);
  // Piece 0 lacks a GPS type that piece 1 has, and the other systems agree, so the message is
  // expected to name G.
  const std::vector<std::string> pieces = {WithoutType(Piece(split, 0, 10), 'G', "S1C"),
                                           Piece(split, 10, 20)};
  TempDir dir;
  const JoinResult refused = Join(dir, pieces, codec::StreamForm(), ".rnx", "joined.rnx", false);
  EXPECT_EQ(refused.status, JOIN_CAPABILITIES);
  EXPECT_NE(refused.detail.find("G observation types"), std::string::npos) << refused.detail;
  EXPECT_NE(refused.detail.find("use --merge-types to join them with the union of their types"), std::string::npos)
      << refused.detail;
  // A refused join must not leave an output file behind.
  EXPECT_FALSE(testing_support::FileExists(dir.File("joined.rnx")));
}

TEST(MergeTypesTest, AScaleFactorInOnePieceOnlyIsRefusedEvenWithTheOption) {
  const std::string original = SharedFile("rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
  if (original.empty()) GTEST_SKIP() << "the shared data file is missing";
  const Records split = SplitRecords(original);
  std::string second = Piece(split, 10, 20);
  const std::string scale = Padded("G  10  2 L1C L2W", 60) + "SYS / SCALE FACTOR\n";
  // The search text includes the 60 blanks before the label, so the new line goes in at the start
  // of the END OF HEADER line and not in the middle of it.
  second.insert(second.find(Padded("", 60) + "END OF HEADER"), scale);
  // The pieces differ in their types as well, so the join really has lists to merge. Values stored
  // under different scale factors cannot share one header, which is why the option does not help
  // here.
  const std::vector<std::string> pieces = {WithoutType(Piece(split, 0, 10), 'G', "S1C"), second};
  TempDir dir;
  const JoinResult refused = Join(dir, pieces, codec::StreamForm(), ".rnx", "joined.rnx", true);
  EXPECT_EQ(refused.status, JOIN_CAPABILITIES);
  EXPECT_NE(refused.detail.find("SYS / SCALE FACTOR"), std::string::npos) << refused.detail;
  EXPECT_NE(refused.detail.find("merged only where the inputs give the same phase shifts and scale factors"),
            std::string::npos)
      << refused.detail;
}

}  // namespace
