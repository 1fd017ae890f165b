// Compressed and compact RINEX through the join: inputs in every form join
// like their plain text, outputs take the form their names ask for, and a
// damaged input stops the join naming the file and where it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "job/join_job.h"
#include "join/observer.h"
#include "join/status.h"
#include "io/staged_output.h"
#include "io/text_stand_in.h"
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
  const char* word;  // in the form summaries give of an input
};
const Form kForms[] = {{"", codec::Compression::kNone, ""},
                       {".gz", codec::Compression::kGzip, " gzip"},
                       {".Z", codec::Compression::kCompress, " compress"},
                       {".bz2", codec::Compression::kBzip2, " bzip2"}};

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
          // Each input's form as its content tells it, in join order.
          ASSERT_EQ(job->GetInputs().size(), 2u) << what;
          EXPECT_EQ(job->GetInputs()[0].form, std::string("RINEX 2") + (compactIn ? " compact" : "") + inForm.word)
              << what;
          EXPECT_EQ(job->GetInputs()[1].form, "RINEX 2") << what;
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

// Acts when the join starts writing: the inputs are ruined then, so that
// a join that read them again would fail; keeps the fractions it is given.
class RuinInputsWhenWriting : public JoinObserver {
 public:
  explicit RuinInputsWhenWriting(Lines paths) : m_paths(std::move(paths)) {}
  void OnPhase(JoinPhase phase, double fraction) override {
    if (phase != JoinPhase::kWriting) return;
    if (!m_done)
      for (const std::string& path : m_paths) WriteFile(path, "not what it was\n");
    m_done = true;
    fractions.push_back(fraction);
  }
  std::vector<double> fractions;

 private:
  Lines m_paths;
  bool m_done = false;
};

TEST(CompressedJoinTest, CompressedAndCompactInputsAreDecodedOnceBeforeAnythingIsWritten) {
  // Their text, decoded while their times are found, serves the copy: the
  // files themselves are not read again (here they are gone by then), and
  // progress still counts their bytes on disk.
  TempDir dir;
  std::error_code error;
  if (std::filesystem::space(dir.File(""), error).available < TextStandIns::kDefaultReserve + (uint64_t{64} << 20))
    GTEST_SKIP() << "the disk of " << dir.File("") << " has less free space than a join keeps beside its stand-ins";
  RinexGenOptions a;
  a.epochs = 300;
  a.types = {"C1", "L1", "L2", "P2"};
  const RinexGenOptions b = FollowingFile(a, a.interval);
  const RinexGenOptions c = FollowingFile(b, b.interval);
  const Lines inputs = {dir.File("a.05o.gz"), dir.File("b.05d.gz"), dir.File("c.05d")};
  WriteFile(inputs[0], Encoded(MakeRinexObs(a), codec::Compression::kGzip, false));
  WriteFile(inputs[1], Encoded(MakeRinexObs(b), codec::Compression::kGzip, true));
  WriteFile(inputs[2], Encoded(MakeRinexObs(c), codec::Compression::kNone, true));
  Lines expected;
  for (const RinexGenOptions* options : std::vector<const RinexGenOptions*>{&a, &b, &c}) {
    const Lines data = Data(MakeRinexObs(*options));
    expected.insert(expected.end(), data.begin(), data.end());
  }
  // Hidden files where they can be seen (no unnamed ones).
  AllowUnnamedStaging(false);
  RuinInputsWhenWriting ruin(inputs);
  auto job = std::make_unique<JoinJob>(nullptr, JoinRinexFiles);
  job->m_pFiles = &inputs;
  job->m_strOutput = dir.File("joined.05o");
  job->m_bRinex = 1;
  job->SetObserver(&ruin);
  JoinRinexFiles(job.get());
  AllowUnnamedStaging(true);
  ASSERT_EQ(job->GetStatus(), JOIN_DONE) << job->GetDetail();
  EXPECT_EQ(Data(ReadFile(dir.File("joined.05o"))), expected);
  ASSERT_FALSE(ruin.fractions.empty());
  EXPECT_LE(*std::max_element(ruin.fractions.begin(), ruin.fractions.end()), 1.0 + 1e-9);
  EXPECT_GE(ruin.fractions.back(), 0.99);
  // Nothing of the decoded text is left beside the output.
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
    EXPECT_EQ(entry.path().filename().string().find(".joined"), std::string::npos) << entry.path();
}

// The joined text without its PGM / RUN BY / DATE line, which tells when
// the join ran.
std::string Undated(const std::string& text) {
  const size_t label = text.find("PGM / RUN BY / DATE");
  if (label == std::string::npos) return text;
  const size_t begin = text.rfind('\n', label) + 1;
  return text.substr(0, begin) + text.substr(text.find('\n', label) + 1);
}

// An input form: a compression, over plain or compact RINEX.
struct InForm {
  const char* suffix;
  codec::Compression compression;
  bool compact;
};

// text as form stores it; unended: the last line of what is compressed
// (the compact text for a compact form) loses its line end.
std::string Stored(const std::string& text, const InForm& form, bool unended) {
  std::string inner = form.compact ? Encoded(text, codec::Compression::kNone, true) : text;
  if (unended && !inner.empty() && inner.back() == '\n') inner.pop_back();
  return form.compression == codec::Compression::kNone ? inner : Encoded(inner, form.compression, false);
}

TEST(CompressedJoinTest, ALastLineWithoutItsEndJoinsLikeTheEndedOne) {
  RinexGenOptions a;
  a.epochs = 6;
  const RinexGenOptions b = FollowingFile(a, a.interval);
  const RinexGenOptions c = FollowingFile(b, b.interval);
  const std::vector<std::string> texts = {MakeRinexObs(a), MakeRinexObs(b), MakeRinexObs(c)};
  // Compact RINEX without a checkable end (plain, .Z) is not here: its
  // unended last line cannot be told from one cut short, and it joins as
  // data that stop early (DataThatStopEarlyKeepTheirCompleteEpochs).
  const InForm forms[] = {{"", codec::Compression::kNone, false},
                          {".gz", codec::Compression::kGzip, false},
                          {".gz", codec::Compression::kGzip, true},
                          {".bz2", codec::Compression::kBzip2, true}};
  for (const InForm& form : forms) {
    if (form.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
    for (size_t position = 0; position < texts.size(); ++position) {
      const std::string what = std::string(form.compact ? "compact" : "plain") + form.suffix + " at " +
                               std::to_string(position);
      TempDir dir;
      std::string joined[2];
      for (bool unended : {false, true}) {
        Lines inputs;
        for (size_t k = 0; k < texts.size(); ++k) {
          const std::string path =
              dir.File(std::string(unended ? "u" : "e") + std::to_string(k) + (form.compact ? ".05d" : ".05o") +
                       (k == position ? form.suffix : ""));
          WriteFile(path, k == position ? Stored(texts[k], form, unended) : texts[k]);
          inputs.push_back(path);
        }
        const std::string output = dir.File(unended ? "unended.05o" : "ended.05o");
        std::unique_ptr<JoinJob> job;
        RunJoin(job, inputs, output);
        ASSERT_EQ(job->GetStatus(), JOIN_DONE) << what << (unended ? " unended: " : " ended: ") << job->GetDetail();
        for (const std::string& notice : job->GetNotices())
          EXPECT_EQ(notice.find("left out"), std::string::npos) << what << ": " << notice;
        joined[unended] = Undated(ReadFile(output));
      }
      EXPECT_EQ(joined[1], joined[0]) << what;
      // Every line ends, the last included, and no line runs into the next.
      ASSERT_GE(joined[1].size(), 2u) << what;
      EXPECT_EQ(joined[1].substr(joined[1].size() - 2), "\r\n") << what;
      EXPECT_EQ(Data(joined[1]).size(), Data(texts[0]).size() + Data(texts[1]).size() + Data(texts[2]).size()) << what;
    }
  }
}

// A compressed input whose data stop early joins with its complete epochs,
// as the plain text it decodes to up to there would; one that is damaged
// stops the join naming the file and where. (Compact RINEX without a
// checkable end, plain or .Z, cut inside a line stops there too: the line
// cut short would decode to other values.)
const InForm kCutForms[] = {{".gz", codec::Compression::kGzip, false},
                            {".Z", codec::Compression::kCompress, false},
                            {".bz2", codec::Compression::kBzip2, false},
                            {".gz", codec::Compression::kGzip, true},
                            {".Z", codec::Compression::kCompress, true},
                            {"", codec::Compression::kNone, true},
                            {".bz2", codec::Compression::kBzip2, true}};

// What a stored file's stream hands out before it stops, and whether and
// where it says the data stop early.
struct Decode {
  std::string text;
  bool stopped = false;
  uint64_t stopAt = 0;
};
Decode DecodeBytes(const std::string& bytes) {
  Decode decode;
  auto source = codec::StackSource(std::make_unique<codec::MemorySource>(bytes), nullptr, false);
  codec::ReadAll(*source, decode.text);
  decode.stopped = source->StoppedEarly();
  decode.stopAt = source->StopOffset();
  return decode;
}

// Joins pieces (RINEX texts of consecutive data, piece cutIndex stored in
// form and cut to cut bytes) and the same with that piece as the plain text
// its stream hands out: both joins must agree (the neighbours' times and
// the joined TIME OF LAST OBS taken from the last epoch kept), and the cut
// input must be told of by the byte where its data stop.
void ExpectCutJoinsLikeItsText(const std::vector<std::string>& pieces, size_t cutIndex, const InForm& form,
                               size_t cut, const std::string& what) {
  const std::string stored = Stored(pieces[cutIndex], form, false);
  ASSERT_LT(cut, stored.size()) << what;
  const std::string bytes = stored.substr(0, cut);
  const Decode decode = DecodeBytes(bytes);
  // The stream's part: the text up to the stop is the start of the whole
  // text (compact RINEX decodes without trailing blanks).
  const std::string whole = DecodeBytes(stored).text;
  const size_t differ = std::mismatch(decode.text.begin(), decode.text.end(), whole.begin()).first - decode.text.begin();
  ASSERT_EQ(differ, decode.text.size()) << what << ": the text differs at byte " << differ;
  // Every cut of gzip and bzip2 shows; a .Z file cut where a group of codes
  // ends, or compact RINEX without compression cut between two records, is
  // a sound shorter file.
  if (form.compression != codec::Compression::kCompress && form.compression != codec::Compression::kNone) {
    EXPECT_TRUE(decode.stopped) << what;
  }
  if (decode.stopped) {
    EXPECT_EQ(decode.stopAt, cut) << what;
  }

  TempDir dir;
  const std::string name = std::string(form.compact ? "cut.05d" : "cut.05o") + form.suffix;
  WriteFile(dir.File(name), bytes);
  WriteFile(dir.File("text.05o"), decode.text);
  Lines rest;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (k == cutIndex) continue;
    rest.push_back(dir.File("p" + std::to_string(k) + ".05o"));
    WriteFile(rest.back(), pieces[k]);
  }
  Lines cutInputs = {dir.File(name)}, textInputs = {dir.File("text.05o")};
  cutInputs.insert(cutInputs.end(), rest.begin(), rest.end());
  textInputs.insert(textInputs.end(), rest.begin(), rest.end());
  std::unique_ptr<JoinJob> fromCut, fromText;
  // The neighbour checks see the last epoch kept: with the usual largest
  // gap both joins are refused alike or done alike.
  RunJoin(fromCut, cutInputs, dir.File("fromcut.05o"));
  RunJoin(fromText, textInputs, dir.File("fromtext.05o"));
  ASSERT_EQ(fromCut->GetStatus(), fromText->GetStatus()) << what << ": " << fromCut->GetDetail();
  std::string detail = fromCut->GetDetail();
  for (size_t at; (at = detail.find(name)) != std::string::npos;) detail.replace(at, name.size(), "text.05o");
  EXPECT_EQ(detail, fromText->GetDetail()) << what;
  RunJoin(fromCut, cutInputs, dir.File("fromcut.05o"), 1 << 30);
  RunJoin(fromText, textInputs, dir.File("fromtext.05o"), 1 << 30);
  ASSERT_EQ(fromCut->GetStatus(), fromText->GetStatus()) << what << ": " << fromCut->GetDetail();
  ASSERT_EQ(fromCut->GetStatus(), JOIN_DONE) << what << ": " << fromCut->GetDetail();
  EXPECT_EQ(Undated(ReadFile(dir.File("fromcut.05o"))), Undated(ReadFile(dir.File("fromtext.05o")))) << what;
  if (!decode.stopped) return;
  // Told once: with the epochs kept, or why nothing of it is.
  const std::string stop = "the compressed data stop at byte " + std::to_string(cut);
  bool told = false;
  for (const std::string& notice : fromCut->GetNotices()) {
    const bool names = notice.compare(0, name.size(), name) == 0 && notice.find(stop) != std::string::npos;
    EXPECT_FALSE(told && names) << what << ": told twice";
    told = told || names;
    EXPECT_EQ(notice.find("is incomplete"), std::string::npos) << what << ": " << notice;
  }
  EXPECT_TRUE(told) << what << ": no notice names " << name << " and says \"" << stop << "\"";
}

// Where to cut a stored file: inside its data, near its end (in the gzip
// trailer, the bzip2 end of stream), and just after the RINEX header (the
// first cut whose text holds END OF HEADER and its line end).
std::vector<std::pair<std::string, size_t>> CutPoints(const std::string& stored) {
  std::vector<std::pair<std::string, size_t>> cuts = {
      {"a third in", stored.size() / 3}, {"two thirds in", stored.size() * 2 / 3}, {"4 bytes short", stored.size() - 4},
      {"1 byte short", stored.size() - 1}};
  size_t low = 0, high = stored.size();
  while (low + 1 < high) {
    const size_t mid = (low + high) / 2;
    const std::string text = DecodeBytes(stored.substr(0, mid)).text;
    const size_t end = text.find("END OF HEADER");
    if (end != std::string::npos && text.find('\n', end) != std::string::npos) high = mid;
    else low = mid;
  }
  cuts.push_back({"just after the header", high});
  return cuts;
}

TEST(CompressedJoinTest, DataThatStopEarlyKeepTheirCompleteEpochs) {
  RinexGenOptions a;
  a.epochs = 60;
  RinexGenOptions three;
  three.version = 3.04;
  three.epochs = 60;
  for (const RinexGenOptions& first : {a, three}) {
    const std::vector<std::string> pieces = {MakeRinexObs(first), MakeRinexObs(FollowingFile(first, first.interval))};
    for (const InForm& form : kCutForms) {
      if (form.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
      for (size_t cutIndex : {0, 1}) {
        for (const auto& cut : CutPoints(Stored(pieces[cutIndex], form, false))) {
          ExpectCutJoinsLikeItsText(pieces, cutIndex, form, cut.second,
                                    std::string("RINEX ") + (first.version >= 3 ? "3" : "2") +
                                        (form.compact ? " compact" : "") + form.suffix + (cutIndex ? " last" : " first") +
                                        ", " + cut.first);
        }
      }
    }
  }
}

TEST(CompressedJoinTest, RealFilesThatStopEarlyKeepTheirCompleteEpochs) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  for (const char* name : {"rinex/07590920.05o", "rinex3/pdel0010.21o", "crx/delf0010.21o"}) {
    const std::string original = shared + "/" + name;
    if (!testing_support::FileExists(original)) {
      ADD_FAILURE() << name << " is missing from the shared data";
      continue;
    }
    // Two pieces at the middle epoch, each with the whole header.
    const std::string text = ReadFile(original);
    const size_t dataStart = text.find('\n', text.find("END OF HEADER")) + 1;
    const bool three = text.compare(5, 1, "3") == 0;
    const std::string mark = three ? "\n> " : text.substr(dataStart - 1, 4);  // "\n yy"
    size_t middle = text.find(mark, dataStart + (text.size() - dataStart) / 2) + 1;
    // A RINEX 2 epoch line: the year, then the month, two columns each.
    while (!three && text.compare(middle + 6, 1, " ") != 0) middle = text.find(mark, middle) + 1;
    const std::vector<std::string> pieces = {text.substr(0, middle), text.substr(0, dataStart) + text.substr(middle)};
    for (const InForm& form : kCutForms) {
      if (form.compression == codec::Compression::kBzip2 && !codec::Bzip2Available()) continue;
      for (const auto& cut : CutPoints(Stored(pieces[0], form, false)))
        ExpectCutJoinsLikeItsText(pieces, 0, form, cut.second,
                                  std::string(name) + (form.compact ? " compact" : "") + form.suffix + ", " + cut.first);
    }
  }
}

TEST(CompressedJoinTest, ADamagedInputStopsTheJoinNamingItAndWhere) {
  RinexGenOptions a;
  a.epochs = 200;
  const std::string text = MakeRinexObs(a);
  const std::string compact = Encoded(text, codec::Compression::kNone, true);
  // A digit of a satellite line far into the compact text turned into a
  // letter: no number.
  size_t digit = compact.find_first_of("0123456789", compact.rfind('&', compact.size() * 3 / 4) + 1);
  std::string badNumber = compact;
  badNumber[digit] = 'x';
  const std::string gzip = Encoded(compact, codec::Compression::kGzip, false);
  std::string badCheck = gzip;
  badCheck[badCheck.size() - 8] ^= 0x55;  // the CRC-32 of the trailer
  std::string badBlock = gzip;
  badBlock[10] |= 0x06;  // the first deflate block's type: 3, which is none
  std::string bzip2Check;
  if (codec::Bzip2Available()) {
    bzip2Check = Encoded(compact, codec::Compression::kBzip2, false);
    bzip2Check[12] ^= 0x55;  // the first block's CRC
  }
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"a bad number in compact RINEX", "a.05d", badNumber, "bad number"},
      {"the same, gzip", "a.05d.gz", Encoded(badNumber, codec::Compression::kGzip, false), "bad number"},
      {"a gzip checksum error", "a.05d.gz", badCheck, "damaged gzip data"},
      {"a gzip format error", "a.05d.gz", badBlock, "damaged gzip data"},
      {"a bzip2 checksum error", "a.05d.bz2", bzip2Check, "bzip2"},
  };
  for (const Case& c : cases) {
    if (c.bytes.empty()) continue;  // no bzip2 in this build
    TempDir dir;
    const std::string path = dir.File(c.name);
    WriteFile(path, c.bytes);
    WriteFile(dir.File("b.05o"), MakeRinexObs(FollowingFile(a, a.interval)));
    std::unique_ptr<JoinJob> job;
    RunJoin(job, {path, dir.File("b.05o")}, dir.File("joined.05o"));
    EXPECT_EQ(job->GetStatus(), JOIN_IO_ERROR) << c.what << ": " << job->GetDetail();
    EXPECT_NE(job->GetDetail().find(c.name), std::string::npos) << c.what << ": " << job->GetDetail();
    EXPECT_NE(job->GetDetail().find(c.detail), std::string::npos) << c.what << ": " << job->GetDetail();
    EXPECT_NE(job->GetDetail().find("byte"), std::string::npos) << c.what << ": " << job->GetDetail();
    EXPECT_FALSE(testing_support::FileExists(dir.File("joined.05o"))) << c.what;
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

namespace {

TEST(CompactSkimTest, RealCompactFilesThatStopEarlyReadLikeTheTextTheyHold) {
  const std::string shared = testing_support::SharedDataDir();
  if (shared.empty()) GTEST_SKIP() << "the shared data folder is missing";
  for (const char* name : {"crx/delf0010.21d", "crx/pdel0010.21d", "crx/ACOR00ESP_R_20213550000_01D_30S_MO.crx"}) {
    const std::string original = shared + "/" + name;
    if (!testing_support::FileExists(original)) {
      ADD_FAILURE() << name << " is missing from the shared data";
      continue;
    }
    const std::string stored = Encoded(ReadFile(original), codec::Compression::kGzip, false);
    for (const auto& cut : CutPoints(stored)) {
      const std::string what = std::string(name) + ".gz, " + cut.first;
      const std::string bytes = stored.substr(0, cut.second);
      const Decode decode = DecodeBytes(bytes);
      EXPECT_TRUE(decode.stopped) << what;
      EXPECT_EQ(decode.stopAt, cut.second) << what;
      TempDir dir;
      WriteFile(dir.File("cut.crx.gz"), bytes);
      WriteFile(dir.File("text.rnx"), decode.text);
      GPSRinexObsFile fromCut(dir.File("cut.crx.gz")), fromText(dir.File("text.rnx"));
      const std::unique_ptr<RinexObsHeader> cutHeader = fromCut.ReadObsHeader();
      const std::unique_ptr<RinexObsHeader> textHeader = fromText.ReadObsHeader();
      const std::string stop = "the compressed data stop at byte " + std::to_string(cut.second);
      ASSERT_EQ(cutHeader == nullptr, textHeader == nullptr) << what << ": " << fromCut.GetRejectReason();
      EXPECT_EQ(fromCut.GetStop(), stop) << what;
      if (cutHeader == nullptr) {
        EXPECT_EQ(fromCut.GetRejectReason(), fromText.GetRejectReason() + " (" + stop + ")") << what;
        continue;
      }
      EXPECT_TRUE(fromCut.GetFirstObs() == fromText.GetFirstObs()) << what;
      EXPECT_TRUE(fromCut.GetLastObs() == fromText.GetLastObs()) << what;
      EXPECT_EQ(cutHeader->m_nDataEnd, textHeader->m_nDataEnd) << what;
      ASSERT_FALSE(fromCut.GetNotices().empty()) << what;
      EXPECT_EQ(fromCut.GetNotices()[0].text, "cut.crx.gz: " + stop + "; the epochs after " +
                                                  FormatCalendarTime(fromText.GetLastObs()) + " are left out")
          << what;
      EXPECT_TRUE(fromCut.GetNotices()[0].IsLeftOut()) << what;
      for (const Notice& notice : fromCut.GetNotices())
        EXPECT_EQ(notice.text.find("is incomplete"), std::string::npos) << what << ": " << notice.text;
    }
  }
}

}  // namespace
