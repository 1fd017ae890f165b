/*
 * Puts the inputs of a RINEX join in time order and decides whether two neighbours may be joined,
 * working from the headers and observation times a JoinInput carries. PlaceInOrder builds the list
 * one input at a time; CheckNeighbours takes a pair in that order and stops at the first failed
 * check, giving a status and a message. MarkerNotice yields text alone, so differing markers do
 * not bar a join here. Both read through m_pHeader, so the headers must still be held when they
 * are called.
 */
#include "rinex/rinex_join_order.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "gps/gps_obs_type.h"
#include "gps/gps_path.h"
#include "job/join_status.h"
#include "rinex/rinex_obs_file.h"

namespace {

std::string NameOf(const JoinInput& input) { return input.m_strPath.substr(FileNameOffset(input.m_strPath)); }


std::string TrimRight(const std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Two texts for a message: without trailing blanks, unless that hides the
// difference.
void Quote(const std::string& a, const std::string& b, std::string& qa, std::string& qb) {
  // "ABC  " and "ABC" differ in blanks alone, so both are shown as they are; trimmed, they would
  // look the same in a message that says they differ.
  const bool trim = TrimRight(a) != TrimRight(b);
  qa = "\"" + (trim ? TrimRight(a) : a) + "\"";
  qb = "\"" + (trim ? TrimRight(b) : b) + "\"";
}

std::string TypeList(const RinexObsHeader& header) {
  std::string text;
  for (const std::string& type : header.m_obsTypes) text += (text.empty() ? "" : " ") + type;
  return text.empty() ? "none" : text;
}

// The code indexes g_capabilityNames, so it is tested first; one that is not valid is shown as its
// number.
std::string CapabilityName(int code) {
  return IsValidCapability(code) ? g_capabilityNames[code] : std::to_string(code);
}

// Order counts, because a RINEX 2 record gives its values by their place in the list: "C1 L1" and
// "L1 C1" differ, while "c1 l1" and "C1 L1" are the same.
bool SameTypes(const RinexObsHeader& a, const RinexObsHeader& b) {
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
bool SameRinex3Setup(const JoinInput& a, const JoinInput& b, std::string& detail) {
  const RinexObsHeader& ha = *a.m_pHeader;
  const RinexObsHeader& hb = *b.m_pHeader;
  const std::string na = NameOf(a), nb = NameOf(b);
  // Gathers the system letters of both headers, so that a system one of them lacks is compared
  // too, as "none" against a list. Letter order decides which difference is reported first.
  std::map<char, bool> systems;
  for (const auto& entry : ha.m_systemTypes) systems[entry.first] = true;
  for (const auto& entry : hb.m_systemTypes) systems[entry.first] = true;
  for (const auto& entry : systems) {
    const char system = entry.first;
    const auto ia = ha.m_systemTypes.find(system), ib = hb.m_systemTypes.find(system);
    const std::string ta = ia == ha.m_systemTypes.end() ? "none" : Joined(ia->second, " ");
    const std::string tb = ib == hb.m_systemTypes.end() ? "none" : Joined(ib->second, " ");
    if (ta != tb) {
      detail = na + " has " + std::string(1, system) + " observation types " + ta + ", " + nb + " has " + tb;
      return false;
    }
  }
  struct Item {
    const char* what;
    std::string va, vb;
  };
  const Item items[] = {
      {"SYS / PHASE SHIFT", Joined(ha.m_phaseShifts, "; "), Joined(hb.m_phaseShifts, "; ")},
      {"SYS / SCALE FACTOR", Joined(ha.m_scaleFactors, "; "), Joined(hb.m_scaleFactors, "; ")},
      {"SIGNAL STRENGTH UNIT", ha.m_strSignalStrengthUnit, hb.m_strSignalStrengthUnit},
      {"RCV CLOCK OFFS APPL", ha.m_strClockOffsetsApplied, hb.m_strClockOffsetsApplied},
  };
  // Exact text is compared, so the same phase shift or scale factor entries in another order count
  // as a difference.
  for (const Item& item : items) {
    if (item.va != item.vb) {
      detail = na + " has " + item.what + " \"" + item.va + "\", " + nb + " has \"" + item.vb + "\"";
      return false;
    }
  }
  // A slot that one header alone names is no conflict. Walking ha's slots is enough, since a slot
  // missing there cannot be in both.
  for (const auto& [slot, frequency] : ha.m_glonassSlots) {
    const auto other = hb.m_glonassSlots.find(slot);
    if (other != hb.m_glonassSlots.end() && other->second != frequency) {
      char satellite[8];
      std::snprintf(satellite, sizeof(satellite), "R%02d", slot % 100);
      detail = na + " gives GLONASS " + satellite + " frequency number " + std::to_string(frequency) + ", " + nb +
               " gives " + std::to_string(other->second);
      return false;
    }
  }
  return true;
}

}  // namespace

void PlaceInOrder(std::vector<JoinInput>& inputs, JoinInput input) {
  // The search runs back from the end, past inputs that begin at or after input's last
  // observation. With first times 10 and 20 placed, an input ending at 15 goes between them, and
  // so does one ending at 20.
  size_t at = inputs.size();
  while (at > 0 && !(input.m_lastObs > inputs[at - 1].m_firstObs)) --at;
  inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(at), std::move(input));
}

int CheckNeighbours(const JoinInput& a, const JoinInput& b, int maxGap, std::string& detail) {
  const RinexObsHeader& ha = *a.m_pHeader;
  const RinexObsHeader& hb = *b.m_pHeader;
  const std::string times = NameOf(a) + " ends " + FormatCalendarTime(a.m_lastObs) + ", " + NameOf(b) +
                            " begins " + FormatCalendarTime(b.m_firstObs);
  // Equal times are no overlap: the two files share a boundary epoch and go on with a gap of 0.
  if (a.m_lastObs > b.m_firstObs) {
    detail = times + ": overlap " + FormatSeconds((a.m_lastObs - b.m_firstObs).GetTotalSeconds()) + " s";
    return JOIN_OVERLAP;
  }
  // Not negative here, since an overlap has already returned. A gap of exactly maxGap passes.
  const double gap = (b.m_firstObs - a.m_lastObs).GetTotalSeconds();
  if (gap > static_cast<double>(maxGap)) {
    detail = times + ": gap " + FormatSeconds(gap) + " s, more than " + std::to_string(maxGap) + " s";
    return JOIN_GAP;
  }
  std::string qa, qb;
  if (ha.m_strReceiverType != hb.m_strReceiverType) {
    Quote(ha.m_strReceiverType, hb.m_strReceiverType, qa, qb);
    detail = NameOf(a) + " has receiver type " + qa + ", " + NameOf(b) + " has " + qb;
    return JOIN_RECEIVER_TYPE;
  }
  // Must come before the checks below, which choose the fields to compare by a's version alone.
  if (ha.m_nVersion != hb.m_nVersion) {
    detail = NameOf(a) + " is RINEX " + FormatVersion(ha.m_fVersion) + ", " + NameOf(b) + " is RINEX " +
             FormatVersion(hb.m_fVersion) + ": versions " + std::to_string(ha.m_nVersion) + " and " +
             std::to_string(hb.m_nVersion) + " cannot be joined";
    return JOIN_CAPABILITIES;
  }
  if (ha.m_nVersion >= 3) {
    if (!SameRinex3Setup(a, b, detail)) return JOIN_CAPABILITIES;
  } else if (ha.m_nCapability != hb.m_nCapability) {
    detail = NameOf(a) + " has capability " + CapabilityName(ha.m_nCapability) + " (types " + TypeList(ha) +
             "), " + NameOf(b) + " has " + CapabilityName(hb.m_nCapability) + " (types " + TypeList(hb) + ")";
    return JOIN_CAPABILITIES;
  }
  // Reached with equal capability codes; the lists themselves must still agree, in order.
  if (ha.m_nVersion < 3 && !SameTypes(ha, hb)) {
    detail = NameOf(a) + " has observation types " + TypeList(ha) + ", " + NameOf(b) + " has " + TypeList(hb);
    return JOIN_CAPABILITIES;
  }
  if (ha.m_strReceiverVersion != hb.m_strReceiverVersion) {
    Quote(ha.m_strReceiverVersion, hb.m_strReceiverVersion, qa, qb);
    detail = NameOf(a) + " has receiver version " + qa + ", " + NameOf(b) + " has " + qb;
    return JOIN_CHAN_VERSION;
  }
  return JOIN_DONE;
}

std::string MarkerNotice(const JoinInput& a, const JoinInput& b) {
  const RinexObsHeader& ha = *a.m_pHeader;
  const RinexObsHeader& hb = *b.m_pHeader;
  const std::string nameA = TrimRight(ha.m_strMarkerName), nameB = TrimRight(hb.m_strMarkerName);
  const std::string numberA = TrimRight(ha.m_strMarkerNumber), numberB = TrimRight(hb.m_strMarkerNumber);
  // A number missing on one side is no difference, so equal names with "" and "123" give no
  // notice.
  const bool numbersDiffer = !numberA.empty() && !numberB.empty() && numberA != numberB;
  if (nameA == nameB && !numbersDiffer) return std::string();
  // The numbers are shown when they differ, since equal names alone would then read as one marker
  // named twice.
  const auto marker = [&](const std::string& name, const std::string& number) {
    return "\"" + name + "\"" + (numbersDiffer ? " (number \"" + number + "\")" : std::string());
  };
  return NameOf(a) + " and " + NameOf(b) + " name different markers, " + marker(nameA, numberA) + " and " +
         marker(nameB, numberB) + ": they are joined under the first one's header";
}
