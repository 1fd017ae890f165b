/*
 * Puts two neighbouring files through one if/else chain, times before set-up, so at most one
 * status and one text come out. The helpers only word the messages. The text is gathered in a
 * local and handed over at the end, which lets detail be null.
 */
#include "bfile/join_checks.h"

#include <cstdio>
#include <string>

#include "job/join_status.h"

namespace {

std::string Quoted(const GPSString& text) { return std::string("\"") + text.GetText() + "\""; }

std::string CapabilityName(const GPSObsType& capability) {
  const int code = capability.GetCapability();
  // The name table is indexed only with a valid code; another code prints as a number.
  return IsValidCapability(code) ? g_capabilityNames[code] : std::to_string(code);
}

// "A <label> x, B <label> y".
std::string Both(const BFileFacts& p, const BFileFacts& q, const char* label, const std::string& pValue,
                 const std::string& qValue) {
  return p.name + " " + label + " " + pValue + ", " + q.name + " " + label + " " + qValue;
}

std::string Span(const BFileFacts& p, const BFileFacts& q) {
  return p.name + " ends " + FormatCalendarTime(p.end) + ", " + q.name + " begins " + FormatCalendarTime(q.start);
}

}  // namespace

int CheckNeighbours(const BFileFacts& p, const BFileFacts& q, int maxGap, std::string* detail) {
  std::string text;
  int status = 0;
  // An end equal to the start is no overlap; it goes on as a gap of 0.
  if (p.end > q.start) {
    status = JOIN_OVERLAP;
    text = Span(p, q) + ": overlap " + FormatSeconds((p.end - q.start).GetTotalSeconds()) + " s";
  } else {
    // The gap is 0 or more in this branch. It stays a double, so with maxGap 120 a gap of 120
    // passes and 120.5 is refused.
    const double gap = (q.start - p.end).GetTotalSeconds();
    if (gap > maxGap) {
      status = JOIN_GAP;
      text = Span(p, q) + ": gap " + FormatSeconds(gap) + " s (maximum " + std::to_string(maxGap) + " s)";
    } else if (Differs(p.receiver, q.receiver.GetText())) {
      status = JOIN_RECEIVER_TYPE;
      text = Both(p, q, "receiver type", Quoted(p.receiver), Quoted(q.receiver));
    } else if (!p.capability.HasSameObs(q.capability)) {
      status = JOIN_CAPABILITIES;
      text = Both(p, q, "capability", CapabilityName(p.capability), CapabilityName(q.capability));
    } else if (Differs(p.navVersion, q.navVersion.GetText())) {
      status = JOIN_NAV_VERSION;
      text = Both(p, q, "nav version", Quoted(p.navVersion), Quoted(q.navVersion));
    } else if (Differs(p.chanVersion, q.chanVersion.GetText())) {
      status = JOIN_CHAN_VERSION;
      text = Both(p, q, "chan version", Quoted(p.chanVersion), Quoted(q.chanVersion));
    }
  }
  // On success *detail is left untouched, so a text from an earlier call stays in it.
  if (status != 0 && detail) *detail = text;
  return status;
}
