// Fuzz target: the navigation join (JoinNavFiles) on any two files, which
// copies the header of the first navigation file with content and then the
// records of both, each distinct record once (nav_join_fuzz looks at the
// records of RINEX 3 and 4).
//
// Input: two files (see fuzz::SplitTwoFiles). Besides not crashing, the copy
// must not depend on the sizes of the read and write buffers, must end every
// line with CR LF, must never fail on plain text files (a compressed or
// compact file may be damaged: it must then fail the same way whatever the
// buffers), and must start with
// the first file that is not empty with only its line ends changed when
// that file has no version line and is not left out with a notice (such
// files are copied whole, as they stand).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "job/join_job.h"
#include "io/progress.h"
#include "io/codec/open_stream.h"
#include "rinex/nav_file.h"
#include "io/text_reader.h"
#include "io/text_writer.h"

namespace {

// text with every LF that does not follow a CR made CR LF, and an unended
// last line ended (a CR as the last byte gets its LF).
std::string WithCrLf(const std::string& text) {
  std::string out;
  char previous = '\n';
  for (char c : text) {
    if (c == '\n' && previous != '\r') out += '\r';
    out += c;
    previous = c;
  }
  if (!text.empty()) {
    if (previous == '\r')
      out += '\n';
    else if (previous != '\n')
      out += "\r\n";
  }
  return out;
}

struct Copy {
  bool ok = false;
  std::string output;
  std::vector<std::string> notices;
  std::string error;
};

// True when the reader takes file for compressed or compact RINEX.
bool Encoded(const std::string& file) { return codec::StartsEncoded(file.data(), std::min<size_t>(file.size(), 80)); }

Copy Join(const std::vector<NavSource>& sources, size_t bufferSize) {
  JoinJob job(nullptr, nullptr);
  JoinProgress progress(job, 1000);
  TextReader reader(bufferSize);
  TextWriter writer(bufferSize);
  const std::string out = fuzz::PathOf("joined.NUN");
  fuzz::Check(writer.Open(out), "the output opens");
  Copy copy;
  copy.ok = JoinNavFiles(sources, writer, reader, progress, copy.notices, copy.error);
  fuzz::Check(writer.Close() || !copy.ok, "the output closes");
  fuzz::Check(!reader.IsOpen(), "the reader is closed again");
  copy.output = fuzz::ReadFile(out);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::TwoFiles files = fuzz::SplitTwoFiles(data, size);
  const std::vector<NavSource> sources = {
      {fuzz::WriteFile("a.05o", ""), fuzz::WriteFile("a.05n", files.first)},
      {fuzz::WriteFile("b.05o", ""), fuzz::WriteFile("b.05n", files.second)},
  };
  const Copy small = Join(sources, 256);
  const Copy large = Join(sources, size_t{64} << 10);
  const bool encoded = Encoded(files.first) || Encoded(files.second);
  fuzz::Check(large.ok || encoded, "plain navigation files always join");
  fuzz::Check(small.ok == large.ok && small.error == large.error, "the same outcome for any buffer size");
  if (!large.ok) return 0;
  fuzz::Check(small.output == large.output, "the same output for any buffer size");
  fuzz::Check(small.notices == large.notices, "the same notices for any buffer size");
  // An empty first file supplies no header: the second is then copied whole.
  const std::string& firstFile = files.first.empty() ? files.second : files.first;
  const std::string firstPiece = firstFile.substr(0, std::min(firstFile.find('\n'), size_t{99}));
  const std::string firstName = files.first.empty() ? "b.05n" : "a.05n";
  bool named = false;  // a notice says why the file was left out (a compressed one)
  for (const std::string& notice : large.notices) named = named || notice.compare(0, firstName.size(), firstName) == 0;
  if (firstPiece.find("RINEX VERSION / TYPE") == std::string::npos && !named && !encoded) {
    const std::string first = WithCrLf(firstFile);
    fuzz::Check(large.output.compare(0, first.size(), first) == 0,
                "the output starts with the whole first file that is not empty");
  }
  const std::string& out = large.output;
  for (size_t i = 0; i < out.size(); ++i)
    fuzz::Check(out[i] != '\n' || (i > 0 && out[i - 1] == '\r'), "every line of the output ends with CR LF");
  fuzz::Check(out.empty() || out.back() == '\n', "the output ends with a line end");
  return 0;
}
