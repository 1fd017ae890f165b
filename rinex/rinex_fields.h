// Column fields of RINEX text lines.
//
// Columns count from 1. A line is given as text and length (no line end);
// columns beyond its end read as blanks. Numbers are read the same way in
// every locale (the decimal point is always ".").
#ifndef SPLICER_RINEX_RINEX_FIELDS_H
#define SPLICER_RINEX_RINEX_FIELDS_H

#include <cstddef>
#include <string>

// The decimal integer that starts at column: blanks skipped, an optional sign,
// then digits up to the first other character; 0 when there are no digits.
// width > 0 limits the text read to that many columns. Values beyond the int
// range are clamped.
int IntegerAt(const char* line, size_t length, int column, int width = 0);

// The decimal number that starts at column: blanks skipped, optional sign,
// digits with an optional fraction and an optional exponent (e or E); 0 when
// no digit stands where the number begins.
double RealAt(const char* line, size_t length, int column);

// width columns from column, blanks filling what the line lacks.
std::string ColumnsAt(const char* line, size_t length, int column, int width);

// Reads, in free format with white space between, up to count integers into
// ints and then one real into real, stopping at the first text that is not
// the number expected. Returns how many values were read (0 to count + 1);
// values not read keep what they held.
int ScanIntegersThenReal(const char* text, size_t length, int* ints, int count, double& real);

// text without its trailing blanks ("" when it holds only blanks).
std::string WithoutTrailingBlanks(const std::string& text);

#endif  // SPLICER_RINEX_RINEX_FIELDS_H
