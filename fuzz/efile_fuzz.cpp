// Fuzz target: the E-file reader GPSEFile, its records and their copy.
//
// Besides not crashing, every record read must encode back to exactly its
// 129 bytes, and a copy must hold every complete record and nothing else.
#include <cstdint>
#include <cstring>
#include <string>

#include "bfile/efile.h"
#include "fuzz/fuzz_support.h"

// Reads the same file twice, record by record and then through CopyRecords, and holds both results
// against data itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteFile("ESITEA.001", data, size);
  GPSEFile input(path);
  fuzz::Check(input.Open(), "the E-file opens");
  GPSERecord previous;
  size_t offset = 0;
  GPSERecord record;
  while (input.ReadRecord(record)) {
    // Comes before the memcmp below, which reads ERECORD_SIZE bytes from data + offset.
    fuzz::Check(offset + ERECORD_SIZE <= size, "only complete records are read");
    unsigned char out[ERECORD_SIZE];
    fuzz::Check(record.Encode(out), "a record encodes");
    fuzz::Check(std::memcmp(out, data + offset, ERECORD_SIZE) == 0, "a record encodes back to its bytes");
    // Records may come in any time order here, so only the range of the result is checked; the
    // first is compared with a default-constructed one.
    const int order = record.Compare(previous);
    fuzz::Check(order >= -1 && order <= 1 && record.Compare(record) == 0, "records compare by time");
    fuzz::Check(record.Equals(record) == 1, "a record equals itself");
    previous = record;
    offset += ERECORD_SIZE;
  }
  // With 129-byte records, 300 input bytes give 300 - 42 = 258: two records read, the partial
  // third left out.
  fuzz::Check(offset == size - size % ERECORD_SIZE, "every complete record is read");
  fuzz::Check(input.Close(), "closes");

  GPSEFile again(path);
  fuzz::Check(again.Open(), "the E-file opens again");
  const std::string outPath = fuzz::PathOf("EOUT.NEW");
  GPSFile output(GPSString(outPath.c_str()), GPSString("w+b"));
  fuzz::Check(output.Open(), "the output opens");
  // Starts at -1 so that a count left unset cannot pass for the 0 of an input without a complete
  // record.
  int64_t copied = -1;
  fuzz::Check(CopyRecords(again, output, &copied), "the copy succeeds");
  fuzz::Check(!again.IsOpen(), "the copy closes its input");
  // Closed before the path is read back below.
  fuzz::Check(output.Flush() && output.Close(), "the output closes");
  fuzz::Check(copied == static_cast<int64_t>(size / ERECORD_SIZE), "every complete record is copied");
  const std::string written = fuzz::ReadFile(outPath);
  // The sizes are compared first, so memcmp stays within data; an empty copy skips it, as data may
  // then be null.
  fuzz::Check(written.size() == size - size % ERECORD_SIZE &&
                  (written.empty() || std::memcmp(written.data(), data, written.size()) == 0),
              "the copy is the complete records, byte for byte");
  return 0;
}
