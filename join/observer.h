// JoinObserver: follows a join through the phases of its outline. The
// dialog and the command line follow the fraction; tests act at a named
// point inside the join (raise a signal while it writes, or while it
// commits) instead of watching it from outside.
#ifndef SPLICER_JOIN_OBSERVER_H
#define SPLICER_JOIN_OBSERVER_H

#include <cstddef>
#include <cstring>

enum class JoinPhase {
  kChecking,    // reading the inputs, ordering and checking them
  kWriting,     // writing the staged outputs; fraction of the input read
  kCommitting,  // putting the outputs in place; fraction: outputs placed / all
  kDone         // every output in place
};

class JoinObserver {
 public:
  virtual ~JoinObserver() = default;
  // Called on the join's own thread, at the start of each phase (fraction 0)
  // and, while writing, after every block and epoch; while committing, before
  // each output is put in place and once all are (fraction 1). Must not block
  // for long: the join waits for it.
  virtual void OnPhase(JoinPhase phase, double fraction) = 0;
};

// Named points of a join, where tests act (see splicer-cli's
// SPLICER_TEST_STOP_AT and tests/faults): each is reached once per join.
enum class JoinPoint {
  kNone,
  kWritingFirst,       // "writing-first": the first block or epoch written
  kWritingHalf,        // "writing-half": half of the input read and written
  kCommittingFirst,    // "committing-first": before the first output is put in place
  kCommittingBetween,  // "committing-between": some outputs in place, not all
  kDone                // "done": every output in place
};

// The point named name, kNone for any other text.
inline JoinPoint JoinPointNamed(const char* name) {
  static const struct {
    const char* name;
    JoinPoint point;
  } kNames[] = {{"writing-first", JoinPoint::kWritingFirst},
                {"writing-half", JoinPoint::kWritingHalf},
                {"committing-first", JoinPoint::kCommittingFirst},
                {"committing-between", JoinPoint::kCommittingBetween},
                {"done", JoinPoint::kDone}};
  for (const auto& entry : kNames)
    if (name != nullptr && std::strcmp(name, entry.name) == 0) return entry.point;
  return JoinPoint::kNone;
}

// True when OnPhase(phase, fraction) is at or past point within its phase;
// an observer that acts once acts at the first call for which this holds.
inline bool IsAtPoint(JoinPoint point, JoinPhase phase, double fraction) {
  switch (point) {
    case JoinPoint::kWritingFirst:
      return phase == JoinPhase::kWriting && fraction > 0.0;
    case JoinPoint::kWritingHalf:
      return phase == JoinPhase::kWriting && fraction >= 0.5;
    case JoinPoint::kCommittingFirst:
      return phase == JoinPhase::kCommitting && fraction == 0.0;
    case JoinPoint::kCommittingBetween:
      return phase == JoinPhase::kCommitting && fraction > 0.0 && fraction < 1.0;
    case JoinPoint::kDone:
      return phase == JoinPhase::kDone;
    case JoinPoint::kNone:
      break;
  }
  return false;
}

#endif  // SPLICER_JOIN_OBSERVER_H
