// RinexRecordCheck: the check of every record of a RINEX observation file's
// data section on its way through the copy (a LineChecker for
// CopyTextRange).
//
// A record is written only when it is whole and sound: its epoch line
// parses with the file's epoch syntax (a possible date and time, a known
// event flag, a count), the lines it announces are there before the next
// epoch line, no line of it holds a control byte other than tab, CR and the
// end-of-file mark (0x1A) or is longer than a line of this file can be, and
// an observation epoch (flag 0 or 1) is later than the observation epoch
// written before it from the same file. Any other record is left out, and
// so are lines that belong to no record (blank lines between records are
// kept); the walk takes up the records again at the next sound epoch line.
// Each damaged place gives one notice, "NAME line L (epoch T): what is
// wrong; lines L-M left out", up to kMaxNotices per file; the rest are
// summed up in one more notice (see Notices).
#ifndef SPLICER_RINEX_RECORD_CHECK_H
#define SPLICER_RINEX_RECORD_CHECK_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/line_checker.h"
#include "rinex/epoch_syntax.h"
#include "rinex/rinex_obs_header.h"

class RinexRecordCheck : public LineChecker {
 public:
  static constexpr int kMaxNotices = 20;

  // header: the file's header (its version and observation types);
  // name: the file's name for notices; firstLine: the number of the first
  // line to be fed (the line after END OF HEADER).
  RinexRecordCheck(const RinexObsHeader& header, std::string name, uint64_t firstLine);
  ~RinexRecordCheck() override;

  size_t MaxLineLength() const override { return m_nMaxLine; }
  Verdict Line(const char* text, size_t length, size_t fullLength, bool plain) override;
  bool End() override;

  // The copy passes over a record of lines lines, the observation epoch at
  // time: the lines are counted and the next epoch must be later.
  void PassOver(uint64_t lines, const RinexTime& time);

  // The notices so far, in the order of the lines, and one that sums up the
  // damaged places past kMaxNotices.
  std::vector<std::string> Notices() const;

 private:
  enum State { kBetween, kContinuation, kBody, kDamaged };

  // Line's work, the lines the copy took the quick way counted first.
  Verdict LineAfterQuick(const char* text, size_t length, size_t fullLength, bool plain);
  // The lines the copy took the quick way (see LineChecker::Quick): more
  // lines of the record in hand.
  void CountQuickLines();
  // The lines of the record in hand the copy may take the quick way: all
  // but its last (which completes it here).
  void OfferQuickLines();

  // Every line but one more of the record in hand (Line's quick way).
  // Kept out of line: Line stays small.
  [[gnu::noinline]] Verdict OtherLine(const char* text, size_t length, size_t fullLength, int control, bool bad);
  // Takes an epoch line that parsed (at line m_nLine); the verdict for it.
  Verdict Begin(const char* text, size_t length, size_t fullLength, const EpochLine& epoch);
  // The record in hand is complete: written unless doomed.
  Verdict Complete(bool dropHeld);
  // The record in hand cannot be whole: its lines are left out for why.
  void LoseRecord(const std::string& why);
  // Damage that starts at the current line (no record in hand).
  void Damage(const std::string& why, bool haveTime, const RinexTime& time);
  // The damaged place in hand ends with lastLine.
  void CloseDamage(uint64_t lastLine);
  // What is wrong with the record in hand that ends early.
  std::string ShortRecord() const;
  // What is wrong with a line that is no epoch line where one should be, or
  // no line of a record (control: its first control byte, or -1); subject
  // names it ("the line", "line 7").
  std::string WhatLine(const char* text, size_t length, size_t fullLength, int control,
                       const std::string& subject) const;
  void Tell(uint64_t from, uint64_t to, bool haveTime, const RinexTime& time, const std::string& why);
  // Seconds since 1970 of an epoch's time (only differences matter).
  double Seconds(const RinexTime& t);

  std::unique_ptr<EpochSyntax> m_syntax;
  bool m_bRinex3 = false;
  std::string m_strName;
  size_t m_nMaxLine;
  uint64_t m_nLine;  // the number of the line in hand (of the last line fed)
  State m_state = kBetween;

  // The record in hand.
  EpochLine m_epoch;
  uint64_t m_nRecordLine = 0;
  int m_nContinuation = 0;
  uint64_t m_nBodyLeft = 0;
  uint64_t m_nBodySeen = 0;
  bool m_bDoomed = false;  // sound in form but left out: m_strDoom says why
  std::string m_strDoom;

  // The damaged place in hand (kDamaged).
  uint64_t m_nDamageLine = 0;
  bool m_bDamageTime = false;
  RinexTime m_damageTime;
  std::string m_strDamage;

  // The day Seconds met last, and its days since 1970.
  int m_nDayYear = 0;
  int m_nDayMonth = 0;
  int m_nDayDay = 0;
  double m_fDays = 0.0;

  // The last observation epoch written (or passed over).
  bool m_bHavePrevious = false;
  double m_fPrevious = 0.0;  // seconds on a continuous scale
  RinexTime m_previous;

  std::vector<std::string> m_notices;
  uint64_t m_nMorePlaces = 0;  // damaged places past kMaxNotices
  uint64_t m_nMoreLines = 0;
  uint64_t m_nMoreFrom = 0;
  uint64_t m_nMoreTo = 0;
};

#endif  // SPLICER_RINEX_RECORD_CHECK_H
