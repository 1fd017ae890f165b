#include "io/text_stand_in.h"

#include <filesystem>
#include <system_error>

#include "io/byte_buffer.h"
#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "io/path.h"

bool TextStandIns::Take(uint64_t n) {
  uint64_t left = m_nLeft.load();
  do {
    if (left < n) return false;
  } while (!m_nLeft.compare_exchange_weak(left, left - n));
  return true;
}

bool TextStandIns::RoomLeft() const {
  std::error_code error;
  const std::string folder = m_target.substr(0, FileNameOffset(m_target));
  const std::filesystem::space_info space = std::filesystem::space(FsPath(folder.empty() ? "." : folder), error);
  if (error) return true;  // not told: the writes themselves tell
  const uint64_t held = m_nBudget - m_nLeft.load();
  return space.available >= m_nReserve + held;
}

std::shared_ptr<TextStandIn> TextStandIns::Make(const std::string& path) {
  codec::StreamForm form;
  // Decompressed on a thread of its own; compact RINEX decoded here, where
  // the text is written.
  std::unique_ptr<codec::ByteSource> source = codec::OpenSource(path, &form, true, false);
  if (source->Failed()) return nullptr;
  if (form.compression == codec::Compression::kNone && form.crxVersion == 0) return nullptr;
  if (form.crxVersion != 0) source = codec::CompactDecoderOn(std::move(source), form.compression, false);
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(FsPath(path), error);
  auto standIn = std::make_shared<TextStandIn>(m_target, error ? 0 : static_cast<uint64_t>(fileSize));
  if (!standIn->m_file.Create()) return nullptr;
  std::FILE* out = standIn->m_file.OpenStream("wb");
  if (out == nullptr) return nullptr;
  ByteBuffer block(size_t{1} << 18);
  uint64_t taken = 0;
  bool ok = RoomLeft();
  for (size_t blocks = 0; ok; ++blocks) {
    const size_t got = source->Read(block.data(), block.size());
    if (got == 0) break;
    // The budget is taken as the text grows: a file that decodes to more
    // than is left stops here, whatever its size; so does one whose text
    // grows far beyond what compression gives (made to blow up).
    if (taken + got > kMaxExpansion * (standIn->m_nFileSize + 1) || !Take(got)) {
      ok = false;
      break;
    }
    taken += got;
    // The disk's free space, looked at every 4 MiB.
    if (std::fwrite(block.data(), 1, got, out) != got || (blocks % 16 == 15 && !RoomLeft())) {
      ok = false;
      break;
    }
  }
  ok = std::fclose(out) == 0 && ok && !source->Failed();
  if (!ok) {
    // Its file goes with it: what it took of the budget comes back.
    m_nLeft += taken;
    return nullptr;
  }
  standIn->m_nTextSize = taken;
  return standIn;
}
