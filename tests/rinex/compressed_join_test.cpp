// Compressed and compact RINEX through the join: inputs in every form join
// like their plain text, outputs take the form their names ask for, and a
// damaged input stops the join naming the file and where it fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "join/status.h"
#include "io/codec/bzip2_stream.h"
#include "io/codec/open_stream.h"
#include "rinex/epoch_scan.h"
#include "rinex/epoch_syntax.h"
#include "rinex/rinex_obs_file.h"
#include "rinex/rinex_join.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using Lines = std::vector<std::string>;

std::string Encoded(const std::string& text, codec::Compression compression, bool compact) {
  codec::StreamForm form;
  form.compression = compression;
  form.crxVersion = compact ? 3 : 0;
  codec::SinkOptions options;
  options.pipe = false;
  // A fixed date: the same bytes every time, so a file cut at a given byte
  // is cut at the same place (a .Z file cut where a code group ends, at the
  // end of a record, is a sound shorter file: the format cannot tell).
  options.crx.date = "01-Jan-24 00:00";
  auto memory = std::make_unique<codec::MemorySink>();
  codec::MemorySink* out = memory.get();
  auto sink = codec::StackSink(std::move(memory), form, options);
  EXPECT_TRUE(sink->Write(text.data(), text.size()) && sink->Finish()) << sink->Error();
  return out->Data();
}

// The RINEX text a file holds, whatever its form, and the form found.
std::string Decoded(const std::string& path, codec::StreamForm* form = nullptr) {
  auto source = codec::OpenSource(path, form, false);
  std::string text;
  EXPECT_TRUE(codec::ReadAll(*source, text)) << source->Error();
  return text;
}

// The data lines of RINEX text, trailing blanks aside (compact RINEX does
// not keep them).
Lines Data(const std::string& text) {
  Lines lines = DataLines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

struct Form {
  const char* suffix;
  codec::Compression compression;
};
const Form kForms[] = {{"", codec::Compression::kNone},
                       {".gz", codec::Compression::kGzip},
                       {".Z", codec::Compression::kCompress},
                       {".bz2", codec::Compression::kBzip2}};

JoinJob* RunJoin(std::unique_ptr<JoinJob>& job, const Lines& inputs, const std::string& output, int maxGap = 120) {
  job = std::make_unique<JoinJob>(nullptr, JoinRinexFiles);
  job->m_pFiles = &inputs;
  job->m_strOutput = output;
  job->m_nMaxGap = maxGap;
  job->m_bRinex = 1;
  JoinRinexFiles(job.get());
  return job.get();
}

TEST(CompressedJoinTest, InputsInEveryFormJoinIntoEveryOutputForm) {
  RinexGenOptions a;
  a.epochs = 10;
  a.types = {"C1", "L1", "L2", "P2", "S1", "S2"};
  const RinexGenOptions b = FollowingFile(a, a.interval);
  const std::string textA = MakeRinexObs(a), textB = MakeRinexObs(b);
  const Lines expected = [&] {
    Lines all = Data(textA);
    const Lines more = Data(textB);
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }();
  for (const Form& inForm : kForms) {
    if (inForm.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
    for (bool compactIn : {false, true}) {
      TempDir dir;
      // a as the form says, b plain; names do not tell the form.
      const std::string pathA = dir.File(std::string("a.05o") + inForm.suffix);
      WriteFile(pathA, Encoded(textA, inForm.compression, compactIn));
      WriteFile(dir.File("b.05o"), textB);
      WriteFile(dir.File("b.05n"), MakeRinexNav(b));
      const Lines inputs = {dir.File("b.05o"), pathA};
      for (const Form& outForm : kForms) {
        if (outForm.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
        for (bool compactOut : {false, true}) {
          const std::string output = dir.File(std::string(compactOut ? "joined.05d" : "joined.05o") + outForm.suffix);
          std::unique_ptr<JoinJob> job;
          RunJoin(job, inputs, output);
          const std::string what = std::string("in ") + inForm.suffix + (compactIn ? " crx" : "") + ", out " +
                                   output.substr(output.rfind('/') + 1);
          ASSERT_EQ(job->GetStatus(), JOIN_DONE) << what << ": " << job->GetDetail();
          codec::StreamForm found;
          const std::string joined = Decoded(output, &found);
          EXPECT_EQ(found.compression, outForm.compression) << what;
          EXPECT_EQ(found.crxVersion, compactOut ? 1 : 0) << what;  // the version RINEX 2 text takes
          EXPECT_EQ(Data(joined), expected) << what;
          // The navigation output: the same compression, never compact.
          const std::string nav = dir.File(std::string("joined.05n") + outForm.suffix);
          codec::StreamForm navForm;
          Decoded(nav, &navForm);
          EXPECT_EQ(navForm.compression, outForm.compression) << what;
          EXPECT_EQ(navForm.crxVersion, 0) << what;
        }
      }
    }
  }
}

TEST(CompressedJoinTest, ADamagedInputStopsTheJoinNamingItAndWhere) {
  RinexGenOptions a;
  a.epochs = 200;
  const std::string text = MakeRinexObs(a);
  for (const Form& form : kForms) {  // compact RINEX in every compression, and as it stands
    if (form.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
    TempDir dir;
    std::string packed = Encoded(text, form.compression, true);
    packed.resize(packed.size() * 2 / 3);  // cut off
    const std::string path = dir.File(std::string("a.05d") + form.suffix);
    WriteFile(path, packed);
    WriteFile(dir.File("b.05o"), MakeRinexObs(FollowingFile(a, a.interval)));
    std::unique_ptr<JoinJob> job;
    RunJoin(job, {path, dir.File("b.05o")}, dir.File("joined.05o"));
    EXPECT_EQ(job->GetStatus(), JOIN_IO_ERROR) << form.suffix << ": " << job->GetDetail();
    const std::string all = job->GetDetail() + (job->GetNotices().empty() ? "" : " " + job->GetNotices()[0]);
    EXPECT_NE(all.find(std::string("a.05d") + form.suffix), std::string::npos) << all;
    EXPECT_NE(all.find("byte"), std::string::npos) << all;
    EXPECT_FALSE(testing_support::FileExists(dir.File("joined.05o"))) << form.suffix;
  }
}

// Text with an event record (a comment, flag 4) put after its second epoch.
std::string WithEvent(const std::string& text, bool rinex3) {
  const std::string event =
      rinex3 ? ">                              4  1\n"
             : "                            4  1\n";
  const std::string comment =
      "made by hand                                                COMMENT\n";
  const char* start = rinex3 ? "\n>" : "\n 05";
  size_t at = text.find("END OF HEADER");
  for (int i = 0; i < 3; ++i) at = text.find(start, at + 1);
  std::string out = text;
  out.insert(at + 1, event + comment);
  return out;
}

// What the header reader makes of a file: its times and notices.
std::string Account(const std::string& path) {
  GPSRinexObsFile file(path);
  const std::unique_ptr<RinexObsHeader> header = file.ReadObsHeader();
  if (header == nullptr) return "refused: " + file.GetRejectReason();
  const auto text = [](const RinexTime& t) {
    char line[64];
    std::snprintf(line, sizeof line, "%d-%02d-%02d %02d:%02d:%010.7f %s", t.m_nYear, t.m_nMonth, t.m_nDay, t.m_nHour,
                  t.m_nMinute, t.m_fSecond, t.m_strSystem.c_str());
    return std::string(line);
  };
  std::string account = text(header->m_firstObs) + " to " + text(header->m_lastObs);
  for (const Notice& notice : file.GetNotices()) account += "; " + notice.text.substr(notice.text.find(':'));
  return account;
}

TEST(CompactSkimTest, EpochLinesAloneTellWhatTheDecodedTextTells) {
  RinexGenOptions wide;  // more than 12 satellites: epoch lines continue
  wide.satellites = 14;
  wide.timeOfLastObs = false;
  RinexGenOptions three;
  three.version = 3.04;
  three.epochs = 20;
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> cases = {
      {"RINEX 2, 14 satellites", MakeRinexObs(wide)},
      {"RINEX 2 with an event", WithEvent(MakeRinexObs(wide), false)},
      {"RINEX 3 with an event", WithEvent(MakeRinexObs(three), true)},
  };
  for (const Case& c : cases) {
    for (const Form& form : kForms) {
      if (form.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
      TempDir dir;
      const std::string plain = dir.File("a.05o");
      const std::string compact = dir.File(std::string("a.05d") + form.suffix);
      WriteFile(plain, c.text);
      WriteFile(compact, Encoded(c.text, form.compression, true));
      const Rinex2EpochSyntax rinex2(4);
      const Rinex3EpochSyntax rinex3;
      EpochExtent extent;
      EXPECT_TRUE(SkimCompactRecords(compact, c.text[5] == '3' ? static_cast<const EpochSyntax&>(rinex3) : rinex2,
                                     extent))
          << c.what << form.suffix;
      EXPECT_EQ(extent.dataEnd, UINT64_MAX) << c.what << form.suffix;
      EXPECT_EQ(Account(compact), Account(plain)) << c.what << form.suffix;
    }
  }
}

TEST(CompactSkimTest, RealCompactFilesGiveTheTimesOfTheirDecodedText) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  for (const char* name : {"KOSG0010.95D", "delf0010.21d", "zegv0010.21d", "VLNS0010.22D", "pdel0010.21d",
                           "ACOR00ESP_R_20213550000_01D_30S_MO.crx", "KMS300DNK_R_20221591000_01H_30S_MO.crx",
                           "NYA100NOR_S_20241270000_01D_30S_MO.crx.gz"}) {
    const std::string compact = shared + "/crx/" + name;
    if (!testing_support::FileExists(compact)) continue;
    TempDir dir;
    const std::string plain = dir.File("decoded.rnx");
    WriteFile(plain, Decoded(compact));
    EXPECT_EQ(Account(compact), Account(plain)) << name;
  }
}

TEST(CompactSkimTest, WhatIsNotRegularIsLeftToTheFullDecode) {
  RinexGenOptions a;
  a.epochs = 6;
  const std::string compact = Encoded(MakeRinexObs(a), codec::Compression::kNone, true);
  const size_t lastLine = compact.rfind('\n', compact.size() - 2) + 1;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"last line without its LF", compact.substr(0, compact.size() - 1)},
      {"last satellite line missing", compact.substr(0, lastLine)},
      {"a line after the last record", compact + "x\n"},
      {"a blank line after the last record", compact + "\n"},
      {"cut-off gzip", Encoded(compact, codec::Compression::kGzip, false).substr(0, compact.size() / 8)},
      {"plain RINEX", MakeRinexObs(a)},
  };
  const Rinex2EpochSyntax syntax(4);
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.File("a.05d"), c.bytes);
    EpochExtent extent;
    EXPECT_FALSE(SkimCompactRecords(dir.File("a.05d"), syntax, extent)) << c.what;
  }
}

TEST(CompactSkimTest, ADamagedObservationStopsTheJoinWhenItIsCopied) {
  // The epoch lines are sound, so the times come from them; the damaged
  // value is met when the file is decoded for its data.
  // (Far enough into the file that reading the header does not decode it.)
  RinexGenOptions a;
  a.epochs = 400;
  std::string compact = Encoded(MakeRinexObs(a), codec::Compression::kNone, true);
  // The first satellite line of epoch 301 (epoch line, clock line,
  // satellite lines).
  size_t at = compact.find("END OF HEADER");
  for (int i = 0; i < 1 + 300 * (2 + a.satellites) + 2; ++i) at = compact.find('\n', at + 1);
  compact.insert(at + 1, "x");
  TempDir dir;
  WriteFile(dir.File("a.05d"), compact);
  WriteFile(dir.File("b.05o"), MakeRinexObs(FollowingFile(a, a.interval)));
  std::unique_ptr<JoinJob> job;
  RunJoin(job, {dir.File("a.05d"), dir.File("b.05o")}, dir.File("joined.05o"));
  EXPECT_EQ(job->GetStatus(), JOIN_IO_ERROR) << job->GetDetail();
  EXPECT_NE(job->GetDetail().find("a.05d"), std::string::npos) << job->GetDetail();
  EXPECT_NE(job->GetDetail().find("bad number"), std::string::npos) << job->GetDetail();
  EXPECT_NE(job->GetDetail().find("at byte "), std::string::npos) << job->GetDetail();
  EXPECT_FALSE(testing_support::FileExists(dir.File("joined.05o")));
  EXPECT_FALSE(testing_support::FileExists(dir.File("joined.05n")));
}

// Real files cut into three pieces at epoch lines, each piece keeping the
// original header, stored each in another form and joined into every
// output form: the output decodes to the original data.
TEST(CompressedJoinTest, PiecesOfRealFilesInMixedFormsJoinIntoEveryForm) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  const Rinex2EpochSyntax rinex2(1);
  const Rinex3EpochSyntax rinex3;
  for (const char* name : {"rinex/delf0010.21o", "crx/KOSG0010.95O", "rinex3/pdel0010.21o",
                           "rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx"}) {
    const std::string original = shared + "/" + name;
    if (!testing_support::FileExists(original)) continue;
    const std::string text = ReadFile(original);
    const size_t dataStart = text.find('\n', text.find("END OF HEADER")) + 1;
    const bool three = text.compare(5, 1, "3") == 0;
    std::vector<size_t> epochs;
    for (size_t at = dataStart; at < text.size(); at = text.find('\n', at) + 1) {
      EpochLine epoch;
      const size_t end = text.find('\n', at);
      const size_t length = (end == std::string::npos ? text.size() : end) - at;
      if ((three ? rinex3.Parse(text.data() + at, length, epoch) : rinex2.Parse(text.data() + at, length, epoch)) &&
          epoch.IsObservation())
        epochs.push_back(at);
      if (end == std::string::npos) break;
    }
    ASSERT_GE(epochs.size(), 3u) << name;
    const size_t cuts[4] = {dataStart, epochs[epochs.size() / 3], epochs[2 * epochs.size() / 3], text.size()};
    const Form pieceForms[3] = {kForms[1], kForms[2], kForms[codec::Bzip2Available() ? 3 : 0]};
    TempDir dir;
    Lines pieces;
    for (int i = 0; i < 3; ++i) {
      const std::string piece = text.substr(0, dataStart) + text.substr(cuts[i], cuts[i + 1] - cuts[i]);
      const bool compact = i != 1;
      pieces.push_back(dir.File("piece" + std::to_string(i) + (compact ? ".crx" : ".rnx") + pieceForms[i].suffix));
      WriteFile(pieces.back(), Encoded(piece, pieceForms[i].compression, compact));
    }
    const Lines expected = Data(text);
    for (const Form& outForm : kForms) {
      if (outForm.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
      for (bool compactOut : {false, true}) {
        const std::string output = dir.File(std::string(compactOut ? "joined.crx" : "joined.rnx") + outForm.suffix);
        std::unique_ptr<JoinJob> job;
        RunJoin(job, {pieces[2], pieces[0], pieces[1]}, output, 86400);  // KOSG's data have gaps of hours
        const std::string what = std::string(name) + " into " + output.substr(output.rfind('/') + 1);
        ASSERT_EQ(job->GetStatus(), JOIN_DONE) << what << ": " << job->GetDetail();
        codec::StreamForm found;
        EXPECT_EQ(Data(Decoded(output, &found)), expected) << what;
        EXPECT_EQ(found.compression, outForm.compression) << what;
        EXPECT_EQ(found.crxVersion != 0, compactOut) << what;
      }
    }
  }
}

TEST(CompressedJoinTest, TwoRealDaysOfCompactRinexJoinIntoOne) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  const std::string day1 = shared + "/crx/NYA100NOR_S_20241270000_01D_30S_MO.crx.gz";
  const std::string day2 = shared + "/crx/NYA100NOR_S_20241280000_01D_30S_MO.crx.gz";
  if (!testing_support::FileExists(day1) || !testing_support::FileExists(day2)) GTEST_SKIP() << "missing " << day1;
  TempDir dir;
  const std::string output = dir.File("NYA100NOR_S_20241270000_02D_30S_MO.crx.gz");
  std::unique_ptr<JoinJob> job;
  RunJoin(job, {day2, day1}, output);
  ASSERT_EQ(job->GetStatus(), JOIN_DONE) << job->GetDetail();
  Lines expected = Data(Decoded(day1));
  const Lines second = Data(Decoded(day2));
  expected.insert(expected.end(), second.begin(), second.end());
  codec::StreamForm form;
  EXPECT_EQ(Data(Decoded(output, &form)), expected);
  EXPECT_EQ(form.compression, codec::Compression::kGzip);
  EXPECT_EQ(form.crxVersion, 3);
}

}  // namespace
