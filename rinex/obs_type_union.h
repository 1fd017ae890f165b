// Joining RINEX observation files whose observation types differ: the union
// of their type lists, the joined header's lines for it, and the rewrite of
// an input's records into the union's layout.
//
// The union is the earliest input's list in its order, then each type a
// later input adds, in the order it first appears (RINEX 2: one list, names
// compared ignoring case; RINEX 3 and 4: one list per system, the systems in
// the order the earliest input lists them, then each new one as it first
// appears).
//
// Every observation is a 16-column slot (F14.3, loss of lock, signal
// strength): a rewritten record keeps each slot's text exactly and leaves
// blank the slots of types its input lacks. RINEX 2 observation lines hold 5
// slots each (ceil(types / 5) lines a satellite); RINEX 3 and 4 one line a
// satellite, its three-column name then the slots. A written line ends after
// its last non-blank column.
#ifndef SPLICER_RINEX_OBS_TYPE_UNION_H
#define SPLICER_RINEX_OBS_TYPE_UNION_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/line_checker.h"
#include "rinex/epoch_syntax.h"
#include "rinex/rinex_obs_header.h"

class ObsTypeUnion {
 public:
  // Adds the types of header, the inputs taken in join order (the first
  // sets the version and the order).
  void Add(const RinexObsHeader& header);

  bool IsRinex3() const { return m_nVersion >= 3; }
  // RINEX 2: the types.
  const std::vector<std::string>& Types() const { return m_types; }
  // RINEX 3 and 4: each system's types, systems in order.
  const std::vector<std::pair<char, std::vector<std::string>>>& Systems() const { return m_systems; }

  // header's records are not in the union's layout: some list it has (the
  // RINEX 2 list, or a system's) is not the union's. A system it lacks
  // altogether needs no rewrite (it has no records of it).
  bool NeedsRewrite(const RinexObsHeader& header) const;
  // header lists exactly the union's types: no system more or less, no
  // type.
  bool ListsAsIn(const RinexObsHeader& header) const;

  // RINEX 3 and 4: the SYS / # / OBS TYPES lines of the union (80 columns:
  // system letter, count in 4-6, thirteen types a line at 8, 12, ..., 56,
  // continuation lines with 1-6 blank).
  std::vector<std::string> SystemTypeLines() const;

 private:
  int m_nVersion = 0;
  std::vector<std::string> m_types;
  std::vector<std::pair<char, std::vector<std::string>>> m_systems;
};

// The systems of a RINEX 3 or 4 header in the order its SYS / # / OBS TYPES
// lines give them.
std::string SystemOrder(const RinexObsHeader& header);

// Rewrites the records of one input (header) into the layout of the union,
// line by line, as the checked copy lets them through (whole records): epoch
// lines and the lines of event records (flags 2 to 5) as they are,
// observation records (flags 0, 1 and 6) slot by slot. Holds at most one
// satellite's lines.
class ObsTypeRewriter : public LineRewriter {
 public:
  ObsTypeRewriter(const RinexObsHeader& header, const ObsTypeUnion& merged);
  ~ObsTypeRewriter() override;

  void Line(const char* text, size_t length, LineOutput& out) override;

 private:
  enum State { kBetween, kContinuation, kSpecial, kObservations };
  // A satellite's slots in the input's order are in m_slots: its lines in the
  // union's layout to out.
  void WriteSatellite(const std::vector<int>& from, LineOutput& out);
  void WriteTrimmed(std::string& line, LineOutput& out);

  bool m_bRinex3;
  std::unique_ptr<EpochSyntax> m_syntax;
  State m_state = kBetween;
  uint64_t m_nLeft = 0;      // lines (continuation, special) or satellites left
  uint64_t m_pendingSatellites = 0;  // what follows the continuation lines
  uint64_t m_pendingSpecial = 0;
  int m_nInputTypes = 0;     // RINEX 2: the input's types
  int m_nLinesPerSatellite = 1;
  int m_nLinesSeen = 0;      // RINEX 2: lines of the satellite in hand
  // For each type of the union, the input's slot that holds it (-1: none);
  // RINEX 3 and 4 by system letter.
  std::vector<int> m_from;
  std::vector<std::vector<int>> m_systemFrom;  // index: system letter
  std::string m_slots;                         // RINEX 2: the satellite in hand
  std::string m_line;
};

#endif  // SPLICER_RINEX_OBS_TYPE_UNION_H
