// The summary of one join as a JSON document (splicer-cli --json): what a
// script reads instead of the prose line.
#ifndef SPLICER_CLI_JSON_SUMMARY_H
#define SPLICER_CLI_JSON_SUMMARY_H

#include <string>
#include <vector>

#include "gps/gps_time.h"

// text as a JSON string, in quotes: '"', '\' and control characters
// escaped, UTF-8 passed through as it stands; a byte that is no part of a
// well-formed UTF-8 sequence becomes U+FFFD, so that the document is always
// valid UTF-8.
std::string JsonString(const std::string& text);

// time as ISO 8601 with a "Z": "2026-12-17T01:00:00Z", the fraction of a
// second (to the millisecond) only when it is not 0: "...T01:00:00.5Z".
std::string JsonTime(const GPSTime& time);

struct JsonInput {
  std::string path;
  GPSTime first;  // a time before the first GPS week is written null: not known
  GPSTime last;
  std::string form;  // "" leaves the member out
};

struct JsonSkipped {
  std::string path;
  std::string reason;
};

struct JsonSummary {
  std::string status;  // "joined", or the name of the refusal (JsonStatusName)
  int exit = 0;        // the process exit status
  std::string message;
  std::string detail;
  std::vector<JsonInput> inputs;  // in join order
  std::vector<JsonSkipped> skipped;
  std::vector<std::string> outputs;
  std::vector<std::string> notices;
};

// The name of a join's final status (JoinStatus) in the document: "joined",
// "overlap", "gap", "receiver-type", "capabilities", "nav-version",
// "chan-version", "io-error", "left-out"; "failed" for any other value.
std::string JsonStatusName(int status);

// The document, members in the order of JsonSummary, one per line, ending
// with a line end.
std::string JsonDocument(const JsonSummary& summary);

#endif  // SPLICER_CLI_JSON_SUMMARY_H
