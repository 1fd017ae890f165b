#include "bfile/bfile_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"

namespace {

using bfile_gen::GenFile;
using bfile_gen::SetOptions;
using testing_support::FileExists;
using testing_support::InputGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Joined {
  int status = -1;
  std::string detail;
  std::vector<std::string> notices;
  float progress = 0.0f;
};

Joined Join(const std::vector<std::string>& inputs, const std::string& output, int maxGap = 120) {
  JoinJob job(JoinBFiles, nullptr);
  job.m_pFiles = &inputs;
  job.m_strOutput = output;
  job.m_nMaxGap = maxGap;
  job.SetStatus(JOIN_RUNNING);
  job.SetProgress(0.0f);
  Joined result;
  result.status = job.Start(true);
  result.detail = job.GetDetail();
  result.notices = job.GetNotices();
  result.progress = job.GetProgress();
  return result;
}

SetOptions Small(const TempDir& dir, int files) {
  SetOptions o;
  o.folder = dir.Path();
  o.files = files;
  o.epochsPerFile = 6;
  o.maxSats = 4;
  return o;
}

std::vector<GenFile> Write(const SetOptions& options) {
  std::vector<GenFile> files;
  std::string error;
  EXPECT_TRUE(bfile_gen::WriteSet(options, &files, &error)) << error;
  return files;
}

std::vector<std::string> BPaths(const std::vector<GenFile>& files) {
  std::vector<std::string> paths;
  for (const GenFile& f : files) paths.push_back(f.bPath);
  return paths;
}

// What a lossless join of files (in this order) must write.
std::string ExpectedB(const std::vector<GenFile>& files) {
  std::string out = ReadFile(files[0].bPath).substr(0, 90);
  for (const GenFile& f : files) out += ReadFile(f.bPath).substr(90, static_cast<size_t>(f.completeBytes - 90));
  return out;
}

std::string ExpectedE(const std::vector<GenFile>& files) {
  std::string out;
  for (const GenFile& f : files) {
    const std::string e = ReadFile(f.ePath);
    out += e.substr(0, e.size() - e.size() % 129);
  }
  return out;
}

std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(JoinBFiles, OutputIsTheFirstHeaderAndEveryEpochByteForByte) {
  struct Case {
    const char* edge;
    int capability;
    double start;
    bool lowerCase;
  };
  std::vector<Case> cases;
  for (int code = 0; code <= 7; ++code) cases.push_back({"capability", code, 345600.0, false});
  cases.push_back({"week roll-over inside a file", 3, 604800.0 - 8.0, false});
  cases.push_back({"lower-case names", 6, 1000.0, true});
  for (const Case& c : cases) {
    TempDir dir;
    SetOptions o = Small(dir, 3);
    o.header.capability = c.capability;
    o.header.measPerSat = -1;
    o.startSecondsOfWeek = c.start;
    o.lowerCaseNames = c.lowerCase;
    o.minSats = 0;
    o.maxSats = 12;
    const std::vector<GenFile> files = Write(o);
    const std::vector<std::string> listed = {files[2].bPath, files[0].bPath, files[1].bPath};
    InputGuard guard(listed);
    const std::string output = dir.File(c.lowerCase ? "bjoined.new" : "BJOINED.NEW");
    const std::string outputE = dir.File(c.lowerCase ? "ejoined.new" : "EJOINED.NEW");
    const Joined joined = Join(listed, output);
    ASSERT_EQ(joined.status, JOIN_DONE) << c.edge << " " << c.capability << ": " << joined.detail;
    EXPECT_TRUE(ReadFile(output) == ExpectedB(files)) << c.edge << " " << c.capability;
    EXPECT_TRUE(ReadFile(outputE) == ExpectedE(files)) << c.edge << " " << c.capability;
    EXPECT_FLOAT_EQ(joined.progress, 1.0f);
    EXPECT_TRUE(joined.notices.empty());
    EXPECT_EQ(Entries(dir).size(), 8u) << "only the inputs and the two outputs";
    guard.ExpectUnchanged();
  }
}

TEST(JoinBFiles, CorrectedL1HeaderIsTheOnlyDifference) {
  TempDir dir;
  SetOptions o = Small(dir, 2);
  o.header.capability = 1;
  o.header.measPerSat = 1;
  o.zeroFirstValue23 = true;
  const std::vector<GenFile> files = Write(o);
  const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  std::string expected = ExpectedB(files);
  expected[41] = 4;  // "CODEPHASE"
  EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == expected);
}

TEST(JoinBFiles, EqualStartTimesAreOrderedWhateverTheListOrder) {
  TempDir dir;
  SetOptions one = Small(dir, 1);
  one.site = "SITA";
  one.epochsPerFile = 1;
  SetOptions many = Small(dir, 1);
  many.site = "SITB";
  const GenFile a = Write(one)[0];
  std::vector<GenFile> written;
  std::string error;
  ASSERT_TRUE(bfile_gen::WriteSet(many, &written, &error, true)) << error;
  const GenFile b = written[0];
  // a's one epoch is b's first, byte for byte.
  const std::string bBytes = ReadFile(b.bPath);
  const size_t bSecond = static_cast<size_t>(b.epochOffsets[1]);
  WriteFile(a.bPath, ReadFile(a.bPath).substr(0, 90) + bBytes.substr(90, bSecond - 90));

  // a (one epoch) ends where b begins, in either list order: a goes first
  // and the epoch is written once.
  for (const std::vector<std::string>& listed : {std::vector<std::string>{a.bPath, b.bPath},
                                                 std::vector<std::string>{b.bPath, a.bPath}}) {
    const Joined joined = Join(listed, dir.File("BOUT.NEW"));
    ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
    EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) ==
                ReadFile(a.bPath) + bBytes.substr(bSecond, static_cast<size_t>(b.completeBytes) - bSecond));
    EXPECT_EQ(joined.notices, (std::vector<std::string>{"BSITBA.001: its first epoch 2005-03-24 00:00:00 is also the "
                                                        "last of BSITAA.001 and is written once"}));
  }
}

// b begins with the epoch a ends with (its stored bytes a copy of a's, or
// one byte apart): written once, from a, or refused as an overlap.
TEST(JoinBFiles, AnEpochInBothIsWrittenOnceWhenTheSameAndRefusedWhenNot) {
  struct Case {
    const char* edge;
    bool changeLastByte;  // the last byte of b's copy (in a measurement) differs
    bool changeSite;      // the site field of b's copy differs
    bool partialA;        // a ends in a cut-off epoch after the shared one
    int status;
  };
  const Case cases[] = {
      {"the same bytes", false, false, false, JOIN_DONE},
      {"the same bytes, a cut-off epoch after them in a", false, false, true, JOIN_DONE},
      {"a measurement byte differs", true, false, false, JOIN_OVERLAP},
      {"the site differs", false, true, false, JOIN_OVERLAP},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SetOptions o = Small(dir, 2);
    o.gap = 0.0;  // b's first epoch has the time of a's last
    if (c.partialA) o.damage = {bfile_gen::DAMAGE_PARTIAL_LAST_EPOCH, bfile_gen::DAMAGE_NONE};
    std::vector<GenFile> files;
    std::string error;
    ASSERT_TRUE(bfile_gen::WriteSet(o, &files, &error, true)) << error;
    const std::string a = ReadFile(files[0].bPath);
    const size_t aLast = static_cast<size_t>(files[0].epochOffsets.back());
    std::string shared = a.substr(aLast, static_cast<size_t>(files[0].completeBytes) - aLast);
    if (c.changeLastByte) shared.back() = static_cast<char>(shared.back() ^ 1);
    if (c.changeSite) shared[0] = shared[0] == 'X' ? 'Y' : 'X';  // the site field comes first
    const std::string b = ReadFile(files[1].bPath);
    const size_t bSecond = static_cast<size_t>(files[1].epochOffsets[1]);
    WriteFile(files[1].bPath, b.substr(0, 90) + shared + b.substr(bSecond));
    InputGuard guard({files[0].bPath, files[0].ePath, files[1].bPath, files[1].ePath});

    const Joined joined = Join({files[1].bPath, files[0].bPath}, dir.File("BOUT.NEW"));
    EXPECT_EQ(joined.status, c.status) << c.edge << ": " << joined.detail;
    if (c.status != JOIN_DONE) {
      EXPECT_NE(joined.detail.find("BSITEA.001 and BSITEB.001 both hold the epoch 2005-03-24 00:00:05, with different "
                                   "data"),
                std::string::npos)
          << c.edge << ": " << joined.detail;
      EXPECT_FALSE(FileExists(dir.File("BOUT.NEW"))) << c.edge;
      EXPECT_FALSE(FileExists(dir.File("EOUT.NEW"))) << c.edge;
      continue;
    }
    ASSERT_EQ(joined.notices.size(), c.partialA ? 2u : 1u) << c.edge;
    EXPECT_EQ(joined.notices[0],
              "BSITEB.001: its first epoch 2005-03-24 00:00:05 is also the last of BSITEA.001 and is written once")
        << c.edge;
    if (c.partialA) {
      EXPECT_EQ(joined.notices[1].find("BSITEA.001: partial last epoch at byte "), 0u) << c.edge;
    }
    // a whole, then b from its second epoch; both E-files whole.
    EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) ==
                a.substr(0, static_cast<size_t>(files[0].completeBytes)) +
                    b.substr(bSecond, static_cast<size_t>(files[1].completeBytes) - bSecond))
        << c.edge;
    EXPECT_TRUE(ReadFile(dir.File("EOUT.NEW")) == ExpectedE(files)) << c.edge;
    if (!c.partialA) {
      EXPECT_FLOAT_EQ(joined.progress, 1.0f) << c.edge;  // dropped bytes are not counted
    }
    guard.ExpectUnchanged();
  }
}

// Overlapping B-files: refused by default; with the later file's repeated
// epochs left out (kKeepFirst), a whole and then b from its first later
// epoch, both E-files whole; a file within the other left out with its
// E-file. A chan version difference joins when allowed, with a notice.
TEST(JoinBFiles, OverlapKeepFirstAndFirmwareChange) {
  struct Case {
    const char* edge;
    double start;  // b's first epoch, s after a's first (a: 6 epochs at 1 s)
    int epochs;    // b's
    const char* chanVersion;
    bool keepFirst;
    bool firmware;
    int status;
    int repeated;  // b's epochs left out (b.epochs: all of b)
    const char* notice;
  };
  const Case cases[] = {
      {"overlap refused", 3.0, 6, "1.23", false, false, JOIN_OVERLAP, 0, ": overlap 2 s"},
      {"overlap, keep-first", 3.0, 6, "1.23", true, false, JOIN_DONE, 3,
       "BSITBA.001: 3 epochs from 00:00:03 to 00:00:05 are already in BSITAA.001 and are left out"},
      {"within, keep-first", 1.0, 3, "1.23", true, false, JOIN_DONE, 3,
       "BSITBA.001: its epochs from 00:00:01 to 00:00:03 are all within those of BSITAA.001: the file is left out"},
      {"chan version refused", 6.0, 6, "9", false, false, JOIN_CHAN_VERSION, 0,
       "BSITAA.001 chan version \"1.23\", BSITBA.001 chan version \"9\""},
      {"chan version allowed", 6.0, 6, "9", false, true, JOIN_DONE, 0,
       "BSITAA.001 chan version \"1.23\", BSITBA.001 chan version \"9\": joined across the firmware change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    TempDir dir;
    SetOptions first = Small(dir, 1);
    first.site = "SITA";
    std::vector<GenFile> files;
    std::string error;
    ASSERT_TRUE(bfile_gen::WriteSet(first, &files, &error, true)) << error;
    const GenFile a = files[0];
    SetOptions second = first;
    second.site = "SITB";
    second.epochsPerFile = c.epochs;
    second.startSecondsOfWeek = a.firstSecondsOfWeek + c.start;
    second.header.chanVersion = c.chanVersion;
    second.seed = 2;
    ASSERT_TRUE(bfile_gen::WriteSet(second, &files, &error, true)) << error;
    const GenFile b = files[0];
    const std::vector<std::string> inputs = {b.bPath, a.bPath};
    InputGuard guard({a.bPath, a.ePath, b.bPath, b.ePath});

    JoinJob job(JoinBFiles, nullptr);
    job.m_pFiles = &inputs;
    job.m_strOutput = dir.File("BOUT.NEW");
    job.m_overlap = c.keepFirst ? OverlapPolicy::kKeepFirst : OverlapPolicy::kRefuse;
    job.m_bAllowFirmwareChange = c.firmware;
    job.SetStatus(JOIN_RUNNING);
    EXPECT_EQ(job.Start(true), c.status) << job.GetDetail();
    guard.ExpectUnchanged();
    if (c.status != JOIN_DONE) {
      EXPECT_NE(job.GetDetail().find(c.notice), std::string::npos) << job.GetDetail();
      EXPECT_FALSE(FileExists(dir.File("BOUT.NEW")));
      continue;
    }
    EXPECT_EQ(job.GetNotices(), std::vector<std::string>{c.notice});
    const std::string bBytes = ReadFile(b.bPath);
    std::string expectedB = ReadFile(a.bPath).substr(0, static_cast<size_t>(a.completeBytes));
    std::string expectedE = ExpectedE({a});
    if (c.repeated < c.epochs) {
      const size_t from = static_cast<size_t>(b.epochOffsets[static_cast<size_t>(c.repeated)]);
      expectedB += bBytes.substr(from, static_cast<size_t>(b.completeBytes) - from);
      expectedE = ExpectedE({a, b});
    }
    EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == expectedB);
    EXPECT_TRUE(ReadFile(dir.File("EOUT.NEW")) == expectedE);
  }
}

TEST(JoinBFiles, RefusalsNameTheFilesAndWhatDiffers) {
  struct Case {
    const char* edge;
    double gap;  // s from the last epoch of the first file to the first of the second
    void (*change)(bfile_gen::GenHeader&);
    int status;
    const char* detail;
  };
  const Case cases[] = {
      {"overlap", -2.0, nullptr, JOIN_OVERLAP, ": overlap 2 s"},
      {"gap", 200.0, nullptr, JOIN_GAP, "gap 200 s, more than 120 s"},
      {"gap at the maximum", 120.0, nullptr, JOIN_DONE, ""},
      {"receiver", 1.0, [](bfile_gen::GenHeader& h) { h.receiver = "RCV-A"; }, JOIN_RECEIVER_TYPE,
       "BSITAA.001 receiver type \"RCV-K\", BSITBA.001 receiver type \"RCV-A\""},
      {"capability", 1.0, [](bfile_gen::GenHeader& h) { h.capability = 5; }, JOIN_CAPABILITIES,
       "BSITAA.001 capability L1CPL2P, BSITBA.001 capability L1CP"},
      {"nav version", 1.0, [](bfile_gen::GenHeader& h) { h.navVersion = "2.11"; }, JOIN_NAV_VERSION,
       "BSITAA.001 nav version \"2.10\", BSITBA.001 nav version \"2.11\""},
      {"chan version", 1.0, [](bfile_gen::GenHeader& h) { h.chanVersion = "9"; }, JOIN_CHAN_VERSION,
       "BSITAA.001 chan version \"1.23\", BSITBA.001 chan version \"9\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SetOptions first = Small(dir, 1);
    first.header.measPerSat = -1;
    first.site = "SITA";
    const GenFile a = Write(first)[0];
    SetOptions second = first;
    second.site = "SITB";
    second.startSecondsOfWeek = a.lastSecondsOfWeek + c.gap;
    second.seed = 2;
    if (c.change) c.change(second.header);
    const GenFile b = Write(second)[0];
    const std::vector<std::string> inputs = {b.bPath, a.bPath};
    InputGuard guard(inputs);
    const Joined joined = Join(inputs, dir.File("BOUT.NEW"));
    guard.ExpectUnchanged();
    EXPECT_EQ(joined.status, c.status) << c.edge << ": " << joined.detail;
    if (c.status == JOIN_DONE) continue;
    EXPECT_NE(joined.detail.find(c.detail), std::string::npos) << c.edge << ": " << joined.detail;
    EXPECT_FALSE(FileExists(dir.File("BOUT.NEW"))) << c.edge;
    EXPECT_EQ(Entries(dir).size(), 4u) << c.edge;
  }
}

TEST(JoinBFiles, ReceiversMissingFromTheTableCompareAsUnknown) {
  TempDir dir;
  SetOptions o = Small(dir, 2);
  o.header.receiver = "XX-1";
  std::vector<GenFile> files = Write(o);
  std::string second = ReadFile(files[1].bPath);
  second.replace(11, 4, "YY-2");
  WriteFile(files[1].bPath, second);
  const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_EQ(ReadFile(dir.File("BOUT.NEW")).substr(11, 4), "XX-1");  // kept as stored
}

TEST(JoinBFiles, FailureInALaterPairStopsTheJoin) {
  TempDir dir;
  SetOptions o = Small(dir, 3);
  const std::vector<GenFile> files = Write(o);
  std::string third = ReadFile(files[2].bPath);
  third.replace(31, 4, "9.99");  // nav version
  WriteFile(files[2].bPath, third);
  const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
  EXPECT_EQ(joined.status, JOIN_NAV_VERSION);
  EXPECT_NE(joined.detail.find("BSITEB.001 nav version \"2.10\", BSITEC.001 nav version \"9.99\""),
            std::string::npos)
      << joined.detail;
  EXPECT_FALSE(FileExists(dir.File("BOUT.NEW")));
}

TEST(JoinBFiles, UnreadableInputsAreNamedWithTheReason) {
  struct Case {
    const char* edge;
    std::vector<bfile_gen::Damage> damage;
    int status;
    const char* detail;
  };
  const Case cases[] = {
      {"missing E-file", {bfile_gen::DAMAGE_NONE, bfile_gen::DAMAGE_NO_EFILE}, JOIN_GAP,
       "BSITEB.001: E-file ESITEB.001 does not exist"},
      {"impossible capability", {bfile_gen::DAMAGE_BAD_CAPABILITY, bfile_gen::DAMAGE_NONE}, JOIN_GAP,
       "BSITEA.001: capability code 9 in the file header is not 0 to 7"},
      {"no input readable, the tests pass on defaults",
       {bfile_gen::DAMAGE_WRONG_VERSION, bfile_gen::DAMAGE_WRONG_VERSION}, JOIN_IO_ERROR,
       "is a version 4 B-file, not version 5"},
      {"impossible epoch in the middle", {bfile_gen::DAMAGE_NONE, bfile_gen::DAMAGE_IMPOSSIBLE_EPOCH},
       JOIN_IO_ERROR, "BSITEB.001: the epoch at byte "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    SetOptions o = Small(dir, 2);
    o.damage = c.damage;
    const std::vector<GenFile> files = Write(o);
    InputGuard guard(BPaths(files));
    const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
    EXPECT_EQ(joined.status, c.status) << c.edge << ": " << joined.detail;
    EXPECT_NE(joined.detail.find(c.detail), std::string::npos) << c.edge << ": " << joined.detail;
    EXPECT_FALSE(FileExists(dir.File("BOUT.NEW"))) << c.edge;
    EXPECT_FALSE(FileExists(dir.File("EOUT.NEW"))) << c.edge;
    EXPECT_EQ(Entries(dir).size(), 4u - (c.damage[1] == bfile_gen::DAMAGE_NO_EFILE)) << c.edge;
    guard.ExpectUnchanged();
  }
}

TEST(JoinBFiles, PartialLastEpochAndRecordAreDroppedWithANotice) {
  // The cut-off input is in the middle: its end is found all the same.
  TempDir dir;
  SetOptions o = Small(dir, 3);
  o.damage = {bfile_gen::DAMAGE_NONE, bfile_gen::DAMAGE_PARTIAL_LAST_EPOCH, bfile_gen::DAMAGE_NONE};
  const std::vector<GenFile> files = Write(o);
  const std::string eB = ReadFile(files[1].ePath);
  WriteFile(files[1].ePath, eB + "12345");
  const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == ExpectedB(files));
  EXPECT_TRUE(ReadFile(dir.File("EOUT.NEW")) == ExpectedE(files));
  ASSERT_EQ(joined.notices.size(), 2u);
  EXPECT_EQ(joined.notices[0], "BSITEB.001: partial last epoch at byte " + std::to_string(files[1].completeBytes) +
                                   " dropped (" + std::to_string(files[1].bytes - files[1].completeBytes) + " bytes)");
  EXPECT_EQ(joined.notices[1], "ESITEB.001: partial last record dropped (5 bytes)");
  EXPECT_LT(joined.progress, 1.0f);
}

// An epoch whose time cannot follow the one before (earlier, the same, not a
// time in a week) is left out with a notice naming the file and its byte;
// every other epoch is written, and a strict join is refused.
TEST(JoinBFiles, AnEpochWithADamagedTimeIsLeftOutWithANotice) {
  const struct {
    const char* name;
    double delta;  // added to the epoch before's time; NAN: the time itself
    double time;
    const char* what;
  } cases[] = {
      {"earlier", -30.0, 0.0, "is not later than the one before"},
      {"the same", 0.0, 0.0, "is not later than the one before"},
      {"beyond the week", NAN, 604800.5, "is not in a week"},
      {"negative", NAN, -1.0, "is not in a week"},
      {"not a number", NAN, NAN, "is not in a week"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const SetOptions o = Small(dir, 2);
    std::vector<GenFile> files;
    std::string error;
    ASSERT_TRUE(bfile_gen::WriteSet(o, &files, &error, true)) << error;
    ASSERT_GE(files[0].epochOffsets.size(), 5u);
    const std::string expected = ExpectedB(files);
    std::string bytes = ReadFile(files[0].bPath);
    const size_t at = static_cast<size_t>(files[0].epochOffsets[3]);
    const size_t end = static_cast<size_t>(files[0].epochOffsets[4]);
    double before = 0.0;
    std::memcpy(&before, bytes.data() + files[0].epochOffsets[2] + 4, sizeof before);
    const double time = std::isnan(c.delta) ? c.time : before + c.delta;
    std::memcpy(&bytes[at + 4], &time, sizeof time);
    WriteFile(files[0].bPath, bytes);

    const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
    ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
    // The first file's header and epochs stand at their own offsets in the
    // joined file.
    const std::string withoutIt = expected.substr(0, at) + expected.substr(end);
    EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == withoutIt);
    EXPECT_TRUE(ReadFile(dir.File("EOUT.NEW")) == ExpectedE(files));
    ASSERT_EQ(joined.notices.size(), 1u);
    EXPECT_EQ(joined.notices[0].rfind("BSITEA.001 byte " + std::to_string(at) + ": the epoch at ", 0), 0u)
        << joined.notices[0];
    EXPECT_NE(joined.notices[0].find(c.what), std::string::npos) << joined.notices[0];
    EXPECT_NE(joined.notices[0].find("; left out"), std::string::npos) << joined.notices[0];

    JoinJob strict(JoinBFiles, nullptr);
    const std::vector<std::string> inputs = BPaths(files);
    strict.m_pFiles = &inputs;
    strict.m_strOutput = dir.File("BSTRICT.NEW");
    strict.m_nMaxGap = 120;
    strict.m_bStrict = true;
    strict.SetStatus(JOIN_RUNNING);
    EXPECT_EQ(strict.Start(true), JOIN_LEFT_OUT);
    EXPECT_FALSE(FileExists(dir.File("BSTRICT.NEW")));
  }
}

TEST(JoinBFiles, TruncatedLastInputNeverGivesAnIncompleteOutput) {
  TempDir dir;
  SetOptions o = Small(dir, 2);
  o.epochsPerFile = 4;
  std::vector<GenFile> files;
  std::string error;
  ASSERT_TRUE(bfile_gen::WriteSet(o, &files, &error, true)) << error;
  const std::string whole = ReadFile(files[1].bPath);
  const std::vector<int64_t>& offsets = files[1].epochOffsets;
  std::vector<int64_t> cuts = {0, 5, 11, 89, 90, 91, offsets[1] - 1, offsets[1], offsets[1] + 1,
                               offsets[3] + 70, files[1].bytes - 1};
  for (int64_t cut : cuts) {
    WriteFile(files[1].bPath, whole.substr(0, static_cast<size_t>(cut)));
    const Joined joined = Join(BPaths(files), dir.File("BOUT.NEW"));
    // Complete epochs left in the cut file.
    int64_t complete = 90;
    for (size_t i = 1; i <= offsets.size(); ++i) {
      const int64_t end = i < offsets.size() ? offsets[i] : files[1].completeBytes;
      if (end <= cut) complete = end;
    }
    if (complete == 90) {
      EXPECT_EQ(joined.status, JOIN_GAP) << "cut at " << cut;  // no first epoch: no start time
      EXPECT_FALSE(FileExists(dir.File("BOUT.NEW"))) << "cut at " << cut;
      continue;
    }
    ASSERT_EQ(joined.status, JOIN_DONE) << "cut at " << cut << ": " << joined.detail;
    std::vector<GenFile> expected = files;
    expected[1].completeBytes = complete;
    EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == ExpectedB(expected)) << "cut at " << cut;
    EXPECT_EQ(joined.notices.size(), complete == cut ? 0u : 1u) << "cut at " << cut;
    std::remove(dir.File("BOUT.NEW").c_str());
  }
}

TEST(JoinBFiles, OutputsThatAreInputsAreRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* edge;
    const char* output;
    const char* detail;
  };
  const Case cases[] = {
      {"output is an input", "BSITEB.001", "BSITEB.001 is the input BSITEB.001"},
      {"output is an input in other letter case", "bsitea.001", "is the input BSITEA.001"},
      {"output is an input's E-file", "ESITEA.001", "ESITEA.001 is ESITEA.001, the E-file of the input BSITEA.001"},
      {"output E-file is an input's E-file", "SITEB.001",
       "ESITEB.001 is ESITEB.001, the E-file of the input BSITEB.001"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::vector<GenFile> files = Write(Small(dir, 2));
    std::vector<std::string> all = BPaths(files);
    all.push_back(files[0].ePath);
    all.push_back(files[1].ePath);
    InputGuard guard(all);
    const Joined joined = Join(BPaths(files), dir.File(c.output));
    EXPECT_EQ(joined.status, JOIN_IO_ERROR) << c.edge;
    EXPECT_NE(joined.detail.find(c.detail), std::string::npos) << c.edge << ": " << joined.detail;
    EXPECT_EQ(Entries(dir).size(), 4u) << c.edge;
    guard.ExpectUnchanged();
  }
}

TEST(JoinBFiles, ExistingOutputStaysUnlessTheJoinSucceeds) {
  TempDir dir;
  SetOptions o = Small(dir, 2);
  o.gap = 500.0;
  const std::vector<GenFile> files = Write(o);
  WriteFile(dir.File("BOUT.NEW"), "old output");
  WriteFile(dir.File("EOUT.NEW"), "old E-file");
  EXPECT_EQ(Join(BPaths(files), dir.File("BOUT.NEW")).status, JOIN_GAP);
  EXPECT_EQ(ReadFile(dir.File("BOUT.NEW")), "old output");
  EXPECT_EQ(ReadFile(dir.File("EOUT.NEW")), "old E-file");

  ASSERT_EQ(Join(BPaths(files), dir.File("BOUT.NEW"), 600).status, JOIN_DONE);
  EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == ExpectedB(files));
  EXPECT_TRUE(ReadFile(dir.File("EOUT.NEW")) == ExpectedE(files));
}

TEST(JoinBFiles, OutputsThatCannotBeCreatedEndWithIoErrorAndLeaveNothing) {
  TempDir dir;
  const std::vector<GenFile> files = Write(Small(dir, 2));
  const Joined noFolder = Join(BPaths(files), dir.File("missing/BOUT.NEW"));
  EXPECT_EQ(noFolder.status, JOIN_IO_ERROR);
  EXPECT_NE(noFolder.detail.find("BOUT.NEW cannot be created"), std::string::npos) << noFolder.detail;

  std::filesystem::create_directory(dir.File("EOUT.NEW"));  // the E-file's place is taken by a folder
  WriteFile(dir.File("BOUT.NEW"), "old output");
  const Joined eBlocked = Join(BPaths(files), dir.File("BOUT.NEW"));
  EXPECT_EQ(eBlocked.status, JOIN_IO_ERROR);
  EXPECT_EQ(eBlocked.detail, "The output E-file " + dir.File("EOUT.NEW") + " is a folder");
  EXPECT_EQ(ReadFile(dir.File("BOUT.NEW")), "old output");
  EXPECT_EQ(Entries(dir).size(), 6u);
}

TEST(JoinBFiles, NamesAndPathsOfOutputsAndCompanions) {
  TempDir dir;
  SetOptions o = Small(dir, 2);
  o.lowerCaseNames = true;
  const std::vector<GenFile> files = Write(o);
  std::filesystem::rename(files[0].ePath, dir.File("ESITEA.001"));  // mixed letter case on disk
  std::vector<GenFile> renamed = files;
  renamed[0].ePath = dir.File("ESITEA.001");
  const std::vector<std::string> backslashed = {dir.Path() + "\\bsitea.001", dir.Path() + "\\bsiteb.001"};
  const Joined joined = Join(backslashed, dir.Path() + "\\joined.new");
  ASSERT_EQ(joined.status, JOIN_DONE) << joined.detail;
  EXPECT_TRUE(ReadFile(dir.File("joined.new")) == ExpectedB(files));
  EXPECT_TRUE(ReadFile(dir.File("Ejoined.new")) == ExpectedE(renamed));
}

TEST(JoinBFiles, OneInputIsCopiedAndNoneIsRefused) {
  TempDir dir;
  const std::vector<GenFile> files = Write(Small(dir, 1));
  ASSERT_EQ(Join(BPaths(files), dir.File("BOUT.NEW")).status, JOIN_DONE);
  EXPECT_TRUE(ReadFile(dir.File("BOUT.NEW")) == ExpectedB(files));
  const Joined none = Join({}, dir.File("BNONE.NEW"));
  EXPECT_EQ(none.status, JOIN_IO_ERROR);
  EXPECT_FALSE(none.detail.empty());
}

}  // namespace
