/*
 * Makes repeatable test data and moves it through byte sources and shell commands. Both generators
 * draw straight from std::mt19937, whose sequence the C++ standard fixes, so a seed gives the same
 * bytes on every platform. Failures come back as values: a short result from Drain, an empty
 * string from RunCommand, an assertion result from SameLines. Callers therefore have to ask the
 * source, or check for empty output, themselves.
 */
#include "io/codec_test_data.h"

#include <cstdio>
#include <random>

#include "support/test_files.h"

namespace codec_test {

std::string TextData(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"G01", "R24", "E11", "C29", "  24600158.420", " 129274705.784", "06",
                                       "\n", "   38.300", "> 2024", "COMMENT", "  0 36"};
  std::mt19937 random(seed);
  std::string text;
  // The longest word has 14 characters, so the text passes size by at most 13 before the cut.
  text.reserve(size + 16);
  while (text.size() < size) {
    if (random() % 3 == 0) {
      text += std::to_string(random() % 100000);
    } else {
      text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    }
  }
  text.resize(size);
  return text;
}

std::string NoiseData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xff);
  return data;
}

std::string Drain(codec::ByteSource& source, size_t chunk) {
  std::string out;
  std::string buffer(chunk, '\0');
  for (;;) {
    // chunk must be above 0, or the first read ends the loop.
    const size_t got = source.Read(&buffer[0], chunk);
    if (got == 0) break;
    out.append(buffer, 0, got);
  }
  return out;
}

::testing::AssertionResult SameLines(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  size_t line = 1;
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
    if (got[at] == '\n') ++line;
    ++at;
  }
  // Searching from at - 1 keeps a line end at the difference itself within its line: for "b"
  // against "bX" the whole line is shown.
  const size_t start = at == 0 ? std::string::npos : expected.rfind('\n', at - 1);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  const auto lineAt = [from](const std::string& text) {
    if (from >= text.size()) return std::string("(end)");
    return text.substr(from, text.find('\n', from) - from);
  };
  return ::testing::AssertionFailure() << "first difference in line " << line << " (" << got.size() << " bytes, "
                                       << expected.size() << " expected):\n  expected \"" << lineAt(expected)
                                       << "\"\n  got      \"" << lineAt(got) << "\"";
}

std::string RunCommand(const std::string& command, const std::string& input) {
  testing_support::TempDir dir;
  const std::string in = dir.File("in");
  const std::string out = dir.File("out");
  testing_support::WriteFile(in, input);
  const std::string line = command + " < '" + in + "' > '" + out + "' 2>/dev/null";
  // The output is read only if the command ended with status 0.
  if (std::system(line.c_str()) != 0) return "";
  return testing_support::ReadFile(out);
}

}  // namespace codec_test
