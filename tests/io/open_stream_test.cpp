// OpenSource and OpenSink: every compression with and without compact
// RINEX, found from the content whatever the name; progress in file bytes;
// cut-off files of every form fail with the offset where reading stopped; a
// header read without decompressing the data. Text stand-ins: a file's text
// decoded once, read back as plain text.
#include "io/codec/bzip2_stream.h"
#include "io/codec/open_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/codec_test_data.h"
#include "io/staged_output.h"
#include "io/text_reader.h"
#include "io/text_stand_in.h"
#include "support/test_files.h"

namespace {

using codec::Compression;
using codec::StreamForm;

// A small RINEX 3 observation file (three epochs, two satellites).
std::string SmallRinex3(int epochs) {
  std::string text =
      "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
      "G    3 C1C L1C S1C                                          SYS / # / OBS TYPES\n"
      "E    2 C1C L1C                                              SYS / # / OBS TYPES\n"
      "                                                            END OF HEADER\n";
  for (int e = 0; e < epochs; ++e) {
    char line[128];
    std::snprintf(line, sizeof line, "> 2024 05 06 %02d %02d %02d.0000000  0  2\n", e / 3600, e / 60 % 60, e % 60);
    text += line;
    std::snprintf(line, sizeof line, "G05  %12.3f   %13.3f 7        41.%03d\n", 21000000.0 + 100.5 * e, 110000000.0 + 500.25 * e,
                  e % 1000);
    text += line;
    std::snprintf(line, sizeof line, "E11  %12.3f   %13.3f 6\n", 24000000.0 - 80.125 * e, 126000000.0 - 420.5 * e);
    text += line;
  }
  return text;
}

// The same layout with values that vary at random, which compress poorly:
// a file of some size in every form.
std::string NoisyRinex3(int epochs) {
  std::string text = SmallRinex3(0);
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  for (int e = 0; e < epochs; ++e) {
    char line[128];
    std::snprintf(line, sizeof line, "> 2024 05 06 %02d %02d %02d.0000000  0  2\n", e / 3600, e / 60 % 60, e % 60);
    text += line;
    std::snprintf(line, sizeof line, "G05  %12.3f   %13.3f 7        41.%03d\n", 21000000.0 + 1e6 * next(),
                  110000000.0 + 1e7 * next(), e % 1000);
    text += line;
    std::snprintf(line, sizeof line, "E11  %12.3f   %13.3f 6\n", 24000000.0 - 1e6 * next(), 126000000.0 - 1e7 * next());
    text += line;
  }
  return text;
}

std::vector<StreamForm> AllForms() {
  std::vector<StreamForm> forms;
  for (Compression c : {Compression::kNone, Compression::kGzip, Compression::kCompress, Compression::kBzip2}) {
    if (c == Compression::kBzip2 && !codec::Bzip2Available()) continue;
    for (int crx : {0, 3}) {
      StreamForm form;
      form.compression = c;
      form.crxVersion = crx;
      forms.push_back(form);
    }
  }
  return forms;
}

std::string FormName(const StreamForm& form) {
  return std::string(form.crxVersion != 0 ? "crx" : "rnx") + codec::CompressionSuffix(form.compression);
}

// Written with a fixed compact header date, so that the bytes of a file do
// not depend on the minute it was written.
bool WriteFile(const std::string& path, const StreamForm& form, const std::string& text) {
  codec::SinkOptions options;
  options.crx.date = "17-Dec-26 00:00";
  auto sink = codec::OpenSink(path, form, options);
  return sink->Write(text.data(), text.size()) && sink->Finish();
}

TEST(OpenStreamTest, EveryFormIsFoundFromTheContentAndReadBack) {
  testing_support::TempDir dir;
  const std::string text = SmallRinex3(2000);
  for (const StreamForm& form : AllForms()) {
    // The name says nothing: the content decides.
    const std::string path = dir.File("observations_" + FormName(form) + ".dat");
    ASSERT_TRUE(WriteFile(path, form, text)) << FormName(form);
    StreamForm found;
    auto source = codec::OpenSource(path, &found);
    EXPECT_TRUE(found == form) << FormName(form) << ": found compression " << static_cast<int>(found.compression)
                               << ", compact " << found.crxVersion;
    const int64_t size = static_cast<int64_t>(testing_support::ReadFile(path).size());
    EXPECT_EQ(source->Size(), size) << FormName(form);
    // Progress: the file offset only grows and ends at the file's size.
    std::string back;
    uint64_t last = 0;
    bool monotonic = true;
    char buf[4096];
    for (size_t got; (got = source->Read(buf, sizeof buf)) > 0;) {
      back.append(buf, got);
      monotonic = monotonic && source->Offset() >= last;
      last = source->Offset();
    }
    EXPECT_FALSE(source->Failed()) << FormName(form) << ": " << source->Error();
    EXPECT_EQ(back, text) << FormName(form);
    EXPECT_TRUE(monotonic) << FormName(form);
    EXPECT_EQ(source->Offset(), static_cast<uint64_t>(size)) << FormName(form);
    EXPECT_EQ(source->CanSeek(), form == StreamForm()) << FormName(form) << ": only plain files seek";
  }
}

TEST(OpenStreamTest, CompactVersionFollowsTheRinexVersion) {
  testing_support::TempDir dir;
  const std::string rinex2 =
      "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
      "     1    C1                                                # / TYPES OF OBSERV\n"
      "                                                            END OF HEADER\n"
      " 24  1  1  0  0  0.0000000  0  1G01\n"
      "  21000000.000\n";
  StreamForm form;
  form.compression = Compression::kGzip;
  form.crxVersion = 3;
  const std::string path = dir.File("site0010.24d.gz");
  ASSERT_TRUE(WriteFile(path, form, rinex2));
  StreamForm found;
  auto source = codec::OpenSource(path, &found);
  EXPECT_EQ(found.crxVersion, 1);
  EXPECT_EQ(codec_test::Drain(*source), rinex2);
}

TEST(OpenStreamTest, CutOffFilesOfEveryFormFailWithTheOffset) {
  testing_support::TempDir dir;
  const std::string text = SmallRinex3(3000);
  for (const StreamForm& form : AllForms()) {
    if (form == StreamForm()) continue;  // a plain file cut at a line end is a shorter file
    const std::string path = dir.File("cut_" + FormName(form));
    ASSERT_TRUE(WriteFile(path, form, text));
    const std::string whole = testing_support::ReadFile(path);
    // .Z has no trailer: a cut is seen only when it leaves part of a code
    // or, in compact RINEX, part of a line (the text read is then a true
    // beginning); several cuts are tried.
    int seen = 0;
    for (size_t keep = whole.size() / 2; keep < whole.size() / 2 + 6; ++keep) {
      std::string bytes = whole.substr(0, keep);
      if (form.compression == Compression::kNone) bytes.resize(bytes.rfind('\n') - 3);  // inside a line
      testing_support::WriteFile(path, bytes);
      auto source = codec::OpenSource(path);
      const std::string back = codec_test::Drain(*source);
      EXPECT_EQ(back, text.substr(0, back.size())) << FormName(form) << ": the bytes before the cut are right";
      EXPECT_LT(back.size(), text.size()) << FormName(form);
      if (!source->Failed()) {
        EXPECT_EQ(form.compression, Compression::kCompress) << FormName(form) << " cut to " << bytes.size();
        continue;
      }
      ++seen;
      EXPECT_NE(source->Error().find("at byte "), std::string::npos) << FormName(form) << ": " << source->Error();
      // Through every layer (the threads of the pipes, the compact
      // decoder) the cut shows as data that stop early, where the file ends.
      EXPECT_TRUE(source->StoppedEarly()) << FormName(form) << ": " << source->Error();
      EXPECT_EQ(source->StopOffset(), bytes.size()) << FormName(form);
    }
    EXPECT_GT(seen, 0) << FormName(form);
  }
}

TEST(OpenStreamTest, MissingAndUnwritableFilesFail) {
  testing_support::TempDir dir;
  StreamForm found;
  found.crxVersion = 7;
  auto source = codec::OpenSource(dir.File("missing.crx.gz"), &found);
  EXPECT_TRUE(source->Failed());
  EXPECT_TRUE(found == StreamForm());
  auto sink = codec::OpenSink(dir.File("no/folder/out.crx.gz"), AllForms().back());
  EXPECT_TRUE(sink->Failed());
  EXPECT_FALSE(sink->Write("x", 1));
}

TEST(OpenStreamTest, ShortAndEmptyFilesArePlain) {
  for (const std::string& bytes : {std::string(), std::string("\x1f"), std::string("BZh"), std::string("hello\n")}) {
    StreamForm found;
    auto source = codec::StackSource(std::make_unique<codec::MemorySource>(bytes), &found);
    EXPECT_TRUE(found == StreamForm()) << bytes.size() << " bytes";
    EXPECT_EQ(codec_test::Drain(*source), bytes);
    EXPECT_FALSE(source->Failed());
  }
}

// Counts the bytes read from the file below a stack.
class CountingSource : public codec::ByteSource {
 public:
  explicit CountingSource(std::string bytes, uint64_t* count) : m_inner(std::move(bytes)), m_count(count) {}
  size_t Read(char* buf, size_t n) override {
    const size_t got = m_inner.Read(buf, n);
    *m_count += got;
    return got;
  }
  uint64_t Offset() const override { return m_inner.Offset(); }
  bool CanSeek() const override { return true; }
  bool Seek(uint64_t offset) override { return m_inner.Seek(offset); }
  int64_t Size() const override { return m_inner.Size(); }

 private:
  codec::MemorySource m_inner;
  uint64_t* m_count;
};

TEST(OpenStreamTest, AHeaderIsReadWithoutDecompressingTheData) {
  // Telling a file's kind or listing it reads its first lines: of a large
  // compressed file, a header's worth of its bytes, not a block of them.
  testing_support::TempDir dir;
  const std::string text = NoisyRinex3(12000);
  for (const StreamForm& form : AllForms()) {
    if (form.compression != Compression::kGzip) continue;
    const std::string path = dir.File("large_" + FormName(form));
    ASSERT_TRUE(WriteFile(path, form, text)) << FormName(form);
    const std::string bytes = testing_support::ReadFile(path);
    ASSERT_GT(bytes.size(), size_t{256} << 10) << FormName(form) << ": the file must be larger than a block";
    uint64_t read = 0;
    auto source = codec::StackSource(std::make_unique<CountingSource>(bytes, &read), nullptr, false);
    char header[200];
    size_t have = 0;
    for (size_t got; have < sizeof header && (got = source->Read(header + have, sizeof header - have)) > 0;) have += got;
    EXPECT_EQ(std::string(header, have), text.substr(0, sizeof header)) << FormName(form);
    EXPECT_LE(read, uint64_t{64} << 10) << FormName(form);
  }
}

TEST(TextStandInTest, EveryEncodedFormIsDecodedOnceIntoPlainText) {
  testing_support::TempDir dir;
  const std::string text = NoisyRinex3(2000);
  // No free space asked for: the test runs on a nearly full disk too.
  TextStandIns standIns(dir.File("joined.rnx"), TextStandIns::kDefaultBudget, 0);
  for (const StreamForm& form : AllForms()) {
    const std::string path = dir.File("in_" + FormName(form));
    ASSERT_TRUE(WriteFile(path, form, text)) << FormName(form);
    std::shared_ptr<TextStandIn> standIn = standIns.Make(path);
    if (form == StreamForm()) {
      EXPECT_EQ(standIn, nullptr) << "plain text is read as it is";
      continue;
    }
    ASSERT_NE(standIn, nullptr) << FormName(form);
    const uint64_t size = testing_support::ReadFile(path).size();
    EXPECT_EQ(standIn->TextSize(), text.size()) << FormName(form);
    EXPECT_EQ(standIn->FileSize(), size) << FormName(form);
    // Read as a plain file; progress in the bytes of the file it stands for.
    TextReader reader;
    ASSERT_TRUE(reader.OpenStandIn(standIn->OpenStream(), standIn->FileSize())) << FormName(form);
    EXPECT_TRUE(reader.CanSeek()) << FormName(form);
    EXPECT_EQ(reader.FileSize(), size) << FormName(form);
    std::string back;
    uint64_t last = 0;
    bool monotonic = true;
    const char* data = nullptr;
    size_t got = 0;
    while (reader.ReadBlock(data, got)) {
      back.append(data, got);
      monotonic = monotonic && reader.SourceOffset() >= last && reader.SourceOffset() <= size;
      last = reader.SourceOffset();
    }
    EXPECT_FALSE(reader.Failed()) << FormName(form);
    EXPECT_EQ(back, text) << FormName(form);
    EXPECT_TRUE(monotonic) << FormName(form);
    EXPECT_EQ(reader.SourceOffset(), size) << FormName(form);
  }
}

TEST(TextStandInTest, DamagedOrOverBudgetFilesGetNoneAndNothingIsLeftBehind) {
  // Named hidden files, as where the system has no unnamed ones: what is
  // on disk can be seen.
  AllowUnnamedStaging(false);
  testing_support::TempDir dir;
  const std::string text = NoisyRinex3(2000);
  StreamForm gzip;
  gzip.compression = Compression::kGzip;
  const std::string whole = dir.File("whole.rnx.gz");
  ASSERT_TRUE(WriteFile(whole, gzip, text));
  const std::string bytes = testing_support::ReadFile(whole);
  const std::string cut = dir.File("cut.rnx.gz");
  testing_support::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  // Within the budget, but a thousand times its file's size.
  const std::string bomb = dir.File("bomb.rnx.gz");
  ASSERT_TRUE(WriteFile(bomb, gzip, SmallRinex3(0) + std::string(text.size(), ' ')));
  const uint64_t budget = text.size() + text.size() / 2;
  {
    TextStandIns standIns(dir.File("joined.rnx"), budget, 0);
    EXPECT_EQ(standIns.Make(cut), nullptr) << "a cut-off file is read as it is";
    EXPECT_EQ(standIns.Left(), budget) << "what it took comes back";
    EXPECT_EQ(standIns.Make(bomb), nullptr) << "text that blows up far beyond its file";
    EXPECT_EQ(standIns.Left(), budget);
    std::shared_ptr<TextStandIn> first = standIns.Make(whole);
    ASSERT_NE(first, nullptr);
    std::vector<std::string> during = names();
    ASSERT_EQ(during.size(), 4u);
    EXPECT_EQ(during[0].rfind(".joined.rnx.part-", 0), 0u) << during[0];
    EXPECT_EQ(standIns.Make(whole), nullptr) << "past the budget";
    EXPECT_EQ(standIns.Left(), budget - text.size());
    EXPECT_EQ(names().size(), 4u);
    // A disk that would keep less free than asked for gets none.
    TextStandIns crowded(dir.File("joined.rnx"), budget, UINT64_MAX / 4);
    EXPECT_EQ(crowded.Make(whole), nullptr) << "no room on the disk";
    EXPECT_EQ(crowded.Left(), budget);
    EXPECT_EQ(names().size(), 4u);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"bomb.rnx.gz", "cut.rnx.gz", "whole.rnx.gz"}));
  AllowUnnamedStaging(true);
}

}  // namespace
