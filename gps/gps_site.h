// GPSZSite: the site identifier of a B-file epoch.
#ifndef SPLICER_GPS_GPS_SITE_H
#define SPLICER_GPS_GPS_SITE_H

#include "gps/gps_string.h"

class GPSZSite {
 public:
  GPSZSite() { Reset(); }
  // Name "____", name length 4.
  void Reset();
  // A null name changes nothing; otherwise copies it and its recorded length.
  // Always true.
  bool SetName(const GPSString& name);
  GPSString GetName() const { return m_strName; }
  int GetNameLength() const { return m_nNameLength; }

 private:
  GPSString m_strName;
  short m_nNameLength = 4;
};

#endif  // SPLICER_GPS_GPS_SITE_H
