// bzip2 streams of a build without libbz2: they fail at once, saying so.
#include "io/codec/bzip2_stream.h"

namespace codec {

namespace {

const char kUnavailable[] = "bzip2 is not supported by this build of the program";

// The constructor fails the source, so Failed() is true before the first Read, and its 0 is not
// mistaken for the end of a file.
class UnavailableSource : public ByteSource {
 public:
  explicit UnavailableSource(std::unique_ptr<ByteSource> inner) : m_inner(std::move(inner)) { Fail(kUnavailable); }
  size_t Read(char*, size_t) override { return 0; }
  uint64_t Offset() const override { return m_inner ? m_inner->Offset() : 0; }

 private:
  std::unique_ptr<ByteSource> m_inner;
};

// The sink below is held but neither written nor finished, so its output stays incomplete.
class UnavailableSink : public ByteSink {
 public:
  explicit UnavailableSink(std::unique_ptr<ByteSink> inner) : m_inner(std::move(inner)) { Fail(kUnavailable); }
  bool Write(const char*, size_t) override { return false; }
  bool Finish() override { return false; }

 private:
  std::unique_ptr<ByteSink> m_inner;
};

}  // namespace

// bzip2_stream.cpp defines these same three functions, so a build can link only one of the two
// files.
bool Bzip2Available() { return false; }

std::unique_ptr<ByteSource> MakeBzip2Source(std::unique_ptr<ByteSource> inner) {
  return std::make_unique<UnavailableSource>(std::move(inner));
}

std::unique_ptr<ByteSink> MakeBzip2Sink(std::unique_ptr<ByteSink> inner, unsigned) {
  return std::make_unique<UnavailableSink>(std::move(inner));
}

}  // namespace codec
