#include "rinex/rinex_join_order.h"

#include <cmath>
#include <cstdio>

#include "gps/gps_obs_type.h"
#include "gps/gps_path.h"
#include "job/join_status.h"

namespace {

std::string NameOf(const JoinInput& input) { return input.m_strPath.substr(FileNameOffset(input.m_strPath)); }


std::string TrimRight(const std::string& text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Two texts for a message: without trailing blanks, unless that hides the
// difference.
void Quote(const std::string& a, const std::string& b, std::string& qa, std::string& qb) {
  const bool trim = TrimRight(a) != TrimRight(b);
  qa = "\"" + (trim ? TrimRight(a) : a) + "\"";
  qb = "\"" + (trim ? TrimRight(b) : b) + "\"";
}

std::string TypeList(const RinexObsHeader& header) {
  std::string text;
  for (const std::string& type : header.m_obsTypes) text += (text.empty() ? "" : " ") + type;
  return text.empty() ? "none" : text;
}

std::string CapabilityName(int code) {
  return IsValidCapability(code) ? g_capabilityNames[code] : std::to_string(code);
}

bool SameTypes(const RinexObsHeader& a, const RinexObsHeader& b) {
  if (a.m_obsTypes.size() != b.m_obsTypes.size()) return false;
  for (size_t i = 0; i < a.m_obsTypes.size(); ++i) {
    if (!EqualsIgnoringCase(a.m_obsTypes[i], b.m_obsTypes[i])) return false;
  }
  return true;
}

}  // namespace

void PlaceInOrder(std::vector<JoinInput>& inputs, JoinInput input) {
  size_t at = inputs.size();
  while (at > 0 && !(input.m_lastObs > inputs[at - 1].m_firstObs)) --at;
  inputs.insert(inputs.begin() + static_cast<std::ptrdiff_t>(at), std::move(input));
}

int CheckNeighbours(const JoinInput& a, const JoinInput& b, int maxGap, std::string& detail) {
  const RinexObsHeader& ha = *a.m_pHeader;
  const RinexObsHeader& hb = *b.m_pHeader;
  const std::string times = NameOf(a) + " ends " + FormatCalendarTime(a.m_lastObs) + ", " + NameOf(b) +
                            " begins " + FormatCalendarTime(b.m_firstObs);
  if (a.m_lastObs > b.m_firstObs) {
    detail = times + ": overlap " + FormatSeconds((a.m_lastObs - b.m_firstObs).GetTotalSeconds()) + " s";
    return JOIN_OVERLAP;
  }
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
  if (ha.m_nCapability != hb.m_nCapability) {
    detail = NameOf(a) + " has capability " + CapabilityName(ha.m_nCapability) + " (types " + TypeList(ha) +
             "), " + NameOf(b) + " has " + CapabilityName(hb.m_nCapability) + " (types " + TypeList(hb) + ")";
    return JOIN_CAPABILITIES;
  }
  if (!SameTypes(ha, hb)) {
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
  const bool numbersDiffer = !numberA.empty() && !numberB.empty() && numberA != numberB;
  if (nameA == nameB && !numbersDiffer) return std::string();
  const auto marker = [&](const std::string& name, const std::string& number) {
    return "\"" + name + "\"" + (numbersDiffer ? " (number \"" + number + "\")" : std::string());
  };
  return NameOf(a) + " and " + NameOf(b) + " name different markers, " + marker(nameA, numberA) + " and " +
         marker(nameB, numberB) + ": they are joined under the first one's header";
}
