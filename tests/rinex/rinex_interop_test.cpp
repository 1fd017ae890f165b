// Interoperation with real data and with RTKLIB's convbin: real RINEX files
// are cut into three pieces by convbin, joined in shuffled order by
// splicer-cli, and the joined file is read back by convbin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "io/codec/open_stream.h"
#include "rinex/rinex_obs_file.h"
#include "support/convbin.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using Lines = std::vector<std::string>;
using testing_support::SplitLines;
using testing_support::Convbin;
using testing_support::EpochsRead;
using testing_support::HaveConvbin;

// Gives the form convbin takes after -ts and -te, such as 2005/04/02 00:20:15.000. The blank
// between date and time is meant to split them into two arguments, so callers must not quote the
// result.
std::string ConvbinTime(const GPSTime& t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0.0;
  t.GetCalendar(y, mo, d, h, mi, s);
  char text[64];
  std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%06.3f", y, mo, d, h, mi, s);
  return text;
}

struct DataSet {
  // Name below the rinex folder of the shared data; also the source of the test's name.
  const char* file;
  int interval;       // seconds
  bool madeByConvbin; // convbin keeps its type order
};

// Holds no state of its own: it ties the parameter type to the tests, and each test makes its own
// temporary folder.
class RinexInteropTest : public ::testing::TestWithParam<DataSet> {};

TEST_P(RinexInteropTest, PiecesCutByConvbinJoinBackIntoEveryEpoch) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  if (!HaveConvbin()) GTEST_SKIP() << "convbin (RTKLIB) is not installed";
  const DataSet set = GetParam();
  const std::string original = shared + "/rinex/" + set.file;
  if (!testing_support::FileExists(original)) GTEST_SKIP() << original << " is missing";

  GPSRinexObsFile whole(original);
  // The header is read before the first and last times are asked for; those times then place the
  // cuts and are the measure for the joined file.
  std::unique_ptr<RinexObsHeader> header = whole.ReadObsHeader();
  ASSERT_NE(header, nullptr) << whole.GetRejectReason();

  TempDir dir;
  char position[128];
  // Handed to convbin with -hp so that the pieces carry the original's position; cut without it
  // they would say 0, 0, 0.
  std::snprintf(position, sizeof(position), "%.4f/%.4f/%.4f", header->m_fApproxX, header->m_fApproxY,
                header->m_fApproxZ);
  const std::string options = "-r rinex -v 2.11 -od -os -ti " + std::to_string(set.interval) + " -hp " + position;
  // convbin's own count of the original is the yardstick for the joined file at the end, so both
  // counts come from the same reader.
  const int allEpochs = EpochsRead(Convbin("-r rinex -o \"" + dir.File("all.obs") + "\" \"" + original + "\"", dir));
  ASSERT_GT(allEpochs, 3);

  // Three pieces cut half an interval between epochs.
  const double span = (whole.GetLastObs() - whole.GetFirstObs()).GetTotalSeconds();
  // Rounded to whole intervals so that the half-interval shift below always lands between two
  // epochs. For a span of 3570 s at 30 s, a third is 1190 s, or 39.67 intervals, which rounds to
  // 40 and gives 1200 s.
  const double third = std::round(span / 3.0 / set.interval) * set.interval;
  // With those numbers the cuts lie at -15, 1185, 2385 and 3585 s from the first epoch. No epoch
  // falls on a cut, so none can end up in two pieces or in neither, even though each end time is
  // also the next start time.
  const GPSTime cuts[4] = {whole.GetFirstObs() + GPSDeltaTime(-0.5 * set.interval),
                           whole.GetFirstObs() + GPSDeltaTime(third - 0.5 * set.interval),
                           whole.GetFirstObs() + GPSDeltaTime(2 * third - 0.5 * set.interval),
                           whole.GetLastObs() + GPSDeltaTime(0.5 * set.interval)};
  Lines pieces;
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(dir.File("piece" + std::to_string(i + 1) + ".obs"));
    Convbin(options + " -ts " + ConvbinTime(cuts[i]) + " -te " + ConvbinTime(cuts[i + 1]) + " -o \"" + pieces[i] +
                "\" \"" + original + "\"",
            dir);
    // Checked for each piece before the next is cut, so a failed cut is reported here and not as a
    // failed join.
    ASSERT_TRUE(testing_support::FileExists(pieces[i])) << pieces[i];
  }

  // Joined by the command line, pieces given in shuffled order.
  const std::string output = dir.File("joined.NUO");
  // SPLICER_CLI_PATH is a string literal set by the build and merges with the literals beside it.
  // The pieces go in as 3, 1, 2, so the right order has to come from their contents. Both output
  // streams go to the log, which is shown when the exit code isn't 0.
  const std::string command = std::string("\"" SPLICER_CLI_PATH "\" -q -g ") + std::to_string(2 * set.interval) +
                              " -o \"" + output + "\" \"" + pieces[2] + "\" \"" + pieces[0] + "\" \"" + pieces[1] +
                              "\" > \"" + dir.File("cli.log") + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.File("cli.log"));
  // The pieces have no navigation files: there is none to join.
  EXPECT_FALSE(testing_support::FileExists(dir.File("joined.NUN")));

  const std::string joined = ReadFile(output);
  Lines expected;
  // Taken in order of time, not in the order of the command line. The joined data must equal this
  // line for line, so a lost, repeated or reformatted line fails.
  for (const std::string& piece : pieces) {
    const Lines data = DataLines(ReadFile(piece));
    expected.insert(expected.end(), data.begin(), data.end());
  }
  EXPECT_EQ(DataLines(joined), expected);

  GPSRinexObsFile firstPiece(pieces[0]);
  std::unique_ptr<RinexObsHeader> pieceHeader = firstPiece.ReadObsHeader();
  GPSRinexObsFile out(output);
  std::unique_ptr<RinexObsHeader> joinedHeader = out.ReadObsHeader();
  ASSERT_NE(pieceHeader, nullptr);
  ASSERT_NE(joinedHeader, nullptr) << out.GetRejectReason();
  // The types are measured against the first piece, since convbin may reorder them when it cuts.
  // They can be compared with the original only for the files marked as keeping their order.
  EXPECT_EQ(joinedHeader->m_obsTypes, pieceHeader->m_obsTypes);
  if (set.madeByConvbin) {
    EXPECT_EQ(joinedHeader->m_obsTypes, header->m_obsTypes);
  }
  // The outer epochs must be those of the original, which shows that neither end was trimmed by
  // the cutting or the joining.
  EXPECT_TRUE(out.GetFirstObs() == whole.GetFirstObs());
  EXPECT_TRUE(out.GetLastObs() == whole.GetLastObs());

  const std::string console = Convbin("-r rinex -o \"" + dir.File("reread.obs") + "\" \"" + output + "\"", dir);
  EXPECT_EQ(EpochsRead(console), allEpochs) << console;
}

INSTANTIATE_TEST_SUITE_P(RealData, RinexInteropTest,
                         ::testing::Values(DataSet{"07590920.05o", 30, false}, DataSet{"30400920.05o", 30, false},
                                           DataSet{"javad_20110115.obs", 1, true}, DataSet{"ubx_20080526.obs", 1, true},
                                           DataSet{"oemv_200911218.obs", 1, true}, DataSet{"cres_20080526.obs", 1, true}),
                         [](const ::testing::TestParamInfo<DataSet>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so 07590920.05o becomes 07590920_05o. The cast is needed
                           // because isalnum is undefined for negative char values.
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The header line of label in text ("" when there is none).
std::string HeaderLine(const std::string& text, const std::string& label) {
  // A label counts only at column 60, so the same words inside a comment don't match. The search
  // stops at END OF HEADER and never runs into the data.
  for (const std::string& line : SplitLines(text)) {
    if (line.find(label) == 60) return line;
    if (line.find("END OF HEADER") == 60) break;
  }
  return "";
}

// Pieces cut by convbin without a position say 0, 0, 0; with the line taken
// out they say nothing. Either way they join, the line copied as it stands.
TEST(RinexPositionTest, PiecesWithoutAPositionJoinWithTheLineAsItStands) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  if (!HaveConvbin()) GTEST_SKIP() << "convbin (RTKLIB) is not installed";
  const std::string original = shared + "/rinex/07590920.05o";
  if (!testing_support::FileExists(original)) GTEST_SKIP() << original << " is missing";

  TempDir dir;
  // The epochs are 30 s apart, so cuts at 15 s past fall between two of them. The third piece ends
  // at 01:00:00, given in the loop because this table holds starts only.
  const char* cuts[3] = {"2005/04/02 00:00:00", "2005/04/02 00:20:15", "2005/04/02 00:40:15"};
  Lines pieces;
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(dir.File("piece" + std::to_string(i + 1) + ".obs"));
    const std::string end = i < 2 ? cuts[i + 1] : "2005/04/02 01:00:00";
    Convbin(std::string("-r rinex -v 2.11 -od -os -ti 30 -ts ") + cuts[i] + " -te " + end + " -o \"" + pieces[i] +
                "\" \"" + original + "\"",
            dir);
    ASSERT_TRUE(testing_support::FileExists(pieces[i])) << pieces[i];
  }
  const std::string zero = HeaderLine(ReadFile(pieces[0]), "APPROX POSITION XYZ");
  // Three fields of 14 columns each. This makes sure the pieces really start out with a zero
  // position, without which the first pass would test nothing.
  ASSERT_EQ(zero.substr(0, 42), "        0.0000        0.0000        0.0000") << zero;

  // The order of the two passes matters: the second one rewrites the pieces in place without the
  // line, so the zero position can be tested only before it.
  for (const bool dropLine : {false, true}) {
    if (dropLine) {
      for (const std::string& piece : pieces) {
        std::string text;
        for (const std::string& line : SplitLines(ReadFile(piece))) {
          if (line.find("APPROX POSITION XYZ") != 60) text += line + "\n";
        }
        testing_support::WriteFile(piece, text);
      }
    }
    // Each pass has its own output name, so the second can't be judged by the file the first one
    // left.
    const std::string output = dir.File(dropLine ? "nopos.NUO" : "zero.NUO");
    const std::string command = std::string("\"" SPLICER_CLI_PATH "\" -q -o \"") + output + "\" \"" + pieces[1] +
                                "\" \"" + pieces[2] + "\" \"" + pieces[0] + "\" > \"" + dir.File("cli.log") +
                                "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.File("cli.log"));
    const std::string joined = ReadFile(output);
    // HeaderLine returns an empty string for a missing label, so the second pass demands that the
    // join adds no position line of its own.
    EXPECT_EQ(HeaderLine(joined, "APPROX POSITION XYZ"), dropLine ? std::string() : zero);
    Lines expected;
    for (const std::string& piece : pieces) {
      const Lines data = DataLines(ReadFile(piece));
      expected.insert(expected.end(), data.begin(), data.end());
    }
    EXPECT_EQ(DataLines(joined), expected) << (dropLine ? "line taken out" : "0, 0, 0");
    const std::string console = Convbin("-r rinex -o \"" + dir.File("reread.obs") + "\" \"" + output + "\"", dir);
    // One hour at 30 s: 3600 / 30 = 120 epochs.
    EXPECT_EQ(EpochsRead(console), 120) << console;
  }
}

// An observation epoch line of RINEX 2 (" yy mm dd hh mm ss.sssssss  f").
bool StartsAnEpoch(const std::string& line) {
  // Counting from 0, the seconds fill columns 15 to 25 with their point at 18, the flag stands at
  // 28 and the satellite count at 29 to 31, hence at least 32 characters. Flags 0 and 1 mark
  // epochs with observations; event records have higher flags and are not counted.
  if (line.size() < 32 || line[18] != '.' || (line[28] != '0' && line[28] != '1')) return false;
  // These columns separate the fields. Asking for all of them to be blank keeps lines of
  // observation values from being taken for epochs.
  for (size_t blank : {0, 3, 6, 9, 12, 26, 27}) {
    if (line[blank] != ' ') return false;
  }
  // The second digit of the year is tested because it is there whether or not the writer pads with
  // zeros.
  return std::isdigit(static_cast<unsigned char>(line[2])) != 0;
}

// Labels of the header lines a join changes or leaves out.
bool JoinChanges(const std::string& line) {
  // Lines that end before the label column give an empty label, which matches nothing in the list.
  const std::string label = line.size() > 60 ? line.substr(60) : std::string();
  // Compared as prefixes, so trailing blanks don't matter. The types label here is the one of
  // RINEX 2; the SYS / # / OBS TYPES lines of RINEX 3 are not excused and must come through
  // unchanged.
  for (const char* changed : {"PGM / RUN BY / DATE", "TIME OF FIRST OBS", "TIME OF LAST OBS", "# OF SATELLITES",
                              "PRN / # OF OBS", "# / TYPES OF OBSERV", "INTERVAL", "END OF HEADER"}) {
    if (label.compare(0, std::strlen(changed), changed) == 0) return true;
  }
  return false;
}

// A TIME OF FIRST/LAST OBS line (as line, its system kept) for the time of
// a RINEX 3 epoch line.
std::string TimeLine(const std::string& epoch, const std::string& line) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0.0;
  // The + 1 steps over the '>' that opens a RINEX 3 epoch line; the six numbers after it are year
  // to seconds.
  std::sscanf(epoch.c_str() + 1, "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &sec);
  char text[64];
  std::snprintf(text, sizeof(text), "%6d%6d%6d%6d%6d%13.7f", y, mo, d, h, mi, sec);
  // Five fields of 6 columns and one of 13 make 43, so the rest of the old line, with time system
  // and label, fits on without a shift. The old line must have at least 43 characters.
  return text + line.substr(43);
}

// The folder is kept apart from the name because the files lie in several folders of the shared
// data; only the name goes into the test's name.
struct RealFile {
  const char* folder;
  const char* file;
};

// Carries the parameter only; what a test needs is built inside it.
class RinexHeaderKeptTest : public ::testing::TestWithParam<RealFile> {};

// Real files cut into three pieces that each keep the original header
// (RINEX 2: TIME OF LAST OBS included, which then no longer holds; RINEX 3:
// with their own TIME OF FIRST/LAST OBS), joined shuffled.
TEST_P(RinexHeaderKeptTest, PiecesWithTheOriginalHeaderJoinBackExactly) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  if (!HaveConvbin()) GTEST_SKIP() << "convbin (RTKLIB) is not installed";
  const std::string original = shared + "/" + GetParam().folder + "/" + GetParam().file;
  if (!testing_support::FileExists(original)) GTEST_SKIP() << original << " is missing";

  const Lines lines = SplitLines(ReadFile(original));
  size_t headerEnd = 0;
  while (headerEnd < lines.size() && lines[headerEnd].find("END OF HEADER") == std::string::npos) ++headerEnd;
  ASSERT_LT(headerEnd, lines.size());
  // The + 1 takes END OF HEADER into the header, so data begins with the first line after it.
  const Lines header(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(headerEnd) + 1);
  const Lines data(lines.begin() + static_cast<std::ptrdiff_t>(headerEnd) + 1, lines.end());
  // The version stands in the first nine columns of the first line. It decides how epoch lines are
  // recognised and whether the times in the header are rewritten for each piece.
  const bool rinex3 = std::atof(header[0].substr(0, 9).c_str()) >= 3.0;
  std::vector<size_t> epochs;
  for (size_t i = 0; i < data.size(); ++i) {
    // RINEX 3 opens an epoch with "> "; RINEX 2 has no such mark, so its epoch lines are known by
    // their layout.
    if (rinex3 ? data[i].compare(0, 2, "> ") == 0 : StartsAnEpoch(data[i])) epochs.push_back(i);
  }
  ASSERT_GE(epochs.size(), 3u);
  const size_t cuts[4] = {0, epochs[epochs.size() / 3], epochs[2 * epochs.size() / 3], data.size()};

  TempDir dir;
  Lines pieces;
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(dir.File("piece" + std::to_string(i + 1) + ".obs"));
    std::string text;
    for (const std::string& l : header) {
      // RINEX 3 pieces say when they begin and end, as a cutting tool writes them.
      if (rinex3 && l.find("TIME OF FIRST OBS") == 60) {
        text += TimeLine(data[cuts[i]], l) + "\n";
      } else if (rinex3 && l.find("TIME OF LAST OBS") == 60) {
        // Walks back over the satellite lines to the piece's last epoch line. It ends at the
        // latest on the piece's own first line.
        size_t last = cuts[i + 1] - 1;
        while (data[last].compare(0, 2, "> ") != 0) --last;
        text += TimeLine(data[last], l) + "\n";
      } else {
        text += l + "\n";
      }
    }
    for (size_t k = cuts[i]; k < cuts[i + 1]; ++k) text += data[k] + "\n";
    testing_support::WriteFile(pieces.back(), text);
  }
  const std::string output = dir.File("joined.NUO");
  const std::string command = std::string("\"" SPLICER_CLI_PATH "\" -q -g 86400 -o \"") + output + "\" \"" +
                              pieces[2] + "\" \"" + pieces[0] + "\" \"" + pieces[1] + "\" > \"" +
                              dir.File("cli.log") + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.File("cli.log"));

  const Lines joined = SplitLines(ReadFile(output));
  size_t joinedEnd = 0;
  while (joinedEnd < joined.size() && joined[joinedEnd].find("END OF HEADER") == std::string::npos) ++joinedEnd;
  ASSERT_LT(joinedEnd, joined.size());
  // The cut added and removed nothing, so the joined data must be the original's, line for line.
  EXPECT_EQ(Lines(joined.begin() + static_cast<std::ptrdiff_t>(joinedEnd) + 1, joined.end()), data);
  // Every header line of the first piece stands in the joined header, in
  // order, but those the join changes.
  size_t at = 0;
  for (const std::string& line : header) {
    if (JoinChanges(line)) continue;
    while (at < joinedEnd + 1 && joined[at] != line) ++at;
    EXPECT_LT(at, joinedEnd + 1) << "missing or out of order: " << line;
    at = 0;
  }
  // Both files are counted by the same program, so anything convbin itself passes over weighs
  // equally on both sides.
  const int all = EpochsRead(Convbin("-r rinex -o \"" + dir.File("all.obs") + "\" \"" + original + "\"", dir));
  const int reread = EpochsRead(Convbin("-r rinex -o \"" + dir.File("reread.obs") + "\" \"" + output + "\"", dir));
  EXPECT_EQ(reread, all);
}

INSTANTIATE_TEST_SUITE_P(RealData, RinexHeaderKeptTest,
                         ::testing::Values(RealFile{"rinex", "07590920.05o"}, RealFile{"rinex", "30400920.05o"},
                                           RealFile{"rinex", "javad_20110115.obs"},
                                           RealFile{"rinex", "ubx_20080526.obs"},
                                           RealFile{"rinex", "oemv_200911218.obs"},
                                           RealFile{"rinex", "cres_20080526.obs"}, RealFile{"crx", "KOSG0010.95O"},
                                           RealFile{"crx", "delf0010.21o"}, RealFile{"crx", "zegv0010.21o"},
                                           RealFile{"rinex3", "ACOR00ESP_R_20213550000_01D_30S_MO.rnx"},
                                           RealFile{"rinex3", "VLNS0010.22O"}, RealFile{"rinex3", "pdel0010.21o"}),
                         [](const ::testing::TestParamInfo<RealFile>& info) {
                           // The same replacement as for the first suite, since dots are not
                           // allowed in test names.
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The RINEX text a file holds, whatever its form (compact, compressed).
std::string DecodedText(const std::string& path) {
  // A failed read fails the test, but the function still returns what it has, as an ASSERT could
  // not be used with a return value. The caller's comparison then fails as well.
  auto source = codec::OpenSource(path, nullptr, false);
  std::string text;
  EXPECT_TRUE(codec::ReadAll(*source, text)) << source->Error();
  return text;
}

// The label of a header line, without trailing blanks.
std::string LabelOfLine(const std::string& line) {
  if (line.size() <= 60) return std::string();
  std::string label = line.substr(60);
  // For a label of blanks only, find_last_not_of returns npos; adding 1 wraps to 0 and the whole
  // label is erased, which leaves an empty string.
  label.erase(label.find_last_not_of(' ') + 1);
  return label;
}

// header with its line of label set to line (put before END OF HEADER
// where it has none).
Lines WithLine(Lines header, const std::string& label, const std::string& line) {
  // Works on its own copy, so one header can yield several variants. The first line with the label
  // is replaced and the search ends there. Reaching END OF HEADER first means the label is
  // missing, and the line goes in just before it; without either, the header comes back unchanged.
  for (size_t i = 0; i < header.size(); ++i) {
    if (LabelOfLine(header[i]) == label) {
      header[i] = line;
      return header;
    }
    if (LabelOfLine(header[i]) == "END OF HEADER") {
      header.insert(header.begin() + static_cast<std::ptrdiff_t>(i), line);
      return header;
    }
  }
  return header;
}

std::string FieldsLine(const std::string& fields, const char* label) {
  std::string line = fields;
  // resize pads short fields and cuts long ones, so the label always starts at column 60 and the
  // line is 80 columns long.
  line.resize(60, ' ');
  std::string l = label;
  l.resize(20, ' ');
  return line + l;
}

// The header with another antenna ("NONAME ANT", its serial kept) 0.1 m
// higher than it stood.
Lines OtherAntenna(const Lines& header) {
  double h = 0.0, e = 0.0, n = 0.0;
  // Blank unless the header has an antenna line, so that the new type starts at column 20 either
  // way.
  std::string serial(20, ' ');
  for (const std::string& line : header) {
    if (LabelOfLine(line) == "ANTENNA: DELTA H/E/N") std::sscanf(line.c_str(), "%lf %lf %lf", &h, &e, &n);
    if (LabelOfLine(line) == "ANT # / TYPE") serial = line.substr(0, 20);
  }
  char delta[64];
  // Only the height moves: 0.0750 becomes 0.1750, while the other two offsets are printed back as
  // read. A header without the line starts from zeros.
  std::snprintf(delta, sizeof(delta), "%14.4f%14.4f%14.4f", h + 0.1, e, n);
  // The inner call changes the antenna line and the outer one works on its result, so both labels
  // differ and both lines belong in the event record.
  return WithLine(WithLine(header, "ANT # / TYPE", FieldsLine(serial + "NONAME ANT", "ANT # / TYPE")),
                  "ANTENNA: DELTA H/E/N", FieldsLine(delta, "ANTENNA: DELTA H/E/N"));
}

// The header with the position 1.5 m further east in X.
Lines OtherPosition(const Lines& header) {
  double x = 0.0, y = 0.0, z = 0.0;
  for (const std::string& line : header) {
    if (LabelOfLine(line) == "APPROX POSITION XYZ") std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z);
  }
  char fields[64];
  // Y and Z are printed back as read. A header without the line starts from zeros and gets 1.5, 0,
  // 0.
  std::snprintf(fields, sizeof(fields), "%14.4f%14.4f%14.4f", x + 1.5, y, z);
  return WithLine(header, "APPROX POSITION XYZ", FieldsLine(fields, "APPROX POSITION XYZ"));
}

// The header with another receiver version (firmware), its serial and type
// kept.
Lines OtherFirmware(const Lines& header) {
  std::string receiver;
  for (const std::string& line : header) {
    // Serial and type fill the first 40 columns; the version comes after them.
    if (LabelOfLine(line) == "REC # / TYPE / VERS") receiver = line.substr(0, 40);
  }
  // Pads to 40 columns, also when the header has no receiver line, so "FW 9.87" stands in the
  // version field. The test later looks for that text in what the program says.
  receiver.resize(40, ' ');
  return WithLine(header, "REC # / TYPE / VERS", FieldsLine(receiver + "FW 9.87", "REC # / TYPE / VERS"));
}

// The lines of header with one of labels, in order.
Lines LinesWithLabels(const Lines& header, const Lines& labels) {
  // The result follows the order of the header and not that of labels, and it is in this order
  // that the lines are expected inside an event record.
  Lines found;
  for (const std::string& line : header) {
    if (std::find(labels.begin(), labels.end(), LabelOfLine(line)) != labels.end()) found.push_back(line);
  }
  return found;
}

enum class Change {
  kAntenna,        // pieces 2 and 3 have another antenna
  kPosition,       // piece 3 stands elsewhere
  kChangedBack,    // piece 2 has another antenna, piece 3 the first one again
  kNone,           // the same set-up throughout
  kRepeatedEpoch,  // as kAntenna, piece 2 beginning with piece 1's last epoch
  kFirmware,       // pieces 2 and 3 have another receiver version (joined as allowed)
};

// One file can appear in several cases, so it takes file, change and output together to tell them
// apart.
struct SetupCase {
  const char* folder;
  const char* file;
  Change change;
  const char* output;  // its name gives its form
};

std::string SetupCaseName(const ::testing::TestParamInfo<SetupCase>& info) {
  // Indexed by the value of Change, so the entries must stay in the order of the enumerators, with
  // one for each. File, kind and output together keep the names unique: the two kChangedBack cases
  // of the first file differ only in their output.
  static const char* const kinds[] = {"Antenna", "Position", "ChangedBack", "None", "RepeatedEpoch", "Firmware"};
  std::string name =
      std::string(info.param.file) + "_" + kinds[static_cast<int>(info.param.change)] + "_" + info.param.output;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class RinexSetupChangeTest : public ::testing::TestWithParam<SetupCase> {};

// Real files cut at epoch lines into three pieces, each under the original
// header with its set-up lines changed as the case says, joined shuffled:
// the joined data hold, before the first epoch written of each piece whose
// set-up changes, an event record (flag 4, at the piece's first epoch) with
// exactly its changed lines, and RTKLIB reads every epoch of the pieces.
TEST_P(RinexSetupChangeTest, ChangedLinesAreCarriedAndEveryEpochIsRead) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  if (!HaveConvbin()) GTEST_SKIP() << "convbin (RTKLIB) is not installed";
  const SetupCase c = GetParam();
  const std::string original = shared + "/" + c.folder + "/" + c.file;
  if (!testing_support::FileExists(original)) GTEST_SKIP() << original << " is missing";

  const Lines lines = SplitLines(ReadFile(original));
  size_t headerEnd = 0;
  while (headerEnd < lines.size() && LabelOfLine(lines[headerEnd]) != "END OF HEADER") ++headerEnd;
  ASSERT_LT(headerEnd, lines.size());
  const Lines header(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(headerEnd) + 1);
  const Lines data(lines.begin() + static_cast<std::ptrdiff_t>(headerEnd) + 1, lines.end());
  const bool rinex3 = std::atof(header[0].substr(0, 9).c_str()) >= 3.0;
  std::vector<size_t> epochs;
  for (size_t i = 0; i < data.size(); ++i) {
    if (rinex3 ? data[i].compare(0, 2, "> ") == 0 : StartsAnEpoch(data[i])) epochs.push_back(i);
  }
  // With six epochs the cuts fall at epochs 2 and 4, counted from 0, so each piece has at least
  // two. Piece 1 then still has an epoch of its own when its last one is repeated.
  ASSERT_GE(epochs.size(), 6u);
  const size_t second = epochs[epochs.size() / 3];
  size_t cuts[4] = {0, second, epochs[2 * epochs.size() / 3], data.size()};
  // Piece 2 from the epoch before its cut: piece 1's last.
  size_t piece2From = cuts[1];
  // With six epochs, piece 2 then starts at epoch 1 instead of 2. cuts[1] stays where it is, since
  // piece 1 still ends there and the joined data still continue from there.
  if (c.change == Change::kRepeatedEpoch) piece2From = epochs[epochs.size() / 3 - 1];

  // Each piece starts with the original header, so whatever a case doesn't touch is equal in all
  // three and must cause no record.
  Lines headers[3] = {header, header, header};
  switch (c.change) {
    case Change::kAntenna:
    case Change::kRepeatedEpoch:
      // Pieces 2 and 3 get the same antenna, so there is one change, at the start of piece 2, and
      // none between 2 and 3.
      headers[1] = headers[2] = OtherAntenna(header);
      break;
    case Change::kPosition:
      headers[2] = OtherPosition(header);
      break;
    case Change::kChangedBack:
      // Piece 3 keeps the original header, which makes two changes: to the other antenna and back
      // again.
      headers[1] = OtherAntenna(header);
      break;
    case Change::kFirmware:
      headers[1] = headers[2] = OtherFirmware(header);
      break;
    case Change::kNone:
      break;
  }
  TempDir dir;
  Lines pieces;
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(dir.File("piece" + std::to_string(i + 1) + ".obs"));
    const size_t from = i == 1 ? piece2From : cuts[i];
    std::string text;
    for (const std::string& l : headers[i]) {
      if (rinex3 && LabelOfLine(l) == "TIME OF FIRST OBS") {
        // Uses from and not the cut, so a piece 2 that repeats an epoch also states the earlier
        // start.
        text += TimeLine(data[from], l) + "\n";
      } else if (rinex3 && LabelOfLine(l) == "TIME OF LAST OBS") {
        size_t last = cuts[i + 1] - 1;
        while (data[last].compare(0, 2, "> ") != 0) --last;
        text += TimeLine(data[last], l) + "\n";
      } else {
        text += l + "\n";
      }
    }
    for (size_t k = from; k < cuts[i + 1]; ++k) text += data[k] + "\n";
    testing_support::WriteFile(pieces.back(), text);
  }

  const std::string output = dir.File(c.output);
  // Given only for the firmware case; the other cases run without it.
  const std::string allow = c.change == Change::kFirmware ? "--allow-firmware-change " : "";
  // Run without -q, unlike the joins above, because the messages in the log are checked below. The
  // order is again 3, 1, 2.
  const std::string command = std::string("\"" SPLICER_CLI_PATH "\" ") + allow + "-g 86400 -o \"" + output + "\" \"" +
                              pieces[2] + "\" \"" + pieces[0] + "\" \"" + pieces[1] + "\" > \"" +
                              dir.File("cli.log") + "\" 2>&1";
  const std::string log = dir.File("cli.log");
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
  const std::string said = ReadFile(log);

  // The record before piece i (1 or 2): its lines of the labels changed
  // against the piece before, timed at its first epoch.
  const auto record = [&](int i, const Lines& labels) {
    const Lines carried = LinesWithLabels(headers[i], labels);
    // For a repeated epoch this is the repeated one, so the record bears the time of piece 1's
    // last epoch although it is written after that epoch.
    const size_t from = i == 1 ? piece2From : cuts[i];
    // The time of its first epoch in the layout of RINEX 2 (I2 fields,
    // which some writers pad with zeros) or of RINEX 3.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0.0;
    // RINEX 3 needs the '>' skipped; in RINEX 2 the leading blank is passed over by the scan
    // itself. A year such as 05 is read as 5 and padded to two digits again below.
    std::sscanf(data[from].c_str() + (rinex3 ? 1 : 0), "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &sec);
    char epoch[64];
    // After the seconds come the flag 4 and the number of header lines that follow, three columns
    // wide: with two antenna lines the record line ends in "  4  2".
    std::snprintf(epoch, sizeof(epoch), rinex3 ? "> %04d %02d %02d %02d %02d%11.7f  4%3d" : " %02d %2d %2d %2d %2d%11.7f  4%3d",
                  y, mo, d, h, mi, sec, static_cast<int>(carried.size()));
    Lines event = {epoch};
    event.insert(event.end(), carried.begin(), carried.end());
    return event;
  };
  const Lines antenna = {"ANT # / TYPE", "ANTENNA: DELTA H/E/N"};
  // Built up in writing order: piece 1, a record if piece 2 changes, piece 2, a record if piece 3
  // changes, piece 3.
  Lines expected(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cuts[1]));
  Lines notices;
  if (c.change == Change::kAntenna || c.change == Change::kRepeatedEpoch || c.change == Change::kChangedBack) {
    // Also holds for the repeated epoch: the data before the record already contain it, and the
    // data after it go on from cuts[1], so it is expected once, from piece 1.
    const Lines event = record(1, antenna);
    expected.insert(expected.end(), event.begin(), event.end());
    notices.push_back("piece2.obs: set-up lines change from piece1.obs (ANT # / TYPE, ANTENNA: DELTA H/E/N)");
  }
  if (c.change == Change::kFirmware) {
    const Lines event = record(1, {"REC # / TYPE / VERS"});
    expected.insert(expected.end(), event.begin(), event.end());
    notices.push_back("piece2.obs: set-up lines change from piece1.obs (REC # / TYPE / VERS)");
    // Besides the notice of changed lines, a firmware change that was allowed has to be reported
    // with the new version.
    EXPECT_NE(said.find("piece2.obs has \"FW 9.87\": joined across the firmware change\n"), std::string::npos)
        << said;
  }
  expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(cuts[1]),
                  data.begin() + static_cast<std::ptrdiff_t>(cuts[2]));
  if (c.change == Change::kPosition || c.change == Change::kChangedBack) {
    // When the set-up changes back, the record carries the original antenna lines, since
    // headers[2] is the original header. Position changes carry the position line alone.
    const Lines event = record(2, c.change == Change::kPosition ? Lines{"APPROX POSITION XYZ"} : antenna);
    expected.insert(expected.end(), event.begin(), event.end());
    notices.push_back(c.change == Change::kPosition
                          ? "piece3.obs: set-up lines change from piece2.obs (APPROX POSITION XYZ)"
                          : "piece3.obs: set-up lines change from piece2.obs (ANT # / TYPE, ANTENNA: DELTA H/E/N)");
  }
  expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(cuts[2]), data.end());

  const std::string joined = DecodedText(output);
  Lines got = DataLines(joined);
  // Compact RINEX keeps no trailing blanks of data lines.
  for (Lines* side : {&got, &expected}) {
    // Both sides are trimmed, so the same comparison serves plain and compact outputs. A line of
    // blanks becomes empty, as npos + 1 is 0.
    for (std::string& line : *side) line.erase(line.find_last_not_of(' ') + 1);
  }
  EXPECT_EQ(got, expected);
  for (const std::string& notice : notices)
    EXPECT_NE(said.find(notice + ": carried as an event record\n"), std::string::npos) << notice << "\n" << said;
  // Counting every mention shows that there are no notices beyond the expected ones; with kNone
  // the count must be 0.
  size_t told = 0;
  for (size_t at = said.find("set-up lines change"); at != std::string::npos; at = said.find("set-up lines change", at + 1))
    ++told;
  EXPECT_EQ(told, notices.size()) << said;
  // The header is the first piece's: its set-up lines stand unchanged.
  const Lines setupLabels = {"ANT # / TYPE", "ANTENNA: DELTA H/E/N", "APPROX POSITION XYZ"};
  size_t joinedEnd = 0;
  const Lines joinedLines = SplitLines(joined);
  while (joinedEnd < joinedLines.size() && LabelOfLine(joinedLines[joinedEnd]) != "END OF HEADER") ++joinedEnd;
  // Guards against a later piece's antenna or position reaching the header, where it would wrongly
  // apply to the epochs of piece 1.
  EXPECT_EQ(LinesWithLabels(Lines(joinedLines.begin(), joinedLines.begin() + static_cast<std::ptrdiff_t>(joinedEnd)),
                            setupLabels),
            LinesWithLabels(header, setupLabels));

  // RTKLIB reads every epoch of the pieces (the repeated one once), from
  // the joined text (decoded where the output is compact).
  int inPieces = c.change == Change::kRepeatedEpoch ? -1 : 0;
  for (const std::string& piece : pieces)
    inPieces += EpochsRead(Convbin("-r rinex -o \"" + dir.File("piece.out") + "\" \"" + piece + "\"", dir));
  const std::string plain = dir.File("joined-text.obs");
  // convbin is given this decoded copy and not the output itself, so the check doesn't depend on
  // its handling of compact or compressed files.
  testing_support::WriteFile(plain, joined);
  const std::string console = Convbin("-r rinex -o \"" + dir.File("reread.obs") + "\" \"" + plain + "\"", dir);
  EXPECT_EQ(EpochsRead(console), inPieces) << console;
  // A second measure, independent of convbin's reading of the pieces: the number of epoch lines
  // found in the original. Epochs that convbin missed in the pieces and in the joined file alike
  // would show up here.
  EXPECT_EQ(EpochsRead(console), static_cast<int>(epochs.size())) << console;
}

// The outputs cover plain text, compact (.05d, .crx) and gzip forms, for RINEX 2 and RINEX 3
// sources. The cases are chosen one by one and not as every combination of file, change and form.
INSTANTIATE_TEST_SUITE_P(
    RealData, RinexSetupChangeTest,
    ::testing::Values(SetupCase{"rinex", "07590920.05o", Change::kAntenna, "joined.NUO"},
                      SetupCase{"rinex", "07590920.05o", Change::kPosition, "joined.NUO"},
                      SetupCase{"rinex", "07590920.05o", Change::kChangedBack, "joined.NUO"},
                      SetupCase{"rinex", "07590920.05o", Change::kNone, "joined.NUO"},
                      SetupCase{"rinex", "07590920.05o", Change::kRepeatedEpoch, "joined.NUO"},
                      SetupCase{"rinex", "07590920.05o", Change::kChangedBack, "joined.05d"},
                      SetupCase{"rinex", "07590920.05o", Change::kFirmware, "joined.05d"},
                      SetupCase{"rinex", "javad_20110115.obs", Change::kAntenna, "joined.obs.gz"},
                      SetupCase{"rinex3", "pdel0010.21o", Change::kAntenna, "joined.rnx"},
                      SetupCase{"rinex3", "pdel0010.21o", Change::kPosition, "joined.rnx"},
                      SetupCase{"rinex3", "pdel0010.21o", Change::kChangedBack, "joined.crx"},
                      SetupCase{"rinex3", "pdel0010.21o", Change::kRepeatedEpoch, "joined.crx.gz"},
                      SetupCase{"rinex3", "pdel0010.21o", Change::kFirmware, "joined.rnx"},
                      SetupCase{"rinex3", "ACOR00ESP_R_20213550000_01D_30S_MO.rnx", Change::kAntenna, "joined.rnx"}),
    SetupCaseName);

}  // namespace
