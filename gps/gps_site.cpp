/*
 * Keeps a site name and a short copy of its recorded length in step.
 */
#include "gps/gps_site.h"

void GPSZSite::Reset() {
  m_strName = GPSString("____");
  m_nNameLength = 4;
}

bool GPSZSite::SetName(const GPSString& name) {
  if (name.IsNull()) return true;
  m_strName = name;
  m_nNameLength = static_cast<short>(name.GetLength());
  return true;
}
