/*
 * Keeps the files of a fuzz run in one folder per process and packs two files into one input or
 * splits them again. Every path comes from PathOf, whose first call creates the folder and
 * registers its removal. A failure to create or write ends in Check, while a file that cannot be
 * opened for reading just gives an empty string.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {
namespace {

void RemoveFolder();

const std::string& Folder() {
  // Never destroyed: RemoveFolder runs at exit, after static destructors.
  static const std::string* folder = [] {
    const fs::path path = fs::temp_directory_path() / ("splicer-fuzz-" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(path, ec);
    Check(!ec, "cannot create the temporary folder");
    std::atexit(RemoveFolder);
    return new std::string(path.string());
  }();
  return *folder;
}

void RemoveFolder() {
  std::error_code ec;
  // The error_code form does not throw on a failed removal; an exception leaving an exit handler
  // would terminate the process.
  fs::remove_all(Folder(), ec);
}

}  // namespace

std::string PathOf(const std::string& name) { return Folder() + "/" + name; }

std::string WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = PathOf(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "cannot create an input file");
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // Closing flushes buffered bytes, so a full disk may show only here.
  const bool closed = std::fclose(file) == 0;
  Check(written && closed, "cannot write an input file");
  return path;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  return WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

TwoFiles SplitTwoFiles(const uint8_t* data, size_t size) {
  TwoFiles files;
  if (size < 2) return files;
  // Bytes 2C 01 give 44 + 256 = 300; with only 10 bytes after them, first takes all 10 and second
  // stays empty.
  size_t length = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
  const char* rest = reinterpret_cast<const char*>(data + 2);
  const size_t restSize = size - 2;
  if (length > restSize) length = restSize;
  files.first.assign(rest, length);
  files.second.assign(rest + length, restSize - length);
  return files;
}

std::string JoinTwoFiles(const std::string& first, const std::string& second) {
  // Two bytes hold at most 65535, so the rest of a longer first file is dropped.
  const size_t length = first.size() > 0xFFFF ? 0xFFFF : first.size();
  std::string bytes;
  bytes += static_cast<char>(length & 0xFF);
  bytes += static_cast<char>(length >> 8);
  return bytes + first.substr(0, length) + second;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "\nbroken promise: %s\n", what);
  // abort skips exit handlers, so the folder stays on disk.
  std::abort();
}

}  // namespace fuzz
