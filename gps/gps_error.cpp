#include "gps/gps_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

thread_local GPSString g_strLastError;

namespace {

const char* const kSeverityPrefixes[] = {"WARNING - ", "DEBUG - ", "FATAL - "};
const char kBadTag[] = "Error in Error";

// Writes one line and flushes it, so that every line is out before a fatal
// report ends the process.
void PutLine(const char* first, const char* second) {
  std::fputs(first, stdout);
  std::fputs(second, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

GPSError::GPSError(const char* tag) {
  const char* text = tag == nullptr ? "" : tag;
  if (std::strlen(text) < sizeof(m_tag)) {
    std::strcpy(m_tag, text);
  } else {
    std::strcpy(m_tag, kBadTag);
  }
}

void GPSError::Report(int /*severity*/, const char* message) {
  // A fatal report no longer ends the process: the caller returns its
  // failure value, which the join turns into its status.
  g_strLastError = GPSString(message);
}

void GPSError::Print(int severity, const char* message) {
  // A severity outside the three codes prints without a prefix.
  const bool known = severity >= SEVERITY_WARNING && severity <= SEVERITY_FATAL;
  PutLine("", "");
  PutLine(known ? kSeverityPrefixes[severity] : "", m_tag);
  PutLine(message == nullptr ? "" : message, "");
}

void ReportFromTable(const char* const* table, int count, int severity, int index) {
  GPSError error(table[0]);
  // Callers name indices of their own tables; a wrong one still leaves a trace.
  const char* message = index >= 1 && index < count ? table[index] : kBadTag;
  error.Report(severity, message);
}
