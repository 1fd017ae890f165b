// Error reporting of the GPS support library.
//
// Library classes never throw. A failing operation reports through GPSError
// with a severity and a message from its class's fixed table (entry 0 is the
// class tag), then returns its own failure value. Warning and debug reports
// replace g_strLastError, fatal reports too: the library never ends the
// process, and the caller of a failed operation returns its failure value.
#ifndef SPLICER_GPS_GPS_ERROR_H
#define SPLICER_GPS_GPS_ERROR_H

#include "gps/gps_string.h"

enum {
  SEVERITY_WARNING = 0,
  SEVERITY_DEBUG = 1,
  SEVERITY_FATAL = 2
};

// The text of the last report of the calling thread, without tag or
// prefix; null until its first report. One per thread: joins run side by
// side (splicer-cli batch) each see their own.
extern thread_local GPSString g_strLastError;

class GPSError {
 public:
  // A tag of 80 characters or more becomes "Error in Error".
  explicit GPSError(const char* tag);

  // Records message in g_strLastError (an empty message makes it null),
  // whatever the severity; prints nothing.
  void Report(int severity, const char* message);

  // Writes an empty line, the severity's prefix ("WARNING - ", "DEBUG - ",
  // "FATAL - ") followed by the tag, and the message, each line flushed, to
  // standard output. A severity outside 0..2 prints no prefix.
  void Print(int severity, const char* message);

  const char* GetTag() const { return m_tag; }

 private:
  char m_tag[80];
};

// The common body of every class's Error(severity, index): reports
// table[index] under the tag table[0]. table holds count entries; an index
// outside 1..count-1 reports "Error in Error" instead.
void ReportFromTable(const char* const* table, int count, int severity, int index);

#endif  // SPLICER_GPS_GPS_ERROR_H
