/*
 * Checks how a GPSBFil5 reads a binary B-file together with its companion E-file: which version it
 * detects, which start and end times it derives, and why a walk over the epochs stops. Many tests
 * let the generator write a pair into a temporary folder and compare the reader with the
 * generator's own note of weeks, seconds and offsets. Others put the bytes together by hand, so
 * that a satellite count or a tested byte sits at a known place. Epochs give seconds of the week
 * and the E-file supplies the week number, so a successful OpenForRead needs both files. Refusals
 * are checked through the text of GetProblem.
 */
#include "bfile/bfile_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef __unix__
#include <sys/stat.h>
#endif

#include "support/test_files.h"
#include "tools/bfile_gen.h"

namespace {

using bfile_gen::EncodeEpoch;
using bfile_gen::EncodeHeader;
using bfile_gen::GenEpoch;
using bfile_gen::GenHeader;
using testing_support::TempDir;
using testing_support::WriteFile;

// A one-file set of a few small epochs.
bfile_gen::GenFile WriteOne(const TempDir& dir, bfile_gen::SetOptions options) {
  // The options arrive by value, so these two settings replace the caller's choice without
  // changing the caller's object.
  options.folder = dir.Path();
  options.files = 1;
  std::vector<bfile_gen::GenFile> files;
  std::string error;
  // ASSERT_TRUE needs a function returning void, so a failed write is only recorded here; the test
  // then goes on with an empty GenFile instead of indexing an empty vector.
  EXPECT_TRUE(bfile_gen::WriteSet(options, &files, &error, true)) << error;
  return files.empty() ? bfile_gen::GenFile() : files[0];
}

// Base settings that tests adjust before calling WriteOne. The test with far E-file records relies
// on the start time left at its default here, 345600 s.
bfile_gen::SetOptions Small() {
  bfile_gen::SetOptions o;
  o.epochsPerFile = 5;
  o.maxSats = 3;
  return o;
}

// The week must match exactly, the seconds within the few last-place units that EXPECT_DOUBLE_EQ
// allows. The label tells which case failed when this is called from a loop.
void ExpectTime(const GPSTime& time, int week, double secondsOfWeek, const char* what) {
  EXPECT_EQ(time.GetWeek(), week) << what;
  EXPECT_DOUBLE_EQ(time.GetSecondsOfWeek(), secondsOfWeek) << what;
}

TEST(GPSBFil5Version, TagAndSizeTellTheVersion) {
  TempDir dir;
  struct Case {
    const char* edge;
    std::string contents;
    int version;
  };
  GenHeader tagged;
  std::vector<Case> cases;
  // A tagged file has version byte + 2, so 3, 1 and 2 give versions 5, 3 and 4. The bytes 4, 0 and
  // -1 would give 6, 2 and 1, which a tagged file cannot be, so 0 (unknown) is expected.
  for (int byte : {3, 1, 2, 4, 0, -1}) {
    tagged.versionByte = byte;
    const int expected = byte + 2 >= 3 && byte + 2 <= 5 ? byte + 2 : 0;
    cases.push_back({"tagged", EncodeHeader(tagged), expected});
  }
  tagged.versionByte = 3;
  // The explicit length of 10 keeps the trailing zero bytes, which a conversion from a plain C
  // string would drop. One tag lacks the colon and the next has it; both must be recognised.
  tagged.tag = std::string("VERSION\0\0\0", 10);
  cases.push_back({"tag in capitals", EncodeHeader(tagged), 5});
  tagged.tag = std::string("vErSiOn:\0\0", 10);
  cases.push_back({"tag in mixed case", EncodeHeader(tagged), 5});
  // Without a tag the size decides. 7060 is a multiple of 706 but not of 754, 7540 the reverse.
  // 706 x 754 = 532324 divides by both and 1000 by neither, so neither size settles the version.
  cases.push_back({"untagged, 10 x 706 bytes", std::string(7060, '\x01'), 1});
  cases.push_back({"untagged, 10 x 754 bytes", std::string(7540, '\x01'), 2});
  cases.push_back({"untagged, 706 x 754 bytes", std::string(706 * 754, '\x01'), 0});
  cases.push_back({"untagged, other size", std::string(1000, '\x01'), 0});
  for (const Case& c : cases) {
    WriteFile(dir.File("BX.001"), c.contents);
    GPSBFil5 file(dir.File("BX.001"));
    // Open does not judge the version, which is why DetectVersion can be asked about files that
    // OpenForRead would refuse.
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.DetectVersion(), c.version) << c.edge;
  }
}

TEST(GPSBFil5Version, OnlyVersion5Opens) {
  TempDir dir;
  bfile_gen::SetOptions o = Small();
  o.damage = {bfile_gen::DAMAGE_WRONG_VERSION};
  const bfile_gen::GenFile f = WriteOne(dir, o);
  GPSBFil5 file(f.bPath);
  EXPECT_FALSE(file.OpenForRead());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetProblem(), "is a version 4 B-file, not version 5");
  // The same object is tried again after a refusal: it must refuse once more and still not be left
  // open.
  EXPECT_FALSE(file.OpenAndFindTimes());
  EXPECT_FALSE(file.IsOpen());
}

TEST(GPSBFil5Times, StartAndEndComeFromTheEFileAndTheLastEpoch) {
  TempDir dir;
  bfile_gen::SetOptions o = Small();
  o.epochsPerFile = 40;
  o.maxSats = 12;
  o.eRecords = 5;
  o.farRecords = 3;
  const bfile_gen::GenFile f = WriteOne(dir, o);
  GPSBFil5 file(f.bPath);
  ASSERT_TRUE(file.OpenAndFindTimes()) << file.GetProblem();
  EXPECT_TRUE(file.GetProblem().empty());
  ExpectTime(file.StartTime(), f.firstWeek, f.firstSecondsOfWeek, "start");
  ExpectTime(file.EndTime(), f.lastWeek, f.lastSecondsOfWeek, "end");
}

TEST(GPSBFil5Times, WeekRollOverPutsTheEndInTheNextWeek) {
  TempDir dir;
  bfile_gen::SetOptions o = Small();
  o.epochsPerFile = 8;
  o.interval = 30.0;
  // The first epoch is at 604710 s. With steps of 30 s the fourth reaches 604800 s, which is
  // second 0 of the next week, so the eight epochs lie on both sides of the change.
  o.startSecondsOfWeek = 604800.0 - 90.0;
  const bfile_gen::GenFile f = WriteOne(dir, o);
  // Without this the test could pass on a file that never crosses the end of the week.
  ASSERT_EQ(f.lastWeek, f.firstWeek + 1);
  GPSBFil5 file(f.bPath);
  ASSERT_TRUE(file.OpenAndFindTimes()) << file.GetProblem();
  ExpectTime(file.StartTime(), o.week, 604710.0, "start");
  ExpectTime(file.EndTime(), o.week + 1, f.lastSecondsOfWeek, "end");
}

TEST(GPSBFil5Times, EFileRecordsFarFromTheFirstEpochAreSkipped) {
  TempDir dir;
  const bfile_gen::GenFile f = WriteOne(dir, Small());  // first epoch at 345600 s
  bfile_gen::Rng rng(1);
  struct Case {
    const char* edge;
    std::vector<std::pair<int, int32_t>> records;  // week, refSeconds
    int week;  // -1: no start time
  };
  // The first record in file order within 302400 s of the epoch at 345600 s gives the week; a
  // closer one further on is not looked for. 648001 is 302401 s away and is skipped, 43200 is
  // exactly 302400 s away and is taken, 43199 is one second too far.
  const Case cases[] = {
      {"first record fits", {{1315, 345600}, {1200, 345600}}, 1315},
      {"record exactly 302400 s away is taken", {{1400, 648001}, {1300, 43200}, {1301, 43199}}, 1300},
      {"record 302401 s away is skipped", {{1300, 43199}, {1310, 345000}}, 1310},
      {"no record fits", {{1300, 0}, {1300, 1}}, -1},
      {"empty E-file", {}, -1},
  };
  for (const Case& c : cases) {
    std::string records;
    for (const auto& r : c.records) records += bfile_gen::ERecordBytes(r.first, r.second, rng);
    // Replaces only the generated E-file; the B-file, and with it the first epoch, stays the same
    // for each case.
    WriteFile(f.ePath, records);
    GPSBFil5 file(f.bPath);
    EXPECT_EQ(file.OpenForRead(), c.week >= 0) << c.edge;
    if (c.week >= 0) {
      // The seconds come from the epoch, not from the E-file record: the record at 345000 s still
      // yields a start of 345600 s.
      ExpectTime(file.StartTime(), c.week, 345600.0, c.edge);
    } else {
      // Day 0 is how these tests recognise a time that was never set.
      EXPECT_EQ(file.StartTime().GetDay(), 0) << c.edge;
      EXPECT_EQ(file.GetProblem(), "E-file ESITEA.001 has no record within 302400 s of the first epoch "
                                   "(345600 s into the week)")
          << c.edge;
    }
  }
}

TEST(GPSBFil5Times, MissingEFileIsNamedAndFoundIgnoringCase) {
  TempDir dir;
  bfile_gen::SetOptions o = Small();
  o.lowerCaseNames = true;
  const bfile_gen::GenFile f = WriteOne(dir, o);
  const std::string upper = dir.File("ESITEA.001");
  // The B-file keeps its lower-case name, so on a file system that distinguishes case the E-file
  // is found only by a comparison that ignores it.
  ASSERT_EQ(std::rename(f.ePath.c_str(), upper.c_str()), 0);
  GPSBFil5 file(f.bPath);
  EXPECT_TRUE(file.OpenAndFindTimes()) << file.GetProblem();
  EXPECT_TRUE(testing_support::SameName(file.EFilePath(), upper));

  std::remove(upper.c_str());
  GPSBFil5 missing(f.bPath);
  EXPECT_FALSE(missing.OpenAndFindTimes());
  // With nothing on disk to match, the message shows the name derived from the B-file, in the
  // B-file's own letter case.
  EXPECT_EQ(missing.GetProblem(), "E-file esitea.001 does not exist");
  EXPECT_EQ(missing.StartTime().GetDay(), 0);
  EXPECT_EQ(missing.EndTime().GetDay(), 0);
}

TEST(GPSBFil5Times, FilesThatAreNotRegularFilesAreNamedWithoutWaiting) {
#ifdef __unix__
  // A FIFO without a writer would block the open for ever.
  TempDir dir;
  const bfile_gen::GenFile f = WriteOne(dir, Small());
  ASSERT_EQ(mkfifo(dir.File("BFIFO.001").c_str(), 0600), 0);
  GPSBFil5 fifo(dir.File("BFIFO.001"));
  EXPECT_FALSE(fifo.OpenAndFindTimes());
  EXPECT_EQ(fifo.GetProblem(), "is not a regular file");

  // mkfifo fails when the name is taken, so the regular E-file has to go first; the same holds for
  // the folder made further down.
  std::remove(f.ePath.c_str());
  ASSERT_EQ(mkfifo(f.ePath.c_str(), 0600), 0);
  GPSBFil5 eFifo(f.bPath);
  EXPECT_FALSE(eFifo.OpenForRead());
  // A problem of the E-file starts with that file's name, while a problem of the B-file itself, as
  // with BFIFO.001 above, does not.
  EXPECT_EQ(eFifo.GetProblem(), "E-file ESITEA.001 is not a regular file");

  std::remove(f.ePath.c_str());
  std::filesystem::create_directory(f.ePath);
  GPSBFil5 eFolder(f.bPath);
  EXPECT_FALSE(eFolder.OpenAndFindTimes());
  EXPECT_EQ(eFolder.GetProblem(), "E-file ESITEA.001 is a folder");
#else
  GTEST_SKIP() << "needs FIFOs";
#endif
}

TEST(GPSBFil5Times, BackslashesInThePathAreAccepted) {
  TempDir dir;
  const bfile_gen::GenFile f = WriteOne(dir, Small());
  // On Unix a backslash is an ordinary character in a file name, so this opens only if it is
  // treated as a separator, for the B-file and for the E-file derived from the same path.
  GPSBFil5 file(dir.Path() + "\\BSITEA.001");
  EXPECT_TRUE(file.OpenAndFindTimes()) << file.GetProblem();
}

// A header, then epochs of one satellite with one record each (capability 1).
std::string OneSatelliteFile(const GenHeader& header, const std::vector<double>& times, int lastSats = 1) {
  std::string image = EncodeHeader(header);
  bfile_gen::Rng rng(21);
  // Each epoch is 67 bytes of header plus 35 per satellite, so epoch i starts at 90 + 102 x i.
  // Only the last may differ: with lastSats 0 it is a bare 67-byte header.
  for (size_t i = 0; i < times.size(); ++i)
    image += EncodeEpoch(bfile_gen::RandomEpoch(rng, times[i], i + 1 == times.size() ? lastSats : 1, 1));
  return image;
}

TEST(GPSBFil5Times, WhereTheEndSearchFailsTheWalkFindsTheLastCompleteEpoch) {
  GenHeader h;
  h.capability = 1;
  h.measPerSat = 1;
  // No candidate from the end passes the byte test in any of these files.
  const std::string noSatellitesLast = OneSatelliteFile(h, {100.0, 101.0, 102.0}, 0);
  // Two whole epochs end at byte 294. The 40 bytes kept after them are less than the third epoch's
  // header, so the end must be the second epoch, 101 s.
  const std::string cutOff = OneSatelliteFile(h, {100.0, 101.0, 102.0}).substr(0, 90 + 2 * 102 + 40);
  // The last epoch has no satellites so that the end search fails here as well and the walk must
  // pass the damaged second epoch.
  std::string impossible = OneSatelliteFile(h, {100.0, 101.0, 102.0}, 0);
  // The second epoch starts at 90 + 102 = 192, the offset named in the expected message, and its
  // satellite count is the last byte of the 67-byte header. 13 is one more than the 12 allowed.
  impossible[90 + 102 + 66] = 13;  // the second epoch's satellite count
  // Found by fuzzing (bfile_fuzz): with no records per satellite a block is
  // shorter than the bytes the search tests, so its read near the end
  // fails; the walk found the end, yet the file was refused with no reason.
  GenHeader noRecords = h;
  noRecords.measPerSat = 0;
  std::string shortBlocks = EncodeHeader(noRecords);
  bfile_gen::Rng rng(5);
  for (double t : {100.0, 101.0}) shortBlocks += EncodeEpoch(bfile_gen::RandomEpoch(rng, t, 1, 0));
  struct Case {
    const char* name;
    std::string image;
    bool found;
    double end;
    const char* problem;
  } cases[] = {
      {"blocks shorter than the bytes tested", shortBlocks, true, 101.0, ""},
      {"last epoch without satellites", noSatellitesLast, true, 102.0, ""},
      {"cut off inside the last epoch", cutOff, true, 101.0, ""},
      {"impossible epoch on the way", impossible, false, 0.0,
       "the epoch at byte 192 cannot be read (satellite count outside 0 to 12)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.File("BSITEA.001"), c.image);
    bfile_gen::Rng rng(3);
    // One record at second 0 of week 1315 is enough, since the first epoch at 100 s is well within
    // 302400 s of it.
    WriteFile(dir.File("ESITEA.001"), bfile_gen::ERecordBytes(1315, 0, rng));
    GPSBFil5 file(dir.File("BSITEA.001"));
    EXPECT_EQ(file.OpenAndFindTimes(), c.found) << c.name;
    if (c.found) {
      ExpectTime(file.StartTime(), 1315, 100.0, c.name);
      ExpectTime(file.EndTime(), 1315, c.end, c.name);
    } else {
      EXPECT_EQ(file.GetProblem(), c.problem) << c.name;
      // A walk that ends at an impossible epoch leaves the end time unset, although the epoch at
      // 100 s was readable.
      EXPECT_EQ(file.EndTime().GetDay(), 0) << c.name;
    }
  }
}

TEST(GPSBFil5Times, CandidateInsideTheFileHeaderIsNeverTaken) {
  TempDir dir;
  GenHeader h;
  h.capability = 1;
  h.measPerSat = 1;
  // One epoch of one satellite: 90 + 67 + 35 = 192 bytes. k = 2 would put
  // the last epoch's first block at 192 - 70 = 122 and its header at 55,
  // inside the file header: make the bytes it tests pass (they lie in the
  // first epoch's vectors).
  std::string image = OneSatelliteFile(h, {500.0});
  // The offsets below are worked out by hand from this size, so a changed layout must stop the
  // test here.
  ASSERT_EQ(image.size(), 192u);
  image[121] = 2;   // satCount
  image[122] = 7;   // satellite number
  image[140] = 0;   // byte 14 of the first record
  image[142] = 23;  // byte 16 of the first record
  WriteFile(dir.File("BSITEA.001"), image);
  bfile_gen::Rng rng(3);
  WriteFile(dir.File("ESITEA.001"), bfile_gen::ERecordBytes(1315, 0, rng));
  GPSBFil5 file(dir.File("BSITEA.001"));
  ASSERT_TRUE(file.OpenAndFindTimes()) << file.GetProblem();
  // The real epoch is the candidate for k = 1: its block is at 192 - 35 = 157 and its header at
  // 157 - 67 = 90, just behind the file header.
  ExpectTime(file.EndTime(), 1315, 500.0, "end");
}

TEST(GPSBFil5Times, CandidateWhoseEpochHeaderSaysAnotherCountIsSkipped) {
  TempDir dir;
  GenHeader h;
  h.capability = 1;
  h.measPerSat = 1;
  // Two epochs of one satellite: 90 + 2 x 102 = 294 bytes. k = 2 puts a
  // candidate block at 294 - 70 = 224, inside the last epoch's vectors:
  // make its bytes pass while the byte before it (its would-be satCount) is
  // not 2.
  std::string image = OneSatelliteFile(h, {500.0, 501.0});
  ASSERT_EQ(image.size(), 294u);
  // A true k = 2 epoch would hold 2 here, the last byte of its header. The real one, k = 1, has
  // its block at 294 - 35 = 259 and its count of 1 at byte 258.
  image[223] = 9;
  image[224] = 7;
  image[242] = 0;
  image[244] = 23;
  WriteFile(dir.File("BSITEA.001"), image);
  bfile_gen::Rng rng(3);
  WriteFile(dir.File("ESITEA.001"), bfile_gen::ERecordBytes(1315, 0, rng));
  GPSBFil5 file(dir.File("BSITEA.001"));
  ASSERT_TRUE(file.OpenAndFindTimes()) << file.GetProblem();
  EXPECT_EQ(file.EndTime().GetSecondsOfWeek(), 501.0);
}

TEST(GPSBFil5Capability, L1WithoutPseudorangeReadsAsCodephase) {
  TempDir dir;
  struct Case {
    const char* edge;
    int capability;
    bool zero;
    int firstSats;
    int expected;
  };
  // Code 1 turns into 4 when the first epoch's first record holds 0.0 at offset 23, or when that
  // epoch has no satellites to look at. Code 2 stays as it is even with 0.0 there.
  const Case cases[] = {{"L1, 0.0 at offset 23", 1, true, 1, 4},
                        {"L1, non-zero at offset 23", 1, false, 1, 1},
                        {"L1, first epoch without satellites", 1, false, 0, 4},
                        {"L1CL2, 0.0 at offset 23", 2, true, 1, 2}};
  for (const Case& c : cases) {
    GenHeader h;
    h.capability = c.capability;
    h.measPerSat = bfile_gen::MeasurementsFor(c.capability);
    std::string image = EncodeHeader(h);
    bfile_gen::Rng rng(8);
    GenEpoch first = bfile_gen::RandomEpoch(rng, 10.0, c.firstSats, h.measPerSat);
    // Needs a first epoch with a satellite, so a case that sets zero must have firstSats of at
    // least 1.
    if (c.zero) first.sats[0].meas[0].value23 = 0.0;
    image += EncodeEpoch(first);
    // These satellites do not alter the outcome: the case with an empty first epoch still expects
    // 4.
    image += EncodeEpoch(bfile_gen::RandomEpoch(rng, 11.0, 2, h.measPerSat));
    WriteFile(dir.File("BSITEA.001"), image);
    WriteFile(dir.File("ESITEA.001"), bfile_gen::ERecordBytes(1315, 0, rng));
    GPSBFil5 file(dir.File("BSITEA.001"));
    ASSERT_TRUE(file.OpenAndFindTimes()) << c.edge << ": " << file.GetProblem();
    EXPECT_EQ(file.Capability().GetCapability(), c.expected) << c.edge;
  }
}

TEST(GPSBFil5Header, ImpossibleHeaderMakesTheFileUnreadableWithoutEndingTheProcess) {
  TempDir dir;
  bfile_gen::SetOptions o = Small();
  o.damage = {bfile_gen::DAMAGE_BAD_CAPABILITY};
  const bfile_gen::GenFile f = WriteOne(dir, o);
  GPSBFil5 file(f.bPath);
  // The bad code must come back as a failed call with a reason; if it ended the process, the
  // checks that follow would not run.
  EXPECT_FALSE(file.OpenAndFindTimes());
  EXPECT_EQ(file.GetProblem(), "capability code 9 in the file header is not 0 to 7");
  EXPECT_EQ(file.StartTime().GetDay(), 0);
  EXPECT_FALSE(file.OpenForRead());
  EXPECT_FALSE(file.IsOpen());
}

TEST(GPSBFil5Epochs, WalkStopsAndSaysWhy) {
  TempDir dir;
  struct Case {
    bfile_gen::Damage damage;
    EpochStop stop;
  };
  const Case cases[] = {{bfile_gen::DAMAGE_NONE, EPOCH_STOP_END},
                        {bfile_gen::DAMAGE_PARTIAL_LAST_EPOCH, EPOCH_STOP_PARTIAL},
                        {bfile_gen::DAMAGE_IMPOSSIBLE_EPOCH, EPOCH_STOP_IMPOSSIBLE}};
  for (const Case& c : cases) {
    bfile_gen::SetOptions o = Small();
    o.epochsPerFile = 9;
    o.damage = {c.damage};
    const bfile_gen::GenFile f = WriteOne(dir, o);
    GPSBFil5 file(f.bPath);
    ASSERT_TRUE(file.OpenForRead()) << file.GetProblem();
    ASSERT_TRUE(file.SeekFirstEpoch());
    size_t read = 0;
    // ReadNextEpoch returns false for a clean end, a partial epoch and an impossible one alike;
    // GetEpochStop tells them apart.
    while (file.ReadNextEpoch()) {
      // Stops the test before epochOffsets is indexed past its end, should the reader deliver more
      // epochs than were written.
      ASSERT_LT(read, f.epochOffsets.size());
      EXPECT_EQ(file.GetEpochOffset(), f.epochOffsets[read]);
      ++read;
    }
    EXPECT_EQ(file.GetEpochStop(), c.stop) << c.damage;
    if (c.damage == bfile_gen::DAMAGE_IMPOSSIBLE_EPOCH) {
      // After an impossible epoch the offset is that of the damaged epoch itself, the fifth of
      // nine, since four were read before it.
      EXPECT_EQ(file.GetEpochOffset(), f.damageOffset);
      EXPECT_EQ(read, 4u);
    } else {
      EXPECT_EQ(read, 9u);
      // After a partial epoch the position is back at the end of the last complete one, although
      // the file goes on to f.bytes. The partial epoch comes on top of the nine complete ones.
      EXPECT_EQ(file.GetPosition(), f.completeBytes);
      EXPECT_EQ(file.GetEpochOffset(), f.completeBytes);
      EXPECT_EQ(file.GetOpenSize(), f.bytes);
    }
  }
}

}  // namespace
