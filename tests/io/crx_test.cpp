// Compact RINEX encoder and decoder on invented RINEX 2 and 3 files: round
// trips of every feature (satellites coming and going, missing values,
// flags, clock offsets, jumps that start new arcs, events with header
// lines that change the types, more than 12 satellites in a RINEX 2 epoch)
// and refusal of damaged compact files and of input the encoder cannot hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "io/codec_test_data.h"
#include "io/codec/crx_decoder.h"
#include "io/codec/crx_encoder.h"
#include "io/codec/crx_format.h"

namespace {

using codec_test::Drain;
using codec_test::SameLines;

// F<width>.<decimals> as the compact tools print it: no zero before the
// point ("  -.250").
std::string Fixed(double value, int width, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // The zero goes before the padding, so that the width counts the shortened text: Fixed(-0.25, 8,
  // 3) prints "-0.250", becomes "-.250" and is filled up to "   -.250". Searching with rfind from
  // position 0 matches only at the start, so "10.5" keeps its zero.
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  // Text already as wide as the field or wider is returned uncut. The test also keeps the unsigned
  // subtraction from wrapping.
  if (s.size() < static_cast<size_t>(width)) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// A line of blanks alone becomes empty, which is how a record line with all its values missing
// stands in the invented files.
std::string Trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Observation values of one satellite, walking from epoch to epoch.
struct Walk {
  // One entry for each observation type, in the order of the header's types.
  std::vector<double> value;
  // Change per epoch in thousandths, from -1000000 to 1000000, so a value drifts by at most 1000
  // each epoch before noise and jumps.
  std::vector<double> rate;
};

// Invented observation files, made the way the decoder prints them (no
// trailing blanks), so that a round trip must give them back exactly.
class FileMaker {
 public:
  // The generator is used raw with %, not through the standard distributions, whose results differ
  // between libraries. One seed therefore gives the same file everywhere.
  explicit FileMaker(uint32_t seed) : m_random(seed) {}

  std::string Rinex2(int epochs) {
    std::string text;
    text += "     2.11           OBSERVATION DATA    M (MIXED)           RINEX VERSION / TYPE\n";
    text += "SPLICETEST          TESTLAB             20240101 000000 UTC PGM / RUN BY / DATE\n";
    text += "ALPHA                                                       MARKER NAME\n";
    // Twelve types take two header lines, nine and three. The count must agree with the types
    // variable below, which decides how many fields each satellite gets.
    text += "    12    L1    L2    C1    P1    P2    D1    D2    S1    S2# / TYPES OF OBSERV\n";
    text += "          C5    L5    S5                                    # / TYPES OF OBSERV\n";
    text += "                                                            END OF HEADER\n";
    int types = 12;
    for (int e = 0; e < epochs; ++e) {
      if (e == epochs / 2) {
        // A new site: the types change, announced in the event's header lines.
        text += "                            4  3\n";
        // The event line above announces three header lines, and exactly these three must follow
        // it. The types line stands between two comments, so it has to be found among lines that
        // change nothing.
        text += "THE TYPES CHANGE HERE                                       COMMENT\n";
        text += "     4    L1    C1    S1    D1                              # / TYPES OF OBSERV\n";
        text += "                                                            COMMENT\n";
        types = 4;
        m_walks.clear();
      }
      if (e == 3) text += " 24  1  1  0  0 10.0000000  5  0\n";  // an external event, no records
      const std::vector<std::string> sats = Satellites(e, true);
      char head[64];
      // Epochs are 10 seconds apart: epoch 7 is minute 1, second 10. Epoch 5 and each seventh one
      // after it carry flag 1 in place of 0. The head is 32 characters long, and the satellite
      // names start right after it.
      std::snprintf(head, sizeof head, " 24  1  1  0 %2d %10.7f  %c%3zu", e / 6, (e % 6) * 10.0, e % 7 == 5 ? '1' : '0',
                    sats.size());
      std::string line = head;
      for (size_t i = 0; i < sats.size() && i < 12; ++i) line += sats[i];
      // Every fourth epoch has no clock offset, so the offset keeps vanishing and coming back.
      if (e % 4 != 1) {
        // The 32 characters of the head and twelve names of three make 68, the column where the
        // clock offset starts.
        line.resize(68, ' ');
        // The sign changes on the way: epoch 0 gives " -.000076544", epoch 2 gives "  .000170368".
        line += Fixed(0.000123456 * (e + 1) - 0.0002, 12, 9);
      }
      text += Trimmed(line) + "\n";
      // Names from the thirteenth on go to continuation lines, indented by 32 blanks to stand
      // under the first twelve. With 17 satellites that is one more line with five names.
      for (size_t i = 12; i < sats.size(); i += 12) {
        line = std::string(32, ' ');
        for (size_t j = i; j < sats.size() && j < i + 12; ++j) line += sats[j];
        text += line + "\n";
      }
      for (const std::string& sat : sats) {
        const std::vector<std::string> fields = Fields(sat, types, e);
        // At most five fields go on a line, so 12 types take lines of 5, 5 and 2, and 4 types take
        // one. A line is written even when all its fields are missing, since readers count lines.
        for (int k = 0; k < types; k += 5) {
          line.clear();
          for (int j = k; j < types && j < k + 5; ++j) line += fields[static_cast<size_t>(j)];
          text += Trimmed(line) + "\n";
        }
      }
    }
    return text;
  }

  std::string Rinex3(int epochs, const char* version = "3.04") {
    std::string text;
    char first[128];
    // The version is right-aligned in nine characters, so "3.04" and "4.01" fill the same columns.
    std::snprintf(first, sizeof first, "%9s           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n",
                  version);
    text += first;
    text += "BETA                                                        MARKER NAME\n";
    // Thirteen of the 14 G types fit here and the last goes on a continuation line. The counts of
    // these lines are repeated as plain numbers where the records are made; change both together.
    text += "G   14 C1C L1C D1C S1C C2W L2W D2W S2W C5Q L5Q D5Q S5Q C1L  SYS / # / OBS TYPES\n";
    text += "       L1L                                                  SYS / # / OBS TYPES\n";
    text += "R    5 C1C L1C S1C C2P L2P                                  SYS / # / OBS TYPES\n";
    text += "E    4 C1C L1C D1C S1C                                      SYS / # / OBS TYPES\n";
    text += "                                                            END OF HEADER\n";
    for (int e = 0; e < epochs; ++e) {
      if (e == 4) {
        text += ">                              4  2\n";
        text += "A COMMENT INSIDE THE DATA                                   COMMENT\n";
        // Only E changes, from 4 types to 3, while G and R go on with their old types and arcs.
        // Fields notices the new count and starts the E walks afresh.
        text += "E    3 C1C L1C S1C                                          SYS / # / OBS TYPES\n";
      }
      const std::vector<std::string> sats = Satellites(e, false);
      char head[80];
      std::snprintf(head, sizeof head, "> 2024 05 06 00 %02d %10.7f  0%3zu", e / 2, (e % 2) * 30.0, sats.size());
      std::string line = head;
      if (e % 3 != 2) {
        // The epoch head ends at column 35, and blanks fill the gap up to column 41, where the
        // 15-character clock offset begins.
        line.resize(41, ' ');
        line += Fixed(-0.000000123456 * (e + 1), 15, 12);
      }
      text += Trimmed(line) + "\n";
      for (const std::string& sat : sats) {
        // The numbers repeat the header's type counts; E has 3 from epoch 4 on, the epoch before
        // which the event is written.
        const int types = sat[0] == 'G' ? 14 : sat[0] == 'R' ? 5 : (e >= 4 ? 3 : 4);
        const std::vector<std::string> fields = Fields(sat, types, e);
        line = sat;
        for (const std::string& f : fields) line += f;
        text += Trimmed(line) + "\n";
      }
    }
    return text;
  }

 private:
  // The epoch line and the records both follow the returned list, so their order agrees. In epochs
  // 0 to 2 G05 is away, in epochs 3 to 5 G04 and G09. Number 7 of each system also drops out for
  // single epochs (2, 6, 10). RINEX 2 epochs get 14 to 17 satellites, always more than fit on one
  // epoch line.
  std::vector<std::string> Satellites(int epoch, bool rinex2) {
    std::vector<std::string> sats;
    const char* systems = rinex2 ? "GR" : "GRE";
    for (const char* s = systems; *s != '\0'; ++s) {
      for (int prn = 1; prn <= 9; ++prn) {
        // Satellites set and rise: some leave for a while and come back.
        if ((prn + epoch / 3) % 5 == 0 && *s == 'G') continue;
        if (prn == 7 && epoch % 4 == 2) continue;
        char id[4];
        std::snprintf(id, sizeof id, "%c%02d", *s, prn);
        sats.push_back(id);
      }
    }
    return sats;
  }

  // Gives one 16-character field for each type: 14 for the value, then two flag characters. Each
  // call moves the satellite's walk on by one step, so it must be called once per satellite and
  // epoch. The walk moves even where the field is then printed as missing.
  std::vector<std::string> Fields(const std::string& sat, int types, int epoch) {
    Walk& walk = m_walks[sat];
    // True for a satellite seen for the first time, whose vectors are empty, and after an event
    // that changed its number of types.
    if (walk.value.size() != static_cast<size_t>(types)) {
      walk.value.assign(static_cast<size_t>(types), 0);
      walk.rate.assign(static_cast<size_t>(types), 0);
      for (int k = 0; k < types; ++k) {
        walk.value[static_cast<size_t>(k)] = static_cast<double>(m_random() % 2000000000) / 10.0 - 50000000.0;
        // The cast to double comes before the subtraction; in unsigned arithmetic a negative rate
        // would wrap around.
        walk.rate[static_cast<size_t>(k)] = static_cast<double>(m_random() % 2000001) - 1000000.0;
      }
    }
    std::vector<std::string> fields;
    for (int k = 0; k < types; ++k) {
      double& value = walk.value[static_cast<size_t>(k)];
      // The drift plus noise between -1 and 1 in steps of 0.001, so higher differences do not
      // simply become zero.
      value += walk.rate[static_cast<size_t>(k)] / 1000.0 + static_cast<double>(m_random() % 2001) / 1000.0 - 1.0;
      if (m_random() % 97 == 0) value += 30000000.0;  // a jump: a new arc
      // One draw in 20 picks each special case: 0 a missing value, 1 a small one, 2 and 3 a first
      // flag of '1' or '4'. The other 16 leave that flag blank.
      const unsigned roll = m_random() % 20;
      std::string field;
      if (roll == 0) {
        field = std::string(16, ' ');  // missing
      } else if (roll == 1) {
        // Gives -0.999 to 0.999, the numbers printed without a zero before the point. The walk
        // itself is untouched, so the next epoch leaps back to its large value.
        field = Fixed(static_cast<double>(m_random() % 1999) / 1000.0 - 0.999, 14, 3) + "  ";  // |v| < 1
      } else {
        field = Fixed(value, 14, 3);
        const char lli = roll == 2 ? '1' : roll == 3 ? '4' : ' ';
        // The second flag is blank in a regular pattern and otherwise a random digit from 1 to 9,
        // so it often changes between epochs.
        const char ssi = (epoch + k) % 9 == 0 ? ' ' : static_cast<char>('1' + (m_random() % 9));
        field += lli;
        field += ssi;
      }
      fields.push_back(field);
    }
    return fields;
  }

  // All values come from this one sequence, so adding or removing a draw anywhere changes the rest
  // of the file.
  std::mt19937 m_random;
  // Keyed by satellite name and kept while a satellite is away, so it comes back close to the
  // value it left with.
  std::map<std::string, Walk> m_walks;
};

// Both texts end up in the compact header. Fixed, they let tests compare compact files byte by
// byte and against text written by hand.
codec::CrxOptions FixedOptions() {
  codec::CrxOptions options;
  options.program = "SPLICETEST";
  options.date = "01-Jan-24 00:00";
  return options;
}

// Feeds the text to the encoder in writes of chunk bytes. Tests of refused input look for the
// error message in the returned string.
std::string Encode(const std::string& rinex, size_t chunk = 65536) {
  return codec_test::Through(
      [](std::unique_ptr<codec::ByteSink> inner) { return codec::MakeCrxEncoder(std::move(inner), FixedOptions()); },
      rinex, chunk);
}

std::string Decode(const std::string& compact, std::string& error, size_t inChunk = SIZE_MAX, size_t outChunk = 65536) {
  auto source = codec::MakeCrxDecoder(std::make_unique<codec::MemorySource>(compact, inChunk));
  const std::string text = Drain(*source, outChunk);
  // Asked only after the source has been drained, since damage shows up while reading. A good run
  // clears the error, so one variable can serve several calls.
  error = source->Failed() ? source->Error() : std::string();
  return text;
}


TEST(CrxRoundTripTest, InventedFilesComeBackExactly) {
  struct Case {
    const char* what;
    std::string rinex;
    const char* version;  // the compact version line's start
  };
  // The RINEX 2 file changes its types at epoch 20, the RINEX 3 and 4 files at epoch 4, so all
  // three cross such an event. RINEX 4 is expected to use the same compact version as RINEX 3.
  const std::vector<Case> cases = {
      {"RINEX 2.11", FileMaker(1).Rinex2(40), "1.0"},
      {"RINEX 3.04", FileMaker(2).Rinex3(30), "3.0"},
      {"RINEX 4.01", FileMaker(3).Rinex3(12, "4.01"), "3.0"},
  };
  for (const Case& c : cases) {
    const std::string compact = Encode(c.rinex);
    ASSERT_EQ(compact.substr(0, 3), c.version) << c.what << ": " << compact.substr(0, 200);
    EXPECT_LT(compact.size(), c.rinex.size()) << c.what;
    std::string error;
    EXPECT_TRUE(SameLines(Decode(compact, error), c.rinex)) << c.what;
    EXPECT_EQ(error, "") << c.what;
  }
}

TEST(CrxRoundTripTest, PiecesOfAnySizeGiveTheSameBytes) {
  const std::string rinex = FileMaker(4).Rinex3(8);
  const std::string compact = Encode(rinex);
  // One byte at a time splits the input at every possible place, and 1000 bytes span several
  // lines. Writes to the encoder, input to the decoder and reads from it are each varied on their
  // own.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{80}, size_t{1000}}) {
    EXPECT_EQ(Encode(rinex, chunk), compact) << "writes of " << chunk;
    std::string error;
    EXPECT_TRUE(SameLines(Decode(compact, error, chunk), rinex)) << "input pieces of " << chunk;
    EXPECT_TRUE(SameLines(Decode(compact, error, SIZE_MAX, chunk), rinex)) << "reads of " << chunk;
  }
}

TEST(CrxRoundTripTest, CarriageReturnsAndTrailingBlanksOfTheInputAreDropped) {
  const std::string rinex = FileMaker(5).Rinex2(5);
  std::string loose;
  for (size_t at = 0; at < rinex.size();) {
    const size_t end = rinex.find('\n', at);
    const std::string line = rinex.substr(at, end - at);
    // Lines of more than 60 characters, the header lines among them, get only CR LF. Shorter ones
    // get three blanks as well.
    const bool header = line.size() > 60;
    loose += line + (header ? "" : "   ") + "\r\n";
    at = end + 1;
  }
  // A line ending in more than one CR loses them all, so that encoding
  // what was decoded gives the same compact bytes again.
  const size_t second = loose.find('\n') + 1;
  loose.insert(loose.find('\r', second), "\r\r");
  std::string error;
  const std::string compact = Encode(loose);
  const std::string back = Decode(compact, error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(SameLines(back, rinex));
  EXPECT_EQ(Encode(back), compact);
}

TEST(CrxRoundTripTest, SatelliteNamesEndingInBlanksComeBack) {
  // The compact epoch line loses its trailing blanks, and with them the end
  // of a last satellite name like "G1 ", in full lines and in differences.
  const std::string rinex =
      "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
      "     1    C1                                                # / TYPES OF OBSERV\n"
      "                                                            END OF HEADER\n"
      " 24  1  1  0  0  0.0000000  0  2G01G1\n"
      "      1000.000\n"
      "      2000.000\n"
      " 24  1  1  0  0 30.0000000  0  2G01G1\n"
      "      1001.000\n"
      "      2001.000\n"
      " 24  1  1  0  1  0.0000000  0  3G01G02G\n"
      "      1002.000\n"
      "      2002.000\n"
      "      3002.000\n";
  std::string error;
  // The second epoch repeats the names and the third replaces "G1 " by "G02" and adds "G  ", so
  // short names are tested both unchanged and in a changed list.
  EXPECT_TRUE(SameLines(Decode(Encode(rinex), error), rinex));
  EXPECT_EQ(error, "");
}

TEST(CrxEncoderTest, WritesDifferencesOfOrderThreeAndNewArcsAfterGaps) {
  // The fourth digit after the point is a flag, not a decimal: "1000.0001" is the value 1000.000
  // followed by flag 1. C1C is missing in the third epoch, which is the gap.
  const std::string rinex =
      "     3.04           OBSERVATION DATA    G                   RINEX VERSION / TYPE\n"
      "G    2 L1C C1C                                              SYS / # / OBS TYPES\n"
      "                                                            END OF HEADER\n"
      "> 2024 05 06 00 00  0.0000000  0  1\n"
      "G01      1000.0001       2000.000 7\n"
      "> 2024 05 06 00 00 30.0000000  0  1\n"
      "G01      1001.0001       2004.000 7\n"
      "> 2024 05 06 00 01  0.0000000  0  1\n"
      "G01      1003.0001\n"
      "> 2024 05 06 00 01 30.0000000  0  1\n"
      "G01      1006.0001       2010.000 7\n"
      "> 2024 05 06 00 02  0.0000000  0  1\n"
      "G01      1010.0001       2011.000 7\n";
  // Values x 1000 and their differences of rising order (then order 3);
  // a gap starts a new arc; flags go as text differences ("&": became a
  // blank), given in full for a satellite seen for the first time.
  const std::string expected =
      "3.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n"
      "SPLICETEST                              01-Jan-24 00:00     CRINEX PROG / DATE\n"
      "     3.04           OBSERVATION DATA    G                   RINEX VERSION / TYPE\n"
      "G    2 L1C C1C                                              SYS / # / OBS TYPES\n"
      "                                                            END OF HEADER\n"
      "> 2024 05 06 00 00  0.0000000  0  1      G01\n"
      "\n"
      "3&1000000 3&2000000 1&&7\n"
      "                   3\n"
      "\n"
      "1000 4000\n"
      "                 1 &\n"
      "\n"
      "1000     &\n"
      "                   3\n"
      "\n"
      "0 3&2010000    7\n"
      "                 2 &\n"
      "\n"
      "0 1000\n";
  // L1C runs 1000000, 1001000, 1003000, 1006000, 1010000. The file holds the start, the first
  // difference 1000, the second 1000, then third differences of 0. C1C starts again after its gap
  // with 3&2010000. The empty line after each epoch line is the place of the clock offset.
  EXPECT_TRUE(SameLines(Encode(rinex), expected));
  std::string error;
  // Decoding the text written by hand, not the encoder's output, keeps a mistake shared by both
  // from passing unnoticed.
  EXPECT_TRUE(SameLines(Decode(expected, error), rinex));
}

// head with G declared with 999 types, and an epoch of 101 G satellites:
// 100,899 values in one epoch.
std::string Huge(const std::string& head) {
  std::string text = head;
  const size_t end = text.find("                                                            END OF HEADER");
  // The line goes in after the head's own G line, so the later count of 999 has to take effect.
  // One type name is enough, as the count alone makes the epoch huge.
  text.insert(end, "G  999 C1C                                                  SYS / # / OBS TYPES\n");
  std::string sats;
  for (int prn = 0; prn <= 100; ++prn) {
    char id[8];
    std::snprintf(id, sizeof id, "G%02d", prn % 100);
    // The 101st name has no two-digit number left; "G 1" still fills three characters and differs
    // from "G01" as text.
    sats += prn == 100 ? std::string("G 1") : std::string(id);
  }
  return text + "> 2024 05 06 00 00  0.0000000  0101      " + sats + "\n\n";
}

TEST(CrxDecoderTest, DamagedFilesFailNamingLineAndOffset) {
  const std::string head =
      "3.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n"
      "SPLICETEST                              01-Jan-24 00:00     CRINEX PROG / DATE\n"
      "     3.04           OBSERVATION DATA    G                   RINEX VERSION / TYPE\n"
      "G    2 C1C L1C                                              SYS / # / OBS TYPES\n"
      "                                                            END OF HEADER\n";
  // Most cases continue from here with an empty clock line and then the line of G01. The last case
  // stops after the clock line, so the satellite's line is missing.
  const std::string epoch = "> 2024 05 06 00 00  0.0000000  0  1      G01\n";
  struct Case {
    const char* what;
    std::string compact;
    const char* error;
  };
  // Cutting 61 bytes off the head leaves 13 blanks of its last line, without the label. In the
  // case of the value too wide for its field, 123456789012345 thousandths print as
  // 123456789012.345, 16 characters where the field has 14.
  const std::vector<Case> cases = {
      {"not compact", "     3.04           OBSERVATION DATA    G                   RINEX VERSION / TYPE\n",
       "not a compact RINEX file"},
      {"unknown version", "2.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n", "version"},
      {"header cut off", head.substr(0, head.size() - 61), "END OF HEADER"},
      {"difference before any full epoch line", head + "                   3\n\n1 2\n", "before any full one"},
      {"arc start missing", head + epoch + "\n3&1 5\n", "before the start of its arc"},
      {"order beyond 5", head + epoch + "\n6&1\n", "bad arc start"},
      {"more values than any receiver records", Huge(head), "more values"},
      {"bad number", head + epoch + "\n3&1 3&x\n", "bad number"},
      {"value beyond its field", head + epoch + "\n3&900000000000000000\n" + "\n\n900000000000000000\n" +
                                   "\n\n900000000000000000\n" + "\n\n900000000000000000\n" + "\n\n900000000000000000\n",
       "does not fit"},
      {"value too wide for its field", head + epoch + "\n3&123456789012345\n", "does not fit"},
      {"satellite without types", head + "> 2024 05 06 00 00  0.0000000  0  1      R01\n\n3&1\n", "without observation types"},
      {"cut off inside an epoch", head + epoch + "\n", "cut off"},
  };
  for (const Case& c : cases) {
    std::string error;
    Decode(c.compact, error);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": \"" << error << "\"";
    EXPECT_NE(error.find("at byte "), std::string::npos) << c.what << ": \"" << error << "\"";
  }
}

TEST(CrxDecoderTest, CutOffFileNamesItsEnd) {
  const std::string compact = Encode(FileMaker(6).Rinex3(10));
  const size_t cut = compact.size() * 2 / 3;
  // The cut is moved to a line end, so no line is torn and only the unfinished epoch can give it
  // away. With another seed or epoch count, the cut must still fall inside an epoch.
  const size_t lineEnd = compact.find('\n', cut);
  const std::string shorter = compact.substr(0, lineEnd + 1);
  std::string error;
  Decode(shorter, error);
  ASSERT_NE(error, "");
  EXPECT_NE(error.find("at byte " + std::to_string(shorter.size())), std::string::npos) << error;
}

TEST(CrxDecoderTest, AcceptsHigherOrdersAndLineEndsWithCarriageReturns) {
  // Order 5 as other writers may choose, and CR LF line ends.
  const std::string compact =
      "1.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\r\n"
      "OTHERTOOL                               01-Jan-24 00:00     CRINEX PROG / DATE\r\n"
      "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\r\n"
      "     1    C1                                                # / TYPES OF OBSERV\r\n"
      "                                                            END OF HEADER\r\n"
      "&24  1  1  0  0  0.0000000  0  1G01\r\n"
      "\r\n"
      "5&1000\r\n"
      "                 1\r\n"
      "\r\n"
      "1\r\n"
      "                 2\r\n"
      "\r\n"
      "1\r\n";
  // The arc starts at 1000, the first difference 1 gives 1001, and the second difference 1 raises
  // the step to 2 and gives 1003. Fewer values than the order must already decode.
  std::string error;
  const std::string text = Decode(compact, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(text,
            "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
            "     1    C1                                                # / TYPES OF OBSERV\n"
            "                                                            END OF HEADER\n"
            " 24  1  1  0  0  0.0000000  0  1G01\n"
            "         1.000\n"
            " 24  1  1  0  0  1.0000000  0  1G01\n"
            "         1.001\n"
            " 24  1  1  0  0  2.0000000  0  1G01\n"
            "         1.003\n");
}

TEST(CrxEncoderTest, RefusesWhatItCannotHoldNamingTheLine) {
  const std::string head =
      "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
      "     2    C1    L1                                          # / TYPES OF OBSERV\n"
      "                                                            END OF HEADER\n";
  struct Case {
    const char* what;
    std::string rinex;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"not RINEX", "hello\n", "not a RINEX observation file"},
      {"navigation file", "     2.11           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
                          "                                                            END OF HEADER\n"
                          " 1 24  1  1  0  0  0.0 1.0D-04\n",
       "line 3"},
      {"no end of header", head.substr(0, head.size() - 61), "END OF HEADER"},
      {"not an epoch line", head + "garbage\n", "not an epoch line"},
      {"value with four decimals", head + " 24  1  1  0  0  0.0000000  0  1G01\n     1000.0001  2000.000\n",
       "cannot hold"},
      {"cut off inside an epoch", head + " 24  1  1  0  0  0.0000000  0  2G01G02\n      1000.000      2000.000\n",
       "cut off"},
      {"\"&\" as a flag", head + " 24  1  1  0  0  0.0000000  0  1G01\n      1000.000 &    2000.000\n", "as a flag"},
      {"\"&\" in an epoch line", head + " 24  1  1  0  0  0.0000000  0  1G&1\n      1000.000      2000.000\n",
       "in an epoch line"},
      {"CR inside a data line", head + " 24  1  1  0  0  0.0000000  0  1G01\n      1000.000 \r    2000.000\n",
       "carriage return"},
  };
  for (const Case& c : cases) {
    const std::string out = Encode(c.rinex);
    EXPECT_NE(out.find(c.error), std::string::npos) << c.what << ": \"" << out.substr(0, 300) << "\"";
    EXPECT_NE(out.find("RINEX line "), std::string::npos) << c.what << ": \"" << out.substr(0, 300) << "\"";
  }
}

}  // namespace

// An observation's field as the compact tools print it: F14.3 with no zero
// before the point, right-aligned; false where it does not fit. The quick
// writer and the general one agree with printf across every digit count,
// the groups of four it converts and the 32-bit edge.
TEST(CrxFormatTest, ObservationFieldsAreWrittenAsPrintfWouldWithoutALeadingZero) {
  const auto expected = [](int64_t value) {
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[40];
    if (magnitude < 1000)
      std::snprintf(digits, sizeof digits, "%s.%03u", value < 0 ? "-" : "", static_cast<unsigned>(magnitude));
    else
      std::snprintf(digits, sizeof digits, "%s%llu.%03u", value < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 1000), static_cast<unsigned>(magnitude % 1000));
    const std::string text = digits;
    return text.size() > 14 ? std::string() : std::string(14 - text.size(), ' ') + text;
  };
  std::vector<int64_t> values = {0, 1, 999, 1000, 9999, 10000, 99999999, 100000000, 123456789012,
                                 9999999999999, 10000000000000, 99999999999999, 100000000000000,
                                 int64_t{4294967295} * 1000 + 999, int64_t{4294967296} * 1000,
                                 int64_t{9999999999} * 1000 + 999, INT64_MAX};
  for (int64_t power = 1; power < 1000000000000000; power *= 10) {
    values.push_back(power - 1);
    values.push_back(power);
    values.push_back(power * 3 + 7);
  }
  std::mt19937_64 random(7);
  for (int k = 0; k < 2000; ++k) values.push_back(static_cast<int64_t>(random() % 40000000000000));
  const size_t count = values.size();
  for (size_t k = 0; k < count; ++k) values.push_back(-values[k]);
  values.push_back(INT64_MIN);
  for (int64_t value : values) {
    const std::string want = expected(value);
    char quick[14], general[14];
    const bool quickFits = codec::crx::WriteObservation(quick, value);
    const bool generalFits = codec::crx::WriteFixed(general, value, 3, 14);
    EXPECT_EQ(quickFits, !want.empty()) << value;
    EXPECT_EQ(generalFits, !want.empty()) << value;
    if (quickFits && !want.empty()) EXPECT_EQ(std::string(quick, 14), want) << value;
    if (generalFits && !want.empty()) EXPECT_EQ(std::string(general, 14), want) << value;
  }
}
