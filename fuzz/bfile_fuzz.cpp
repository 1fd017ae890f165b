// Fuzz target: the B-file reader GPSBFil5 (version detection, file header,
// start and end times from the E-file and the end of the file, the epoch
// walk) and the header and epoch codecs.
//
// Input: two files (see fuzz::SplitTwoFiles), the E-file and then the
// B-file. Besides not crashing or ending the process, every header and every
// epoch the reader accepts must encode back to exactly the bytes it was read
// from, and the walk must stop for a stated reason at a stated place.
#include <cstdint>
#include <cstring>
#include <string>

#include "bfile/bfile_epoch.h"
#include "bfile/bfile_header.h"
#include "bfile/bfile_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckHeaderCodec(const std::string& b) {
  if (b.size() < BFILE_HEADER_SIZE) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
  GPSBHeader header;
  std::string problem;
  if (!header.Decode(bytes, &problem)) {
    fuzz::Check(!problem.empty(), "a refused header says why");
    return;
  }
  unsigned char out[BFILE_HEADER_SIZE];
  fuzz::Check(header.Encode(out), "a decoded header encodes");
  fuzz::Check(std::memcmp(out, bytes, BFILE_HEADER_SIZE) == 0, "a header encodes back to its bytes");
}

// Every layout an epoch can be read with: each capability code with each
// count of records per satellite. Made once: building headers is costly.
struct Layouts {
  GPSBLayout all[8 * (BFILE_MAX_MEAS + 1)];
  int r[8 * (BFILE_MAX_MEAS + 1)];
  Layouts() {
    int i = 0;
    for (int capability = 0; capability <= 7; ++capability) {
      for (int records = 0; records <= BFILE_MAX_MEAS; ++records, ++i) {
        GPSBHeader fileHeader;
        fileHeader.capability.SetCapability(capability);
        fileHeader.measPerSat = records;
        all[i] = GPSBLayout(fileHeader);
        r[i] = records;
      }
    }
  }
};

// The bytes after the file header as one epoch, for every layout.
void CheckEpochCodec(const std::string& b) {
  if (b.size() <= BFILE_HEADER_SIZE) return;
  static const Layouts layouts;
  static GPSBEpoch epoch;  // reused: slots a read does not fill are never written
  const auto* bytes = reinterpret_cast<const unsigned char*>(b.data()) + BFILE_HEADER_SIZE;
  const int64_t available = static_cast<int64_t>(b.size()) - BFILE_HEADER_SIZE;
  for (size_t i = 0; i < sizeof layouts.r / sizeof layouts.r[0]; ++i) {
    const GPSBLayout& layout = layouts.all[i];
    int64_t used = 0;
    if (epoch.Decode(bytes, available, layout, &used) != EPOCH_COMPLETE) continue;
    fuzz::Check(used == BEpochSize(epoch.header.satCount, layouts.r[i]) && used <= available,
                "an epoch's size is stated");
    unsigned char out[BEPOCH_MAX_SIZE];
    fuzz::Check(epoch.Encode(layout, out) == used, "a decoded epoch encodes to its size");
    fuzz::Check(std::memcmp(out, bytes, static_cast<size_t>(used)) == 0, "an epoch encodes back to its bytes");
  }
}

void CheckReader(const std::string& path, const std::string& b) {
  GPSBFil5 times(path);
  const bool found = times.OpenAndFindTimes();
  fuzz::Check(found == times.IsOpen(), "open exactly when the times were found");
  fuzz::Check(found || !times.GetProblem().empty(), "a failure says why");
  if (times.IsOpen()) fuzz::Check(times.Close(), "closes");
  if (found) fuzz::Check(!(times.StartTime() > times.EndTime()), "the start is not after the end");

  GPSBFil5 file(path);
  if (!file.OpenForRead()) {
    fuzz::Check(!file.IsOpen() && !file.GetProblem().empty(), "a failed open is closed and says why");
    return;
  }
  fuzz::Check(file.GetOpenSize() == static_cast<int64_t>(b.size()), "the size is the file's");
  fuzz::Check(file.SeekFirstEpoch(), "seeks to the first epoch");
  const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
  int64_t position = BFILE_FIRST_EPOCH;
  while (file.ReadNextEpoch()) {
    fuzz::Check(file.GetEpochOffset() == position, "epochs follow each other");
    const int64_t size = file.GetPosition() - position;
    unsigned char out[BEPOCH_MAX_SIZE];
    fuzz::Check(file.Epoch().Encode(file.Layout(), out) == size, "a read epoch encodes to its size");
    fuzz::Check(std::memcmp(out, bytes + position, static_cast<size_t>(size)) == 0,
                "a read epoch encodes back to its bytes");
    position = file.GetPosition();
  }
  const EpochStop stop = file.GetEpochStop();
  fuzz::Check(stop != EPOCH_STOP_NONE && stop != EPOCH_STOP_READ_ERROR, "the walk stops for a reason");
  fuzz::Check((stop == EPOCH_STOP_END) == (position == static_cast<int64_t>(b.size())),
              "a clean end exactly at the end of the file");
  fuzz::Check(file.Close(), "closes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::TwoFiles files = fuzz::SplitTwoFiles(data, size);
  fuzz::WriteFile("ESITEA.001", files.first);
  const std::string path = fuzz::WriteFile("BSITEA.001", files.second);
  CheckHeaderCodec(files.second);
  CheckEpochCodec(files.second);
  CheckReader(path, files.second);
  return 0;
}
