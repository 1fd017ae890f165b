// Real compact RINEX files of ../shared/data and their plain originals:
// each compact file decodes to its original (trailing blanks aside), and
// encoding the original gives the compact file again, "CRINEX PROG / DATE"
// line aside (the compact files were made by the format's own tools).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/codec_test_data.h"
#include "io/codec/crx_encoder.h"
#include "io/codec/gzip_stream.h"
#include "io/codec/open_stream.h"
#include "support/test_files.h"

namespace {

using codec_test::SameLines;

// One fixture. The version is that of the compact format, which goes with the RINEX version: 1 for
// RINEX 2 text, 3 for RINEX 3 and later.
struct Pair {
  const char* compact;  // below the shared data folder
  const char* plain;    // "" when only the compact file is there
  int version;
};

const std::vector<Pair> kPairs = {
    {"crx/KOSG0010.95D", "crx/KOSG0010.95O", 1},
    {"crx/delf0010.21d", "crx/delf0010.21o", 1},
    {"crx/zegv0010.21d", "crx/zegv0010.21o", 1},
    {"crx/ACOR00ESP_R_20213550000_01D_30S_MO.crx", "rinex3/ACOR00ESP_R_20213550000_01D_30S_MO.rnx", 3},
    {"crx/VLNS0010.22D", "rinex3/VLNS0010.22O", 3},
    {"crx/pdel0010.21d", "rinex3/pdel0010.21o", 3},
    {"crx/KMS300DNK_R_20221591000_01H_30S_MO.crx", "", 3},
};

// Cuts blanks and carriage returns from the end of each line and ends every line with a line feed,
// also a last one that had none: "ab  \r\ncd" becomes "ab\ncd\n". Blanks inside a line stay, since
// columns carry meaning in RINEX.
std::string WithoutTrailingBlanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t last = end;
    while (last > at && (text[last - 1] == ' ' || text[last - 1] == '\r')) --last;
    out.append(text, at, last - at);
    out += '\n';
    // For a last line without a line feed this goes one past the size, which ends the loop.
    at = end + 1;
  }
  return out;
}

// text without its second line.
std::string WithoutLine2(const std::string& text) {
  // Expects at least two line ends: "a\nb\nc\n" becomes "a\nc\n".
  const size_t first = text.find('\n');
  const size_t second = text.find('\n', first + 1);
  return text.substr(0, first + 1) + text.substr(second + 1);
}


// form is filled in while the file is opened, from what was recognised in it. error is empty on
// success.
std::string DecodeFile(const std::string& path, codec::StreamForm& form, std::string& error) {
  auto source = codec::OpenSource(path, &form);
  const std::string text = codec_test::Drain(*source);
  // Asked only after the drain, because damage deep in the file shows up only when reading gets
  // there.
  error = source->Failed() ? source->Error() : std::string();
  return text;
}

std::string EncodeText(const std::string& rinex, const codec::StreamForm& form) {
  codec::SinkOptions options;
  // A fixed date makes the encoded text the same on every run.
  options.crx.date = "01-Jan-24 00:00";
  return codec_test::Through(
      [&](std::unique_ptr<codec::ByteSink> inner) { return codec::StackSink(std::move(inner), form, options); }, rinex);
}

class CrxFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_shared = testing_support::SharedDataDir();
    // A skip in SetUp also keeps the test body from running, so the tests can rely on m_shared
    // being set.
    if (m_shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  }
  std::string m_shared;
};

TEST_F(CrxFixtureTest, EveryCompactFileDecodesToItsOriginal) {
  for (const Pair& p : kPairs) {
    const std::string compact = m_shared + "/" + p.compact;
    // Leaves the whole test, so the pairs after a missing file are not tried either.
    if (!testing_support::FileExists(compact)) GTEST_SKIP() << compact << " is missing";
    codec::StreamForm form;
    std::string error;
    const std::string text = DecodeFile(compact, form, error);
    EXPECT_EQ(error, "") << p.compact;
    EXPECT_EQ(form.compression, codec::Compression::kNone) << p.compact;
    EXPECT_EQ(form.crxVersion, p.version) << p.compact;
    if (*p.plain == '\0') {
      // No original: the header's first line and the epochs must be there.
      EXPECT_EQ(text.rfind("     4.00", 0), 0u) << p.compact;
      // From RINEX 3 on, each epoch starts with a line beginning with ">". Including the line feed
      // in the search counts only those at the start of a line.
      size_t epochs = 0;
      for (size_t at = text.find("\n> "); at != std::string::npos; at = text.find("\n> ", at + 1)) ++epochs;
      EXPECT_EQ(epochs, 19u) << p.compact;
      continue;
    }
    const std::string original = testing_support::ReadFile(m_shared + "/" + p.plain);
    // Only the original is trimmed. The decoded text must already come without trailing blanks and
    // with plain line feeds.
    EXPECT_TRUE(SameLines(text, WithoutTrailingBlanks(original))) << p.compact;
  }
}

TEST_F(CrxFixtureTest, EncodingTheOriginalGivesTheCompactFileAgain) {
  codec::StreamForm compact;
  // The 3 asks for compact output, yet the version 1 pairs must still come out as version 1: the
  // first line, which names the version, is part of the comparison.
  compact.crxVersion = 3;  // the version follows the RINEX text
  for (const Pair& p : kPairs) {
    const std::string path = m_shared + "/" + p.compact;
    if (!testing_support::FileExists(path)) GTEST_SKIP() << path << " is missing";
    const std::string expected = testing_support::ReadFile(path);
    std::string rinex;
    if (*p.plain != '\0') {
      rinex = testing_support::ReadFile(m_shared + "/" + p.plain);
    } else {
      codec::StreamForm form;
      std::string error;
      // Without an original, the decoded text serves as input, so this pair checks that decoding
      // and encoding undo each other.
      rinex = DecodeFile(path, form, error);
      ASSERT_EQ(error, "");
    }
    const std::string encoded = EncodeText(rinex, compact);
    EXPECT_TRUE(SameLines(WithoutLine2(encoded), WithoutLine2(expected))) << p.compact;
  }
}

TEST_F(CrxFixtureTest, TwoRealDaysInCrxGzDecodeAndEncodeBack) {
  for (const char* name : {"crx/NYA100NOR_S_20241270000_01D_30S_MO.crx.gz", "crx/NYA100NOR_S_20241280000_01D_30S_MO.crx.gz"}) {
    const std::string path = m_shared + "/" + name;
    if (!testing_support::FileExists(path)) GTEST_SKIP() << path << " is missing";
    codec::StreamForm form;
    std::string error;
    const std::string text = DecodeFile(path, form, error);
    ASSERT_EQ(error, "") << name;
    EXPECT_EQ(form.compression, codec::Compression::kGzip) << name;
    EXPECT_EQ(form.crxVersion, 3) << name;
    // Guards against a decode that stops early without an error, which the comparison further down
    // could not notice because it starts from this text.
    EXPECT_GT(text.size(), 20000000u) << name;
    codec::StreamForm plainForm;
    // form still says gzip around compact RINEX, so both layers are written again.
    const std::string encoded = EncodeText(text, form);
    std::string decodedAgain;
    // plainForm is filled here from the encoded bytes alone, which shows that the new stream is
    // recognised like the file.
    auto reread = codec::StackSource(std::make_unique<codec::MemorySource>(encoded), &plainForm);
    EXPECT_TRUE(plainForm == form) << name << ": written in the form it was read";
    decodedAgain = codec_test::Drain(*reread);
    EXPECT_FALSE(reread->Failed()) << reread->Error();
    EXPECT_TRUE(SameLines(decodedAgain, text)) << name << ": decode of the encode";
  }
}

TEST_F(CrxFixtureTest, CompactFilesEncodeToTheSameBytesAsTheFormatsOwnTools) {
  // The real day's compact text (gzip taken off) against our encoding of
  // its decode.
  const std::string path = m_shared + "/crx/NYA100NOR_S_20241270000_01D_30S_MO.crx.gz";
  if (!testing_support::FileExists(path)) GTEST_SKIP() << path << " is missing";
  std::string compact;
  // Takes off only the gzip layer, so compact holds the text as the format's tools wrote it, while
  // DecodeFile below undoes both layers.
  auto gunzip = codec::MakeGzipSource(std::make_unique<codec::MemorySource>(testing_support::ReadFile(path)));
  ASSERT_TRUE(codec::ReadAll(*gunzip, compact)) << gunzip->Error();
  // Without this check, two empty texts would count as equal.
  ASSERT_FALSE(compact.empty());
  codec::StreamForm form;
  std::string error;
  const std::string text = DecodeFile(path, form, error);
  ASSERT_EQ(error, "");
  // Asks for the compact form without gzip, since the comparison is with unpacked text; compressed
  // bytes could differ though the text is the same.
  codec::StreamForm crx;
  crx.crxVersion = 3;
  EXPECT_TRUE(SameLines(WithoutLine2(EncodeText(text, crx)), WithoutLine2(compact)));
}

}  // namespace
