// What the fuzz targets share: a temporary folder of the process for the
// files the readers open, the layout of inputs that hold two files, and the
// check that turns a broken promise into a crash libFuzzer reports.
#ifndef SPLICER_FUZZ_FUZZ_SUPPORT_H
#define SPLICER_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The path of name in this process's temporary folder (created on first
// use, removed at exit). Targets reuse the same names on every run.
std::string PathOf(const std::string& name);

// Writes size bytes to PathOf(name), replacing what was there; returns the
// path. Aborts when the file cannot be written: nothing could be tested.
std::string WriteFile(const std::string& name, const uint8_t* data, size_t size);
std::string WriteFile(const std::string& name, const std::string& bytes);

// The whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// An input that holds two files: two bytes (little-endian) giving the length
// of the first (cut to what is there), the first file, then the second.
struct TwoFiles {
  std::string first;
  std::string second;
};
TwoFiles SplitTwoFiles(const uint8_t* data, size_t size);
std::string JoinTwoFiles(const std::string& first, const std::string& second);

// Reports what and aborts (a crash for libFuzzer) when ok is false.
void Check(bool ok, const char* what);

}  // namespace fuzz

#endif  // SPLICER_FUZZ_FUZZ_SUPPORT_H
