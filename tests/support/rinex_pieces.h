// Real and generated RINEX texts cut into pieces at their records, and
// written or read in any stored form, for tests that join the pieces back.
#ifndef SPLICER_TESTS_SUPPORT_RINEX_PIECES_H
#define SPLICER_TESTS_SUPPORT_RINEX_PIECES_H

#include <string>
#include <vector>

#include "io/codec/open_stream.h"

namespace testing_support {

// A RINEX observation text as its header and its records (an epoch line and
// the lines up to the next epoch line), each with its line ends.
struct Records {
  std::string header;
  std::vector<std::string> records;
};

// An epoch line of RINEX 2 ("yy mm dd hh mm ss.sssssss  f") or 3/4 ("> ").
bool IsEpochLine(const std::string& line);
Records SplitRecords(const std::string& text);
// The header and records [from, to).
std::string Piece(const Records& split, size_t from, size_t to);

// text stored in form (compact RINEX with a fixed date, so that the bytes do
// not depend on when they were made).
std::string EncodedAs(const std::string& text, const codec::StreamForm& form);
// The RINEX text a file holds, whatever its form.
std::string DecodedFile(const std::string& path);
// The text without its PGM / RUN BY / DATE line, the one line two joins of
// the same data may write differently.
std::string WithoutProgramLine(std::string text);

}  // namespace testing_support

#endif  // SPLICER_TESTS_SUPPORT_RINEX_PIECES_H
