// Fuzz target: the navigation join (JoinNavFiles) of RINEX 2, 3 and 4
// navigation files: records told by each version's syntax, a record
// identical to one already written left out.
//
// Input: one byte choosing the version (2.11, 3.04 or 4.00 by its value
// modulo 3), then two data sections (see fuzz::SplitTwoFiles), each put
// after a header of that version. Besides not crashing, the join must
// - give the same output for any size of the read and write buffers;
// - end every line with CR LF and report nothing (both files are
//   navigation files of one version with a header);
// - lose no line: every line of either data section is in the output;
// - write a repeated record once: a file joined with itself gives what it
//   gives alone.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "job/join_job.h"
#include "io/progress.h"
#include "rinex/nav_file.h"
#include "io/text_reader.h"
#include "io/text_writer.h"

namespace {

std::string Header(const char* version) {
  auto label = [](std::string fields, const char* name) {
    fields.resize(60, ' ');
    return fields + name + "\n";
  };
  return label(std::string("     ") + version + "           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
         label("GPSA   7.4506e-09  1.4901e-08 -5.9605e-08 -1.1921e-07", "IONOSPHERIC CORR") +
         label("    18", "LEAP SECONDS") + label("", "END OF HEADER");
}

// The lines of text as the readers see them: split at LF, a CR before the
// LF (or a CR ending the text) not part of the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r' && (!last || end == text.size())) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

struct Joined {
  std::string output;
  std::vector<std::string> notices;
};

Joined Join(const std::vector<std::string>& navs, size_t bufferSize) {
  std::vector<NavSource> sources;
  for (size_t i = 0; i < navs.size(); ++i) {
    const std::string name = std::string(1, static_cast<char>('a' + i));
    sources.push_back({fuzz::PathOf(name + ".24o"), fuzz::PathOf(name + ".24p")});
  }
  JoinJob job(nullptr, nullptr);
  JoinProgress progress(job, 1000);
  TextReader reader(bufferSize);
  TextWriter writer(bufferSize);
  const std::string out = fuzz::PathOf("joined.24p");
  fuzz::Check(writer.Open(out), "the output opens");
  Joined joined;
  std::string error;
  fuzz::Check(JoinNavFiles(sources, writer, reader, progress, joined.notices, error), "readable files always join");
  fuzz::Check(writer.Close(), "the output closes");
  joined.output = fuzz::ReadFile(out);
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kVersions[] = {"2.11", "3.04", "4.00"};
  const std::string header = Header(kVersions[data[0] % 3]);
  const fuzz::TwoFiles sections = fuzz::SplitTwoFiles(data + 1, size - 1);
  const std::string first = header + sections.first;
  const std::string second = header + sections.second;
  fuzz::WriteFile("a.24p", first);
  fuzz::WriteFile("b.24p", second);

  const Joined small = Join({first, second}, 256);
  const Joined large = Join({first, second}, size_t{64} << 10);
  fuzz::Check(small.output == large.output, "the same output for any buffer size");
  fuzz::Check(large.notices.empty(), "no notice for two navigation files of one version");
  const std::string& out = large.output;
  for (size_t i = 0; i < out.size(); ++i)
    fuzz::Check(out[i] != '\n' || (i > 0 && out[i - 1] == '\r'), "every line of the output ends with CR LF");
  fuzz::Check(out.compare(0, 20, header.substr(0, 20)) == 0, "the output starts with the header");

  std::set<std::string> written;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find("\r\n", at);
    if (end == std::string::npos) end = out.size();
    written.insert(out.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string* section : {&sections.first, &sections.second})
    for (const std::string& line : Lines(*section))
      fuzz::Check(written.count(line) == 1, "every line of the inputs is in the output");

  // The second file the same as the first: every record of it is a repeat.
  fuzz::WriteFile("b.24p", first);
  const Joined twice = Join({first, first}, 256);
  fuzz::WriteFile("b.24p", "");
  const Joined once = Join({first, ""}, 256);
  fuzz::Check(twice.output == once.output, "a file joined with itself gives what it gives alone");
  return 0;
}
