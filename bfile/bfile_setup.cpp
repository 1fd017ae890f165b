/*
 * Compares the set-up facts of two B-files in a chain of early returns, so the first difference
 * found decides the status. The helpers above the check only word the detail text, and they run
 * only once a comparison has failed.
 */
#include "bfile/bfile_setup.h"

#include <cstdio>
#include <string>


namespace {

std::string Quoted(const GPSString& text) { return std::string("\"") + text.GetText() + "\""; }

std::string CapabilityName(const GPSObsType& capability) {
  const int code = capability.GetCapability();
  // A code that is not valid is shown as its number, so it is not used as an index into
  // g_capabilityNames.
  return IsValidCapability(code) ? g_capabilityNames[code] : std::to_string(code);
}

// "A <label> x, B <label> y".
std::string Both(const BFileFacts& p, const BFileFacts& q, const char* label, const std::string& pValue,
                 const std::string& qValue) {
  return p.name + " " + label + " " + pValue + ", " + q.name + " " + label + " " + qValue;
}

}  // namespace

Status CheckBFileSetup(const BFileFacts& p, const BFileFacts& q) {
  if (Differs(p.receiver, q.receiver.GetText()))
    return Status(JOIN_RECEIVER_TYPE, Both(p, q, "receiver type", Quoted(p.receiver), Quoted(q.receiver)));
  // HasSameObs decides here, not equality of the codes that the detail prints.
  if (!p.capability.HasSameObs(q.capability))
    return Status(JOIN_CAPABILITIES,
                  Both(p, q, "capability", CapabilityName(p.capability), CapabilityName(q.capability)));
  if (Differs(p.navVersion, q.navVersion.GetText()))
    return Status(JOIN_NAV_VERSION, Both(p, q, "nav version", Quoted(p.navVersion), Quoted(q.navVersion)));
  if (Differs(p.chanVersion, q.chanVersion.GetText()))
    return Status(JOIN_CHAN_VERSION, Both(p, q, "chan version", Quoted(p.chanVersion), Quoted(q.chanVersion)));
  return Status::Ok();
}
