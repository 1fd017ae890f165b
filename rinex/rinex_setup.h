// The set-up checks between neighbouring inputs of a RINEX join, and the
// set-up lines carried in the joined data where they change.
#ifndef SPLICER_RINEX_RINEX_SETUP_H
#define SPLICER_RINEX_RINEX_SETUP_H

#include <cstddef>
#include <string>
#include <vector>

#include "join/status.h"
#include "rinex/rinex_obs_header.h"

// Checks that b may follow a in a join as far as the receiver and its
// set-up go (their times are checked by CheckTimes first), in this order:
// the same receiver type (exact text), the same RINEX version (2, 3 or 4),
// the same capability and observation types (RINEX 2: names compared
// ignoring case, in order; RINEX 3 and 4: each system's list, the phase
// shifts, scale factors, signal strength unit, clock offsets applied, and
// the frequency number of every GLONASS slot both name), the same receiver
// version (exact 20 columns). Ok when all pass, else the status of the first
// failure (JOIN_RECEIVER_TYPE, JOIN_CAPABILITIES or JOIN_CHAN_VERSION) with
// a detail naming both files (nameA, nameB) and what differs. A refusal for
// observation types adds that --merge-types joins them.
// With mergeTypes, the observation types (and the RINEX 2 capability they
// give) may differ; the phase shifts and scale factors may not (a type
// with one in one input only), and that refusal says so.
Status CheckRinexSetup(const RinexObsHeader& a, const std::string& nameA, const RinexObsHeader& b,
                       const std::string& nameB, bool mergeTypes = false);

// The end of the detail of a refusal for observation types.
extern const char* const kMergeTypesHint;

// The set-up lines: the header lines that say where and with what the data
// were taken (marker, observer and agency, receiver serial and version,
// antenna, its offsets and phase centres, position). The joined header is
// the earliest input's; where a later input states them otherwise, its lines
// are carried in the joined data as an event record (flag 4) before its
// first record.
extern const char* const kSetupLabels[];
extern const size_t kSetupLabelCount;

// What a set-up change carries: the labels changed (in the order of
// kSetupLabels) and every line of the changing header with one of those
// labels, as it stands there, in its order.
struct SetupChange {
  std::vector<std::string> labels;
  std::vector<std::string> lines;
  bool empty() const { return labels.empty(); }
};

// The set-up lines in effect at a point of the joined data: those of the
// joined header, then as each later input changed them.
class SetupInEffect {
 public:
  // The set-up the header (the joined header's input) states.
  explicit SetupInEffect(const RinexObsHeader& header);
  // The change of the set-up header states against the set-up in effect,
  // which then takes it on. A label is changed when the lines header has of
  // it differ from those in effect, compared as text with trailing blanks
  // aside, in number or in order; a label header does not state changes
  // nothing (the lines in effect stay).
  SetupChange Follow(const RinexObsHeader& header);

 private:
  // The lines of each label stated, without trailing blanks, in order.
  std::vector<std::vector<std::string>> m_lines;
};

// The notice of a change carried: "b.05o: set-up lines change from a.05o
// (ANT # / TYPE, ANTENNA: DELTA H/E/N): carried as an event record".
std::string SetupChangeNotice(const std::string& changing, const std::string& before, const SetupChange& change);

#endif  // SPLICER_RINEX_RINEX_SETUP_H
