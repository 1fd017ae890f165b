// Compressed and compact RINEX through the join: inputs in every form join
// like their plain text, outputs take the form their names ask for, and a
// damaged input stops the join naming the file and where it fails.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "job/join_status.h"
#include "rinex/codec/bzip2_stream.h"
#include "rinex/codec/open_stream.h"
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

JoinJob* RunJoin(std::unique_ptr<JoinJob>& job, const Lines& inputs, const std::string& output) {
  job = std::make_unique<JoinJob>(nullptr, JoinRinexFiles);
  job->m_pFiles = &inputs;
  job->m_strOutput = output;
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
  for (const Form& form : kForms) {
    if (form.compression == codec::Compression::kNone) continue;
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
