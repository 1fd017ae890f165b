// What the dialog asks of the join core: an input's times, and the files a
// join writes.
#include "app/join_core.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gps/gps_time.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace {

using Strings = std::vector<std::string>;

// Good inputs must give times and station; bad ones must come back with known false and a reason,
// not with empty times alone.
TEST(JoinCore, ReadsTheTimesOfBFilesAndRinexFilesAndSaysWhyNot) {
  testing_support::TempDir dir;
  bfile_gen::SetOptions set;
  set.folder = dir.Path();
  set.site = "VELK";
  set.files = 2;
  set.epochsPerFile = 10;
  set.interval = 30.0;
  std::vector<bfile_gen::GenFile> files;
  std::string error;
  ASSERT_TRUE(bfile_gen::WriteSet(set, &files, &error)) << error;
  // Only the second pair is broken, after both were written; the first stays whole for the reading
  // checks below.
  std::filesystem::remove(files[1].ePath);
  RinexGenOptions rinex;
  rinex.epochs = 10;
  rinex.marker = "TARN";
  ASSERT_TRUE(WriteRinexObs(dir.File("TARN0920.05O"), rinex));

  const InputTimes b = ReadInputTimes(files[0].bPath, false);
  // Stops here on failure, printing the reason, since the fields checked next mean nothing without
  // known times.
  ASSERT_TRUE(b.known) << b.problem;
  EXPECT_EQ(b.firstText, FormatCalendarTime(GPSTime(files[0].firstSecondsOfWeek, files[0].firstWeek)));
  EXPECT_EQ(b.lastText, FormatCalendarTime(GPSTime(files[0].lastSecondsOfWeek, files[0].lastWeek)));
  // Ten epochs 30 s apart span nine intervals: 9 * 30 = 270 s.
  EXPECT_DOUBLE_EQ(b.last - b.first, 270.0);
  EXPECT_EQ(b.station, "VELK");

  const InputTimes r = ReadInputTimes(dir.File("TARN0920.05O"), true);
  ASSERT_TRUE(r.known) << r.problem;
  EXPECT_EQ(r.firstText, "2005-04-02 00:00:00");
  EXPECT_EQ(r.lastText, "2005-04-02 00:04:30");
  // Midnight of 2005-04-02 is Modified Julian Date 53462, so the time is counted in seconds from
  // the start of that day count.
  EXPECT_DOUBLE_EQ(r.first, 53462.0 * 86400.0);
  EXPECT_EQ(r.station, "TARN");

  const struct {
    const char* what;
    std::string path;
    bool rinex;
  } unreadable[] = {
      {"a B-file without its E-file", files[1].bPath, false},
      {"a B-file read as RINEX", files[0].bPath, true},
      {"a RINEX file read as a B-file", dir.File("TARN0920.05O"), false},
      {"no file", dir.File("missing.05o"), true},
  };
  // The wording of the problem is left open; it only has to be there.
  for (const auto& u : unreadable) {
    SCOPED_TRACE(u.what);
    const InputTimes times = ReadInputTimes(u.path, u.rinex);
    EXPECT_FALSE(times.known);
    EXPECT_FALSE(times.problem.empty());
  }
}

TEST(JoinCore, TheFilesAJoinWritesAndThoseThatExist) {
  testing_support::TempDir dir;
  for (const char* name : {"TARN0920.05O", "TARN0920.05N", "TARN0921.05O", "TARN0921.05G"})
    testing_support::WriteFile(dir.File(name), "");
  const Strings inputs = {dir.File("TARN0920.05O"), dir.File("TARN0921.05O")};
  // The navigation outputs are gathered over all inputs: the N file lies beside the first and the
  // G file beside the second. Each takes the output's name with its last letter changed.
  EXPECT_EQ(JoinOutputPaths(inputs, dir.File("day.05o"), true),
            Strings({dir.File("day.05o"), dir.File("day.05n"), dir.File("day.05g")}));
  // A B-file join writes a pair, the E-file named by changing the first letter. BVELKA.001 was
  // never created here, so the names do not depend on it.
  EXPECT_EQ(JoinOutputPaths({dir.File("BVELKA.001")}, dir.File("BVELK.NEW"), false),
            Strings({dir.File("BVELK.NEW"), dir.File("EVELK.NEW")}));

  EXPECT_TRUE(ExistingJoinOutputs(inputs, dir.File("day.05o"), true).empty());
  testing_support::WriteFile(dir.File("day.05g"), "earlier");
  std::filesystem::create_directory(dir.File("day.05o"));  // refused by the join, not replaced
  // Of the three output paths, day.05n does not exist and day.05o is a folder, which leaves only
  // day.05g.
  EXPECT_EQ(ExistingJoinOutputs(inputs, dir.File("day.05o"), true), Strings({dir.File("day.05g")}));
}

}  // namespace
