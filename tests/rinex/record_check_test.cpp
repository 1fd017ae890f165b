// Every observation record is checked on its way through the copy: a
// damaged record is left out with a notice naming the file and its line,
// every other record is written in order, and a strict join is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "io/codec/open_stream.h"
#include "io/progress.h"
#include "io/text_copy.h"
#include "io/text_reader.h"
#include "io/text_writer.h"
#include "job/join_job.h"
#include "join/status.h"
#include "rinex/record_check.h"
#include "rinex/rinex_join.h"
#include "rinex/rinex_obs_file.h"
#include "support/rinex_pieces.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::DecodedFile;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::Records;
using testing_support::SplitRecords;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

// The header and records [from, to) of split, record leaveOut left out.
std::string Text(const Records& split, size_t from, size_t to, size_t leaveOut = SIZE_MAX) {
  std::string text = split.header;
  for (size_t k = from; k < to; ++k) {
    if (k != leaveOut) text += split.records[k];
  }
  return text;
}

size_t CountLines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

enum class Form { kPlain, kCompact };

// text in form; "" when the encoder refuses it (error tells why).
std::string Encoded(const std::string& text, Form form, std::string& error) {
  if (form == Form::kPlain) return text;
  codec::StreamForm stream;
  stream.crxVersion = 3;
  codec::SinkOptions options;
  options.pipe = false;
  options.crx.date = "01-Jan-24 00:00";
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* out = memory.get();
  auto sink = codec::StackSink(std::move(memory), stream, options);
  if (!sink->Write(text.data(), text.size()) || !sink->Finish()) {
    error = sink->Error();
    return std::string();
  }
  return out->Data();
}

// The data lines, trailing blanks aside (compact RINEX does not keep them).
Lines Data(const std::string& text) {
  Lines lines = DataLines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

struct Outcome {
  int status = -1;
  std::string detail;
  Lines notices;
};

Outcome Join(const Lines& inputs, const std::string& output, bool strict = false) {
  JoinJob job(nullptr, JoinRinexFiles);
  job.m_pFiles = &inputs;
  job.m_strOutput = output;
  job.m_nMaxGap = 120;
  job.m_bRinex = 1;
  job.m_bStrict = strict;
  JoinRinexFiles(&job);
  return Outcome{job.GetStatus(), job.GetDetail(), job.GetNotices()};
}

// The damages put into one record.
enum class Damage {
  kNulLine,        // a line of 200 NUL bytes before the record (the record itself stays)
  kNulInData,      // NUL bytes in one of its observation lines
  kCount999,       // the epoch announces 999 satellites
  kCountPlusOne,   // one satellite more than it has data for
  kNegativeCount,  // a count of -1
  kEarlier,        // the time of the epoch two before it
  kMonth13,
  kHour25,
  kFlag9,
  kLongLine        // 300 more characters on one of its observation lines
};

struct DamageCase {
  const char* name;
  Damage damage;
  const char* says;  // in the notice
};

const DamageCase kDamages[] = {
    {"200 NUL bytes between records", Damage::kNulLine, "the line holds NUL bytes; left out"},
    {"NUL bytes in an observation line", Damage::kNulInData, "holds NUL bytes; lines "},
    {"999 satellites announced", Damage::kCount999, "the epoch announces 999 satellites"},
    {"one satellite more than data", Damage::kCountPlusOne, " follow; lines "},
    {"negative count", Damage::kNegativeCount, "the epoch line gives a negative count, -1"},
    {"earlier than the epoch before", Damage::kEarlier, "the epoch is not later than the one before it"},
    {"month 13", Damage::kMonth13, "the epoch line gives month 13"},
    {"hour 25", Damage::kHour25, "the epoch line gives hour 25"},
    {"unknown flag 9", Damage::kFlag9, "the epoch line gives an unknown event flag, 9"},
    {"a line longer than RINEX lines are", Damage::kLongLine, " characters, more than a line of this file can"},
};

// Columns (0-based) of the epoch line's fields.
struct Layout {
  size_t month, hour, flag, count, timeEnd;
};
Layout LayoutOf(bool rinex3) { return rinex3 ? Layout{7, 13, 31, 32, 29} : Layout{4, 10, 28, 29, 26}; }

// An observation line of record (not its epoch line nor a continuation of
// its satellite list): its offset in record.
size_t DataLineAt(const std::string& record) {
  size_t at = record.find('\n') + 1;
  while (at < record.size() && record.compare(at, 32, std::string(32, ' ')) == 0) at = record.find('\n', at) + 1;
  return at;
}

// Puts damage into record k of split (whose records follow each other at
// an even interval). False when that record cannot take it.
bool Apply(Records& split, size_t k, Damage damage) {
  std::string& record = split.records[k];
  const bool rinex3 = record[0] == '>';
  const Layout at = LayoutOf(rinex3);
  const int count = std::stoi(record.substr(at.count, 3));
  switch (damage) {
    case Damage::kNulLine:
      record.insert(0, std::string(200, '\0') + "\n");
      return true;
    case Damage::kNulInData:
      record.replace(DataLineAt(record) + 3, 10, std::string(10, '\0'));
      return true;
    case Damage::kCount999:
      record.replace(at.count, 3, "999");
      return true;
    case Damage::kCountPlusOne: {
      if (rinex3) {
        char text[16];
        std::snprintf(text, sizeof text, "%3d", count + 1);
        record.replace(at.count, 3, text);
        return true;
      }
      // RINEX 2 lists the satellites, 12 to a line: one more at the end of
      // the list, on a line of its own after 12.
      char text[16];
      std::snprintf(text, sizeof text, "%3d", count + 1);
      record.replace(at.count, 3, text);
      size_t line = 0;
      for (int k = 1; k <= (count - 1) / 12; ++k) line = record.find('\n', line) + 1;
      const size_t lineEnd = record.find_first_of("\r\n", line);
      const size_t end = line + 32 + 3 * static_cast<size_t>(count % 12 == 0 ? 12 : count % 12);
      if (count % 12 == 0) {
        const size_t next = record.find('\n', line) + 1;
        record.insert(next, std::string(32, ' ') + "G99" + record.substr(lineEnd, next - lineEnd));
      } else if (lineEnd <= end) {
        record.insert(lineEnd, std::string(end - lineEnd, ' ') + "G99");
      } else if (record.compare(end, 3, "   ") == 0) {
        record.replace(end, 3, "G99");
      } else {
        return false;
      }
      return true;
    }
    case Damage::kNegativeCount:
      record.replace(at.count, 3, " -1");
      return true;
    case Damage::kEarlier:
      if (k < 2) return false;
      record.replace(0, at.timeEnd, split.records[k - 2].substr(0, at.timeEnd));
      return true;
    case Damage::kMonth13:
      record.replace(at.month, 2, "13");
      return true;
    case Damage::kHour25:
      record.replace(at.hour, 2, "25");
      return true;
    case Damage::kFlag9:
      record[at.flag] = '9';
      return true;
    case Damage::kLongLine: {
      const size_t line = DataLineAt(record);
      record.insert(record.find_first_of("\r\n", line), std::string(300, '7'));
      return true;
    }
  }
  return false;
}

bool AnyStartsWith(const Lines& notices, const std::string& start, const std::string& says) {
  for (const std::string& notice : notices) {
    if (notice.compare(0, start.size(), start) == 0 && notice.find(says) != std::string::npos) return true;
  }
  return false;
}

// One source of records to damage, cut into two pieces that are joined.
struct Source {
  std::string name;
  std::string text;  // the RINEX text
  Form form;
};

// For every damage: the record in the middle of the first piece damaged, the
// join leaves it out with a notice naming the piece and the record's line,
// keeps every other record in order, and a strict join refuses (nothing
// written).
void CheckDamages(const Source& source) {
  const Records whole = SplitRecords(source.text);
  ASSERT_GE(whole.records.size(), 8u) << source.name;
  const size_t cut = whole.records.size() / 2;
  const bool compact = source.form == Form::kCompact;
  const std::string suffix = compact ? ".crx" : (whole.records[0][0] == '>' ? ".rnx" : ".obs");
  for (const DamageCase& c : kDamages) {
    SCOPED_TRACE(source.name + ": " + c.name);
    Records damaged = whole;
    size_t k = cut / 2;
    while (k + 1 < cut && !Apply(damaged, k, c.damage)) {
      damaged = whole;
      ++k;
    }
    ASSERT_LT(k + 1, cut);
    const size_t line = CountLines(Text(damaged, 0, k)) + 1;
    TempDir dir;
    const Lines inputs = {dir.File("first" + suffix), dir.File("second" + suffix)};
    std::string error;
    const std::string first = Encoded(Text(damaged, 0, cut), source.form, error);
    if (first.empty()) {
      // The compact encoder takes no such text: nothing to join.
      std::printf("%s, %s: the compact encoder refuses the damaged text (%s)\n", source.name.c_str(), c.name,
                  error.c_str());
      continue;
    }
    WriteFile(inputs[0], first);
    WriteFile(inputs[1], Encoded(Text(whole, cut, whole.records.size()), source.form, error));
    const std::string output = dir.File("joined.obs");
    const Outcome o = Join(inputs, output);
    if (compact && Data(DecodedFile(inputs[0])) == Data(Text(whole, 0, cut))) {
      std::printf("%s, %s: the compact encoding does not keep the damage\n", source.name.c_str(), c.name);
      continue;
    }
    if (compact && o.status != JOIN_DONE) {
      // The decoder refuses the damage itself: the join names the file.
      EXPECT_NE(o.detail.find("first.crx"), std::string::npos) << o.detail;
      EXPECT_FALSE(FileExists(output));
      continue;
    }
    ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
    const bool recordStays = c.damage == Damage::kNulLine;
    EXPECT_EQ(Data(DecodedFile(output)), Data(Text(whole, 0, whole.records.size(), recordStays ? SIZE_MAX : k)));
    EXPECT_TRUE(AnyStartsWith(o.notices, "first" + suffix + " line " + std::to_string(line), c.says))
        << "line " << line << ": " << ::testing::PrintToString(o.notices);
    const std::string refused = dir.File("strict.obs");
    const Outcome strict = Join(inputs, refused, true);
    EXPECT_EQ(strict.status, JOIN_LEFT_OUT) << strict.detail;
    EXPECT_NE(strict.detail.find("first" + suffix + " line " + std::to_string(line)), std::string::npos)
        << strict.detail;
    EXPECT_FALSE(FileExists(refused));
  }
}

RinexGenOptions Generated(double version) {
  RinexGenOptions options;
  options.version = version;
  options.epochs = 24;
  options.timeOfLastObs = false;
  options.satellites = 9;
  options.satellitesPerSystem = 3;
  options.signalsPerSystem = 2;
  return options;
}

TEST(RecordCheck, DamagedRecordsOfSmallFilesAreLeftOutWithANotice) {
  CheckDamages({"RINEX 2", MakeRinexObs(Generated(2.11)), Form::kPlain});
  CheckDamages({"RINEX 3", MakeRinexObs(Generated(3.04)), Form::kPlain});
  CheckDamages({"RINEX 2 compact", MakeRinexObs(Generated(2.11)), Form::kCompact});
  CheckDamages({"RINEX 3 compact", MakeRinexObs(Generated(3.04)), Form::kCompact});
}

TEST(RecordCheck, DamagedRecordsOfRealFilesAreLeftOutWithANotice) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "../shared/data is not there: damaged real files not tested";
  struct Real {
    const char* path;
    Form form;
  };
  const Real reals[] = {
      {"/rinex/07590920.05o", Form::kPlain},
      {"/rinex/javad_20110115.obs", Form::kCompact},
      {"/rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx", Form::kPlain},
      // RINEX 4 in compact RINEX: damaged in its decoded text, encoded again.
      {"/crx/KMS300DNK_R_20221591000_01H_30S_MO.crx", Form::kCompact},
  };
  std::string missing;
  for (const Real& real : reals) {
    const std::string path = shared + real.path;
    if (!FileExists(path)) {
      missing += std::string(" ") + real.path;
      continue;
    }
    CheckDamages({real.path, DecodedFile(path), real.form});
  }
  if (!missing.empty()) GTEST_SKIP() << "not in ../shared/data, not tested:" << missing;
}

struct NoProgress : ProgressSink {
  void SetFraction(double) override {}
  bool IsCancelRequested() const override { return false; }
};

// The copy through the check, with reading blocks of blockSize: what it
// writes and the notices.
std::string CheckedCopy(const std::string& text, size_t blockSize, Lines& notices) {
  TempDir dir;
  WriteFile(dir.File("in.obs"), text);
  GPSRinexObsFile file(dir.File("in.obs"));
  std::unique_ptr<RinexObsHeader> header = file.ReadObsHeader();
  EXPECT_NE(header, nullptr);
  if (header == nullptr) return std::string();
  TextReader reader(blockSize);
  TextWriter writer;
  std::FILE* out = std::fopen(dir.File("out.obs").c_str(), "wb");
  EXPECT_TRUE(reader.Open(dir.File("in.obs")) && out != nullptr && writer.Adopt(out, codec::StreamForm(), "out.obs"));
  RinexRecordCheck check(*header, "in.obs", header->m_lines.size() + 1);
  NoProgress sink;
  JoinProgress progress(sink, 0);
  EXPECT_EQ(CopyTextRange(reader, writer, header->m_nDataStart, UINT64_MAX, progress, &check), COPY_DONE);
  EXPECT_TRUE(writer.Close());
  reader.Close();
  notices = check.Notices();
  return ReadFile(dir.File("out.obs"));
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Lines that span reading blocks, a CR LF split between two blocks, a
// damaged record across a block's end: the same output and notices
// whatever the block size.
TEST(RecordCheck, TheCopyIsTheSameWhateverTheBlockSize) {
  for (double version : {2.11, 3.04}) {
    SCOPED_TRACE(version);
    Records split = SplitRecords(MakeRinexObs(Generated(version)));
    ASSERT_TRUE(Apply(split, 3, Damage::kCount999));
    ASSERT_TRUE(Apply(split, 6, Damage::kNulInData));
    ASSERT_TRUE(Apply(split, 9, Damage::kLongLine));
    ASSERT_TRUE(Apply(split, 12, Damage::kEarlier));
    for (const std::string& text : {Text(split, 0, split.records.size()), WithCrLf(Text(split, 0, split.records.size()))}) {
      Lines big;
      const std::string expected = CheckedCopy(text, TextReader::kDefaultBlock, big);
      EXPECT_EQ(big.size(), 4u) << ::testing::PrintToString(big);
      std::string kept = split.header;
      for (size_t k = 0; k < split.records.size(); ++k) {
        if (k != 3 && k != 6 && k != 9 && k != 12) kept += split.records[k];
      }
      EXPECT_EQ(Data(split.header + expected), Data(kept));
      for (size_t block : {256u, 257u, 300u, 999u}) {
        SCOPED_TRACE(block);
        Lines notices;
        EXPECT_EQ(CheckedCopy(text, block, notices), expected);
        EXPECT_EQ(notices, big);
      }
    }
  }
}

}  // namespace

namespace {

// Event records keep their own layout: the count is of the lines that
// follow (header lines), the time may be blank, and a cycle-slip record
// (flag 6) may repeat its epoch's time. Only a line more than the count
// allows is left out.
TEST(RecordCheck, EventRecordsKeepTheirOwnLayout) {
  for (double version : {2.11, 3.04}) {
    SCOPED_TRACE(version);
    const bool rinex3 = version >= 3.0;
    const Records split = SplitRecords(MakeRinexObs(Generated(version)));
    const std::string comment = testing_support::HeaderLine("A NOTE", "COMMENT") + "\n";
    // An event line: blank time, flag, count.
    const auto event = [&](char flag, int count) {
      char text[16];
      std::snprintf(text, sizeof text, "%3d", count);
      return (rinex3 ? ">" + std::string(30, ' ') : std::string(28, ' ')) + flag + text + "\n";
    };
    // An external event at the time of record 5 (flag 5, no lines), a
    // cycle-slip record repeating record 6 (flag 6), a new site (flag 3,
    // one header line).
    std::string external = split.records[5].substr(0, split.records[5].find('\n') + 1);
    external[rinex3 ? 31 : 28] = '5';
    external.replace(rinex3 ? 32 : 29, 3, "  0");
    external.erase(rinex3 ? 35 : 32);
    external += "\n";
    std::string slip = split.records[6];
    slip[rinex3 ? 31 : 28] = '6';
    Records events = split;
    events.records[4] += event('4', 2) + comment + comment;
    events.records[5] += external;
    events.records[6] += slip;
    events.records[7] += event('3', 1) + testing_support::HeaderLine("SITE", "MARKER NAME") + "\n";
    const std::string intact = Text(events, 0, events.records.size());
    Lines notices;
    std::string copied = CheckedCopy(intact, TextReader::kDefaultBlock, notices);
    EXPECT_EQ(notices, Lines());
    EXPECT_EQ(Data(events.header + copied), Data(intact));
    // One comment more than the event announces.
    Records more = events;
    more.records[4] += comment;
    copied = CheckedCopy(Text(more, 0, more.records.size()), TextReader::kDefaultBlock, notices);
    const size_t line = CountLines(Text(more, 0, 5));  // the last line of record 4
    EXPECT_EQ(notices, Lines{"in.obs line " + std::to_string(line) + ": the line belongs to no epoch record; left out"});
    EXPECT_EQ(Data(more.header + copied), Data(intact));
  }
}

// A garbage file does not give a notice for every damaged place: 20 of
// them, then one that sums up the rest.
TEST(RecordCheck, NoticesStopAtTwentyAFileAndSumUpTheRest) {
  RinexGenOptions options = Generated(2.11);
  options.epochs = 60;
  Records split = SplitRecords(MakeRinexObs(options));
  std::string kept = split.header;
  for (size_t k = 0; k < split.records.size(); ++k) {
    if (k % 2 == 1) {
      ASSERT_TRUE(Apply(split, k, Damage::kMonth13));
    } else {
      kept += split.records[k];
    }
  }
  Lines notices;
  const std::string copied = CheckedCopy(Text(split, 0, split.records.size()), TextReader::kDefaultBlock, notices);
  EXPECT_EQ(Data(split.header + copied), Data(kept));
  ASSERT_EQ(notices.size(), 21u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_NE(notices[i].find("the epoch line gives month 13"), std::string::npos) << notices[i];
  }
  const size_t perRecord = CountLines(split.records[0]);
  const size_t from = CountLines(Text(split, 0, 41)) + 1;
  const size_t to = CountLines(Text(split, 0, 60));
  EXPECT_EQ(notices[20], "in.obs: 10 more damaged places from line " + std::to_string(from) + " to line " +
                             std::to_string(to) + " (" + std::to_string(10 * perRecord) +
                             " lines) are left out as well");
}

// The first epoch of a file that is the last of its predecessor is written
// once; the check counts its lines (the notices name the file's own
// lines) and takes its time as the one the next epoch must follow.
TEST(RecordCheck, ARepeatedBoundaryEpochStillCountsForLinesAndTime) {
  const Records whole = SplitRecords(MakeRinexObs(Generated(3.04)));
  TempDir dir;
  const Lines inputs = {dir.File("a.rnx"), dir.File("b.rnx")};
  WriteFile(inputs[0], Text(whole, 0, 11));
  Records b = whole;
  b.records.erase(b.records.begin(), b.records.begin() + 10);  // b begins with record 10, the last of a
  // Its second record at the time of its first; its fifth at hour 25.
  b.records[1].replace(0, 29, b.records[0].substr(0, 29));
  ASSERT_TRUE(Apply(b, 4, Damage::kHour25));
  WriteFile(inputs[1], Text(b, 0, b.records.size()));
  const Outcome o = Join(inputs, dir.File("joined.rnx"));
  ASSERT_EQ(o.status, JOIN_DONE) << o.detail;
  const std::string second = std::to_string(CountLines(Text(b, 0, 1)) + 1);
  const std::string fifth = std::to_string(CountLines(Text(b, 0, 4)) + 1);
  const std::string fifthEnd = std::to_string(CountLines(Text(b, 0, 5)));
  EXPECT_EQ(o.notices,
            (Lines{"b.rnx: its first epoch 2005-04-02 00:05:00 is also the last of a.rnx and is written once",
                   "no navigation files were found beside the inputs",
                   "b.rnx line " + second + " (epoch 2005-04-02 00:05:00): the epoch is not later than the one "
                   "before it, 2005-04-02 00:05:00; lines " + second + "-" + std::to_string(CountLines(Text(b, 0, 2))) +
                   " left out",
                   "b.rnx line " + fifth + ": the epoch line gives hour 25; lines " + fifth + "-" + fifthEnd +
                       " left out"}));
  Records expected = whole;
  expected.records.erase(expected.records.begin() + 14);
  expected.records.erase(expected.records.begin() + 11);
  EXPECT_EQ(Data(ReadFile(dir.File("joined.rnx"))), Data(Text(expected, 0, expected.records.size())));
}

}  // namespace
