// The batch's look at its inputs: station and period of each file, the
// groups, the output names, the search through folders and the planned
// command lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_plan.h"
#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "io/path.h"
#include "support/test_files.h"
#include "tools/bfile_gen.h"
#include "tools/rinex_gen.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// text written at path in form (a fixed compact date: the same bytes each run).
void WriteInForm(const std::string& path, const std::string& text, codec::Compression compression, bool compact) {
  // A crxVersion of 0 leaves the text as plain RINEX, while 3 has the sink write it compact.
  codec::StreamForm form;
  form.compression = compression;
  form.crxVersion = compact ? 3 : 0;
  codec::SinkOptions options;
  options.pipe = false;
  options.crx.date = "01-Jan-24 00:00";
  auto sink = codec::OpenSink(path, form, options);
  // Finish runs only after a successful Write. A failed ASSERT in a helper returns from the helper
  // alone, so the calling test goes on to its next statement.
  ASSERT_TRUE(sink->Write(text.data(), text.size()) && sink->Finish()) << path << ": " << sink->Error();
}

TEST(BatchPlanTest, EachInputGetsItsStationPeriodAndTheOutputNameOfItsConvention) {
  TempDir dir;
  struct Case {
    const char* name;
    int year, month, day, hour, minute;
    double version;
    codec::Compression compression;
    bool compact;
    // Some markers differ from the file name to show which of the two gives the station.
    // "site092b.05o" with marker OTHER still yields SITE, since the name follows a convention.
    // "day one.obs" has no station in its name, so the marker is taken, trimmed and in capitals:
    // TARN HILL.
    const char* marker;
    const char* period;
    const char* station;      // the grouping key
    // The first epoch rounded down to the period, then the period's length. A first epoch at 22:15
    // with 1H gives 2024-05-06T22:00/PT1H.
    const char* periodText;
    // The name keeps the input's convention, letter case and compression suffix, and only the time
    // parts change. 6 May 2024 is day 127, so _20241272215_15M_ becomes _20241272200_01H_. In
    // short names a day is written 0 and an hour as a letter from a to x. A marker is cut or
    // filled to four characters: "A-1" at 23:00 on day 365 gives a_1_365x.
    const char* output;
  } cases[] = {
      {"SITE00XYZ_R_20241272200_01H_30S_MO.crx.gz", 2024, 5, 6, 22, 0, 3.04, codec::Compression::kGzip, true,
       "OTHER", "1D", "SITE00XYZ", "2024-05-06/P1D", "SITE00XYZ_R_20241270000_01D_30S_MO.crx.gz"},
      {"site00xyz_s_20241272215_15M_01S_GO.rnx", 2024, 5, 6, 22, 15, 3.04, codec::Compression::kNone, false, "SITE",
       "1H", "SITE00XYZ", "2024-05-06T22:00/PT1H", "site00xyz_s_20241272200_01H_01S_GO.rnx"},
      {"site092b.05o", 2005, 4, 2, 1, 0, 2.11, codec::Compression::kNone, false, "OTHER", "1D", "SITE",
       "2005-04-02/P1D", "site0920.05o"},
      {"SITE092B30.05D.Z", 2005, 4, 2, 1, 30, 2.11, codec::Compression::kCompress, true, "SITE", "1H", "SITE",
       "2005-04-02T01:00/PT1H", "SITE092B.05D.Z"},
      // 2005-04-02 is a Saturday: its GPS week began on Sunday 27 March, day 86.
      {"site0921.05o.gz", 2005, 4, 2, 23, 0, 2.11, codec::Compression::kGzip, false, "SITE", "7D", "SITE",
       "2005-03-27/P7D", "site0860.05o.gz"},
      {"day one.obs", 2005, 4, 2, 0, 0, 2.11, codec::Compression::kNone, false, "  Tarn Hill   ", "1D", "TARN HILL",
       "2005-04-02/P1D", "tarn0920.05o"},
      {"hourly.dat.gz", 2005, 12, 31, 23, 0, 2.11, codec::Compression::kGzip, true, "A-1", "1H", "A-1",
       "2005-12-31T23:00/PT1H", "a_1_365x.05d.gz"},
  };
  for (const Case& c : cases) {
    RinexGenOptions options;
    options.year = c.year;
    options.month = c.month;
    options.day = c.day;
    options.hour = c.hour;
    options.minute = c.minute;
    options.epochs = 3;
    options.version = c.version;
    options.marker = c.marker;
    options.timeOfFirstObs = false;  // the data's first epoch decides
    const std::string path = dir.File(c.name);
    WriteInForm(path, MakeRinexObs(options), c.compression, c.compact);
    BatchPeriod period = BatchPeriod::kDay;
    ASSERT_TRUE(ParseBatchPeriod(c.period, &period));

    // The file is read back from disk, so decompression and compact decoding take part in finding
    // the first epoch.
    const BatchInput input = SurveyInput(path);
    ASSERT_EQ(input.kind, FileKind::kRinex) << c.name;
    // These two are ASSERTs because the key, the period and the output name below mean something
    // only for an input that was recognised and has no problem.
    ASSERT_EQ(input.problem, "") << c.name;
    EXPECT_EQ(input.stationKey, c.station) << c.name;
    // The same start goes to the text and to the output name, so both describe one period. For the
    // 7D case it lies six days before the first epoch's date.
    const GPSTime start = PeriodStart(input.first, period);
    EXPECT_EQ(PeriodText(start, period), c.periodText) << c.name;
    EXPECT_EQ(BatchOutputName(input, start, period), c.output) << c.name;
  }
}

// A file that is no observation file comes back as kAuto with no complaint. An observation file
// that cannot be joined keeps its kind and carries the reason in problem.
TEST(BatchPlanTest, OtherFilesAreCompanionsAndUnreadableInputsSayWhy) {
  TempDir dir;
  RinexGenOptions options;
  options.epochs = 3;
  WriteFile(dir.File("site0920.05n"), MakeRinexNav(options));
  WriteFile(dir.File("notes.txt"), "nothing to join\n");
  std::string empty = MakeRinexObs(options);
  // The label is 13 characters long, so the cut at 14 keeps it and one character more, and drops
  // the epochs behind it.
  empty = empty.substr(0, empty.find("END OF HEADER") + 14);
  WriteFile(dir.File("site0930.05o"), empty);
  // Changed only now, after the header-only text was made, so that each of the two files lacks
  // just one thing. "nameless.obs" follows no naming convention, and with an empty marker no
  // station is left to find.
  options.marker = "";
  WriteFile(dir.File("nameless.obs"), MakeRinexObs(options));

  EXPECT_EQ(SurveyInput(dir.File("site0920.05n")).kind, FileKind::kAuto);
  EXPECT_EQ(SurveyInput(dir.File("notes.txt")).kind, FileKind::kAuto);
  const BatchInput noEpoch = SurveyInput(dir.File("site0930.05o"));
  EXPECT_EQ(noEpoch.kind, FileKind::kRinex);
  EXPECT_EQ(noEpoch.problem, "holds no observation epoch");
  EXPECT_EQ(SurveyInput(dir.File("nameless.obs")).problem, "no station in its name or header");
  // Taken as RINEX only, a B-file is another file.
  bfile_gen::SetOptions set;
  set.folder = dir.Path();
  set.files = 1;
  set.epochsPerFile = 3;
  std::vector<bfile_gen::GenFile> written;
  std::string error;
  ASSERT_TRUE(bfile_gen::WriteSet(set, &written, &error)) << error;
  // The second argument limits which kind is accepted. The same file surveyed without it, just
  // below, is recognised as a B-file.
  EXPECT_EQ(SurveyInput(written[0].bPath, FileKind::kRinex).kind, FileKind::kAuto);
  const BatchInput bfile = SurveyInput(written[0].bPath);
  EXPECT_EQ(bfile.kind, FileKind::kBFile);
  EXPECT_EQ(bfile.stationKey, "SITE");
  // This GPSTime constructor takes the seconds of the week first and the week number second.
  EXPECT_EQ(bfile.first, GPSTime(set.startSecondsOfWeek, set.week));
  // A B-file output takes the name of its earliest input rather than one built from the period, so
  // a single file gives back its own name.
  EXPECT_EQ(BatchOutputName(bfile, PeriodStart(bfile.first, BatchPeriod::kDay), BatchPeriod::kDay),
            FileNameOf(written[0].bPath));
}

// Builds by hand what a survey would return, so grouping can be tested without files on disk. The
// problem stays empty unless the test sets it.
BatchInput Input(const std::string& path, const std::string& station, const GPSTime& first,
                 FileKind kind = FileKind::kRinex) {
  BatchInput input;
  input.path = path;
  input.kind = kind;
  input.station = station;
  input.stationKey = station;
  // The key is the station in capitals, which lets "site" and "SITE" fall into one group. The cast
  // to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : input.stationKey) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  input.first = first;
  return input;
}

// The inputs are listed out of time order on purpose. Groups are expected by station key, then by
// start of period, and on the same day the RINEX group precedes the B-file group.
TEST(BatchPlanTest, GroupsByKindStationAndPeriodInTimeOrderAndNeverTakeAPlannedOutput) {
  const GPSTime day(2005, 4, 2, 0, 0, 0.0);
  // Offsets are seconds from midnight of 2 April: 7200 is 02:00, 86400 is the first instant of the
  // next day and -1 still belongs to 1 April.
  const auto at = [&](double seconds) { return day + GPSDeltaTime(seconds); };
  std::vector<BatchInput> inputs = {
      Input("x/site092c.05o", "site", at(7200)),
      Input("x/site092a.05o", "site", at(0)),
      Input("x/SITE092b.05o", "SITE", at(3600)),
      Input("x/site093a.05o", "site", at(86400)),                // the next day
      Input("x/BSITEA.001", "SITE", at(600), FileKind::kBFile),  // another kind
      Input("x/abcd092a.05o", "abcd", at(-1)),                   // 23:59:59 the day before
      // An earlier run's output given as an input again: no input, although
      // it comes first of its group and would name the output.
      Input("a/site0920.05o", "site", at(0)),
      Input("x/nav.05n", "", at(0), FileKind::kAuto),
      // Two stations whose names give one output name: the later is not joined.
      Input("x/abcd092b.05o", "abcd", at(3600)),
      Input("x/abcd092c.05o", "abcd", at(7200)),
      Input("x/other.obs", "ABCD EFG", at(3600)),
  };
  // At 03:00 this file would fit the site group of 2 April, so its problem alone keeps it out.
  BatchInput broken = Input("x/site092d.05o", "site", at(10800));
  broken.problem = "holds no observation epoch";
  inputs.push_back(broken);

  // The output folder "a" matters here: the site group's planned output is a/site0920.05o, exactly
  // the path of one of the inputs, which must therefore be left out.
  const std::vector<BatchGroup> groups = GroupInputs(inputs, BatchPeriod::kDay, "a");
  struct Expected {
    // The station as an input spelled it, not the key in capitals: the group holding both "site"
    // and "SITE" files shows "site".
    const char* station;
    const char* period;
    std::vector<std::string> inputs;
    const char* output;
  } expected[] = {
      {"abcd", "2005-04-01/P1D", {"x/abcd092a.05o"}, "a/abcd0910.05o"},
      {"abcd", "2005-04-02/P1D", {"x/abcd092b.05o", "x/abcd092c.05o"}, "a/abcd0920.05o"},
      {"ABCD EFG", "2005-04-02/P1D", {"x/other.obs"}, "a/abcd0920.05o"},
      {"site", "2005-04-02/P1D", {"x/site092a.05o", "x/SITE092b.05o", "x/site092c.05o"}, "a/site0920.05o"},
      {"SITE", "2005-04-02/P1D", {"x/BSITEA.001"}, "a/BSITEA.001"},
      {"site", "2005-04-03/P1D", {"x/site093a.05o"}, "a/site0930.05o"},
  };
  // An ASSERT, since the loop indexes expected by the number of groups and would run past its end
  // if there were more.
  ASSERT_EQ(groups.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].station, expected[i].station) << i;
    EXPECT_EQ(PeriodText(groups[i].start, groups[i].period), expected[i].period) << i;
    EXPECT_EQ(groups[i].inputs, expected[i].inputs) << i;
    EXPECT_EQ(groups[i].output, expected[i].output) << i;
    // Only the later of two groups with the same output carries the conflict, and the text names
    // the earlier one. Group 1 (abcd) keeps a/abcd0920.05o and an empty conflict; group 2 (ABCD
    // EFG) is marked.
    EXPECT_EQ(groups[i].conflict, i == 2 ? "its output abcd0920.05o is also that of abcd 2005-04-02/P1D: join these "
                                           "files alone"
                                         : "")
        << i;
  }
}

TEST(BatchPlanTest, FoldersAreSearchedThroughWithoutTheOutputFolderAndEachFileOnce) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(FsPath(dir.File("in/a/deep")));
  // A folder below the output folder as well, to show that the whole tree under it is skipped and
  // not just its direct files.
  fs::create_directories(FsPath(dir.File("in/out/more")));
  // The contents are no RINEX at all: the search goes by path and leaves judging the files to the
  // survey.
  WriteFile(dir.File("in/a/deep/one.05o"), "1");
  WriteFile(dir.File("in/a/two.05o"), "2");
  WriteFile(dir.File("in/three.05o"), "3");
  WriteFile(dir.File("in/out/joined.05o"), "j");
  WriteFile(dir.File("in/out/more/old.05o"), "o");
#ifndef _WIN32
  // A link back to a folder above: followed, it would never end.
  fs::create_directory_symlink(FsPath(dir.File("in")), FsPath(dir.File("in/a/deep/up")));
#endif
  std::vector<std::string> problems;
  // The output folder written another way; a file given twice; a folder
  // given inside another.
  const std::vector<std::string> files = FindBatchFiles(
      {dir.File("in"), dir.File("in/three.05o"), dir.File("in/a"), dir.File("gone")}, dir.File("in/./out/"),
      &problems);
  std::vector<std::string> names;
  for (const std::string& file : files) names.push_back(FileNameOf(file));
  // The order is that of the paths, not of the bare names: in/a/deep/one, in/a/two, in/three.
  // Giving three.05o and in/a again adds nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"one.05o", "two.05o", "three.05o"}));
  // A path that does not exist is reported and the search goes on with the others.
  EXPECT_EQ(problems, std::vector<std::string>{dir.File("gone") + ": not found"});
}

// Text with nothing special stays bare, and other text goes in single quotes. A quote inside
// closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. An empty
// argument needs its pair of quotes or the shell would drop it.
TEST(BatchPlanTest, CommandLinesQuoteWhatAShellWouldChange) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain/site0920.05o", "plain/site0920.05o"},
      {"", "''"},
      {"two words", "'two words'"},
      {"it's", "'it'\\''s'"},
      {"$HOME;rm *", "'$HOME;rm *'"},
      {"a\nb", "'a\nb'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellQuote(c.text), c.quoted) << c.text;

  BatchGroup group;
  group.output = "out dir/site0920.05o";
  // A name beginning with a dash would be taken for an option. Quoting cannot prevent that, so the
  // command line puts -- before the inputs.
  group.inputs = {"-odd.05o", "in/b.05o"};
  EXPECT_EQ(GroupCommandLine("/opt/splicer cli", {"--max-gap", "300", "--strict"}, group),
            "'/opt/splicer cli' --max-gap 300 --strict -o 'out dir/site0920.05o' -- -odd.05o in/b.05o");
}

}  // namespace
