// Text stand-ins: the text of a compressed or compact input, decoded once
// into a hidden file, so that every later pass over it (finding its last
// epoch, comparing boundary records, copying its data) reads plain text
// instead of decompressing and decoding the file again. A join needs the
// whole text of such a file to find its last epoch before it writes
// anything: kept, that one decoding serves the copy as well, and the
// decoding of the inputs runs two at a time beside each other while they
// are read, not one after another while the output is written.
//
// A stand-in is a staged file (StagedOutput) beside the join's output that
// is never committed: unnamed where the system allows, else a hidden
// ".NAME.part-PID-…" file that the next join to the same output clears if
// this process dies. It is removed when the last holder lets it go.
//
// Only text that decodes to its end without a fault is kept: a damaged,
// cut-off or unreadable file gets no stand-in and is read as it is, with
// every account of what is wrong in it unchanged. The stand-ins of one join
// hold at most a budget of bytes in all, and none holds text more than 500
// times the size of its file; they leave free on their disk as much as they
// hold and 512 MiB besides, so that a join that fits the disk without them
// fits it with them. An input past any of these, or one whose stand-in
// cannot be written (a folder that cannot be written to), is read as it is
// too.
#ifndef SPLICER_IO_TEXT_STAND_IN_H
#define SPLICER_IO_TEXT_STAND_IN_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "io/staged_output.h"

class TextStandIn {
 public:
  TextStandIn(const std::string& besideTarget, uint64_t fileSize) : m_file(besideTarget), m_nFileSize(fileSize) {}
  TextStandIn(const TextStandIn&) = delete;
  TextStandIn& operator=(const TextStandIn&) = delete;

  // A new stream on the text, at its start, owned by the caller (for
  // TextReader::OpenStandIn); null when none can be made.
  std::FILE* OpenStream() { return m_file.OpenStream("rb"); }
  // The size on disk of the file it stands in for.
  uint64_t FileSize() const { return m_nFileSize; }
  uint64_t TextSize() const { return m_nTextSize; }

 private:
  friend class TextStandIns;
  StagedOutput m_file;  // discarded with this object
  uint64_t m_nFileSize;
  uint64_t m_nTextSize = 0;
};

class TextStandIns {
 public:
  static constexpr uint64_t kDefaultBudget = uint64_t{4} << 30;
  // Text more than this many times its file's size gets no stand-in: real
  // observation files decode to 5 to 20 times their compressed size, a
  // file made to blow up (a gzip of zeros) to a thousand.
  static constexpr uint64_t kMaxExpansion = 500;

  // Free space a stand-in leaves on its disk besides as much again as the
  // stand-ins hold: the outputs need room too.
  static constexpr uint64_t kDefaultReserve = uint64_t{512} << 20;

  // Stand-ins beside besideTarget (the join's output), budget bytes of text
  // in all; a stand-in is given up when less than reserve bytes and the
  // text the stand-ins hold would stay free on the disk.
  explicit TextStandIns(std::string besideTarget, uint64_t budget = kDefaultBudget,
                        uint64_t reserve = kDefaultReserve)
      : m_target(std::move(besideTarget)), m_nLeft(budget), m_nBudget(budget), m_nReserve(reserve) {}

  // The text of the file at path decoded whole into a new stand-in; null
  // when path is plain text, cannot be decoded to its end without a fault,
  // would pass the budget, or its text cannot be written. May be called
  // from several threads at once.
  std::shared_ptr<TextStandIn> Make(const std::string& path);

  // Bytes of the budget not taken by the stand-ins made so far (a stand-in
  // let go does not give its bytes back).
  uint64_t Left() const { return m_nLeft.load(); }

 private:
  // Takes n bytes of the budget; false (nothing taken) when fewer are left.
  bool Take(uint64_t n);

  // False when the disk of the stand-ins has less free space than the
  // reserve and what they hold.
  bool RoomLeft() const;

  std::string m_target;
  std::atomic<uint64_t> m_nLeft;
  uint64_t m_nBudget;
  uint64_t m_nReserve;
};

#endif  // SPLICER_IO_TEXT_STAND_IN_H
