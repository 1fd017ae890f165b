/*
 * Compares the headers of two observation files and follows set-up lines through a series of
 * headers. CheckRinexSetup stops at the first difference that forbids a join and returns it as a
 * status whose detail names both files; SameRinex3Setup does the part that applies from version 3
 * on. SetupInEffect remembers the last stated lines for each label in kSetupLabels, and Follow
 * updates them while it reports what changed, so headers have to be passed in the order in which
 * they take effect. SetupChangeNotice puts such a report into words.
 */
#include "rinex/rinex_setup.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "gps/gps_obs_type.h"
#include "io/path.h"
#include "rinex/rinex_fields.h"
#include "rinex/rinex_obs_file.h"

namespace {


// Two texts for a message: without trailing blanks, unless that hides the
// difference.
void Quote(const std::string& a, const std::string& b, std::string& qa, std::string& qb) {
  // "ABC" and "ABC  " would print alike once trimmed, so such a pair is shown whole, blanks
  // included.
  const bool trim = WithoutTrailingBlanks(a) != WithoutTrailingBlanks(b);
  qa = "\"" + (trim ? WithoutTrailingBlanks(a) : a) + "\"";
  qb = "\"" + (trim ? WithoutTrailingBlanks(b) : b) + "\"";
}

std::string TypeList(const RinexObsHeader& header) {
  std::string text;
  for (const std::string& type : header.m_obsTypes) text += (text.empty() ? "" : " ") + type;
  return text.empty() ? "none" : text;
}

std::string CapabilityName(int code) {
  // The name table is indexed only with a code that IsValidCapability accepts; another code is
  // shown as its number.
  return IsValidCapability(code) ? g_capabilityNames[code] : std::to_string(code);
}

bool SameTypes(const RinexObsHeader& a, const RinexObsHeader& b) {
  // Order counts as well as content: "L1 L2" and "L2 L1" are different lists, while "l1" and "L1"
  // match.
  if (a.m_obsTypes.size() != b.m_obsTypes.size()) return false;
  for (size_t i = 0; i < a.m_obsTypes.size(); ++i) {
    if (!EqualsIgnoringCase(a.m_obsTypes[i], b.m_obsTypes[i])) return false;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// The RINEX 3 and 4 header items that change the meaning of the values;
// false with detail naming the first that differs.
bool SameRinex3Setup(const RinexObsHeader& ha, const std::string& na, const RinexObsHeader& hb,
                     const std::string& nb, bool mergeTypes, std::string& detail) {
  // The keys form the union of both files' systems, so a system that only the second file lists is
  // compared too. The side without it reads "none".
  std::map<char, bool> systems;
  for (const auto& entry : ha.m_systemTypes) systems[entry.first] = true;
  for (const auto& entry : hb.m_systemTypes) systems[entry.first] = true;
  for (const auto& entry : systems) {
    const char system = entry.first;
    const auto ia = ha.m_systemTypes.find(system), ib = hb.m_systemTypes.find(system);
    const std::string ta = ia == ha.m_systemTypes.end() ? "none" : Joined(ia->second, " ");
    const std::string tb = ib == hb.m_systemTypes.end() ? "none" : Joined(ib->second, " ");
    // With mergeTypes a difference in types is let through here, but the items below are still
    // compared.
    if (ta != tb && !mergeTypes) {
      detail = na + " has " + std::string(1, system) + " observation types " + ta + ", " + nb + " has " + tb +
               kMergeTypesHint;
      return false;
    }
  }
  struct Item {
    const char* what;
    std::string va, vb;
    bool perType;  // given for some types of a system
  };
  // Lines are joined in file order before the comparison, so the same phase shift lines in another
  // order count as a difference.
  const Item items[] = {
      {"SYS / PHASE SHIFT", Joined(ha.m_phaseShifts, "; "), Joined(hb.m_phaseShifts, "; "), true},
      {"SYS / SCALE FACTOR", Joined(ha.m_scaleFactors, "; "), Joined(hb.m_scaleFactors, "; "), true},
      {"SIGNAL STRENGTH UNIT", ha.m_strSignalStrengthUnit, hb.m_strSignalStrengthUnit, false},
      {"RCV CLOCK OFFS APPL", ha.m_strClockOffsetsApplied, hb.m_strClockOffsetsApplied, false},
  };
  for (const Item& item : items) {
    if (item.va != item.vb) {
      detail = na + " has " + item.what + " \"" + item.va + "\", " + nb + " has \"" + item.vb + "\"";
      if (mergeTypes && item.perType)
        detail += ": observation types are merged only where the inputs give the same phase shifts and scale factors";
      return false;
    }
  }
  for (const auto& [slot, frequency] : ha.m_glonassSlots) {
    const auto other = hb.m_glonassSlots.find(slot);
    // Only a slot given by both files with two different numbers is a conflict; a slot that one
    // file leaves out passes.
    if (other != hb.m_glonassSlots.end() && other->second != frequency) {
      char satellite[8];
      // The remainder keeps the number to two digits, so the text fits the buffer whatever slot
      // was read.
      std::snprintf(satellite, sizeof(satellite), "R%02d", slot % 100);
      detail = na + " gives GLONASS " + satellite + " frequency number " + std::to_string(frequency) + ", " + nb +
               " gives " + std::to_string(other->second);
      return false;
    }
  }
  return true;
}

}  // namespace

Status CheckRinexSetup(const RinexObsHeader& ha, const std::string& na, const RinexObsHeader& hb,
                       const std::string& nb, bool mergeTypes) {
  std::string detail;
  std::string qa, qb;
  // The comparison is exact, so trailing blanks count; Quote then makes such a difference visible
  // in the message.
  if (ha.m_strReceiverType != hb.m_strReceiverType) {
    Quote(ha.m_strReceiverType, hb.m_strReceiverType, qa, qb);
    detail = na + " has receiver type " + qa + ", " + nb + " has " + qb;
    return Status(JOIN_RECEIVER_TYPE, detail);
  }
  // Only the integer parts have to agree: 2.10 and 2.11 pass, 2.11 and 3.04 do not.
  if (ha.m_nVersion != hb.m_nVersion) {
    detail = na + " is RINEX " + FormatVersion(ha.m_fVersion) + ", " + nb + " is RINEX " +
             FormatVersion(hb.m_fVersion) + ": versions " + std::to_string(ha.m_nVersion) + " and " +
             std::to_string(hb.m_nVersion) + " cannot be joined";
    return Status(JOIN_CAPABILITIES, detail);
  }
  // From version 3 on the types are compared system by system, and the derived capability plays no
  // part.
  if (ha.m_nVersion >= 3) {
    if (!SameRinex3Setup(ha, na, hb, nb, mergeTypes, detail)) return Status(JOIN_CAPABILITIES, detail);
  } else if (ha.m_nCapability != hb.m_nCapability && !mergeTypes) {
    detail = na + " has capability " + CapabilityName(ha.m_nCapability) + " (types " + TypeList(ha) +
             "), " + nb + " has " + CapabilityName(hb.m_nCapability) + " (types " + TypeList(hb) + ")" +
             kMergeTypesHint;
    return Status(JOIN_CAPABILITIES, detail);
  }
  // Equal capability does not mean equal lists: "L1 C1" and "L1 C1 D1" both derive 1, yet differ
  // here.
  if (ha.m_nVersion < 3 && !mergeTypes && !SameTypes(ha, hb)) {
    detail = na + " has observation types " + TypeList(ha) + ", " + nb + " has " + TypeList(hb) + kMergeTypesHint;
    return Status(JOIN_CAPABILITIES, detail);
  }
  if (ha.m_strReceiverVersion != hb.m_strReceiverVersion) {
    Quote(ha.m_strReceiverVersion, hb.m_strReceiverVersion, qa, qb);
    detail = na + " has receiver version " + qa + ", " + nb + " has " + qb;
    return Status(JOIN_CHAN_VERSION, detail);
  }
  return Status::Ok();
}

const char* const kMergeTypesHint = ": use --merge-types to join them with the union of their types";

// A label's position in this table is also its index in the per-label vectors below, and it sets
// the order in which changed labels are reported. Entries carry no trailing blanks because
// SetupLabelIndex trims the header's label before comparing.
const char* const kSetupLabels[] = {
    "MARKER NAME",          "MARKER NUMBER",        "OBSERVER / AGENCY",    "REC # / TYPE / VERS",
    "ANT # / TYPE",         "APPROX POSITION XYZ",  "ANTENNA: DELTA H/E/N", "ANTENNA: DELTA X/Y/Z",
    "ANTENNA: PHASECENTER", "ANTENNA: B.SIGHT XYZ", "ANTENNA: ZERODIR AZI", "ANTENNA: ZERODIR XYZ",
};
const size_t kSetupLabelCount = sizeof(kSetupLabels) / sizeof(kSetupLabels[0]);

namespace {

// The index in kSetupLabels of a header line's label; kSetupLabelCount for
// any other.
size_t SetupLabelIndex(const std::string& label) {
  const std::string name = WithoutTrailingBlanks(label);
  for (size_t i = 0; i < kSetupLabelCount; ++i) {
    if (name == kSetupLabels[i]) return i;
  }
  return kSetupLabelCount;
}

// The set-up lines of header by label, without trailing blanks.
std::vector<std::vector<std::string>> SetupLinesOf(const RinexObsHeader& header) {
  std::vector<std::vector<std::string>> lines(kSetupLabelCount);
  // Lines and labels are parallel vectors; stopping at the shorter one keeps both indexes in
  // range.
  for (size_t i = 0; i < header.m_lines.size() && i < header.m_labels.size(); ++i) {
    const size_t at = SetupLabelIndex(header.m_labels[i]);
    // A label may occur more than once, so its lines are collected in file order. Trimming them
    // keeps mere padding from counting as a change.
    if (at < kSetupLabelCount) lines[at].push_back(WithoutTrailingBlanks(header.m_lines[i]));
  }
  return lines;
}

}  // namespace

SetupInEffect::SetupInEffect(const RinexObsHeader& header) : m_lines(SetupLinesOf(header)) {}

SetupChange SetupInEffect::Follow(const RinexObsHeader& header) {
  const std::vector<std::vector<std::string>> stated = SetupLinesOf(header);
  std::vector<bool> changed(kSetupLabelCount, false);
  SetupChange change;
  for (size_t i = 0; i < kSetupLabelCount; ++i) {
    // A label that the header leaves out keeps its earlier lines in effect, so leaving it out is
    // no change.
    if (stated[i].empty() || stated[i] == m_lines[i]) continue;
    changed[i] = true;
    change.labels.push_back(kSetupLabels[i]);
    // The new lines replace the old ones as a whole, so a second call with the same header reports
    // nothing.
    m_lines[i] = stated[i];
  }
  // This second pass gives the lines in the header's own order and with their blanks, while the
  // labels follow the table. Every line of a changed label is carried, including those that stayed
  // the same.
  for (size_t i = 0; i < header.m_lines.size() && i < header.m_labels.size(); ++i) {
    const size_t at = SetupLabelIndex(header.m_labels[i]);
    if (at < kSetupLabelCount && changed[at]) change.lines.push_back(header.m_lines[i]);
  }
  return change;
}

std::string SetupChangeNotice(const std::string& changing, const std::string& before, const SetupChange& change) {
  return changing + ": set-up lines change from " + before + " (" + Joined(change.labels, ", ") +
         "): carried as an event record";
}
