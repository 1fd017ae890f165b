// What splicer-cli batch prints of its groups: a line per group, the
// summary line, and the report file (--report) as CSV or JSON.
#ifndef SPLICER_CLI_BATCH_REPORT_H
#define SPLICER_CLI_BATCH_REPORT_H

#include <string>
#include <vector>

// One row of the report: a group, or an input that fits in no group.
struct BatchRow {
  std::string station;  // "" for an input in no group
  std::string period;   // PeriodText; "" for an input in no group
  std::vector<std::string> inputs;
  std::string status;   // "joined", "exists", "single", "refused", "failed", "cancelled"
  // Why it was not joined: the refusal's name ("gap", "overlap", ...,
  // JsonStatusName), "exists", "single", "unreadable", "conflict" (its
  // output is another group's), "cancelled"; "" when joined.
  std::string reason;
  std::string output;   // the planned main output; "" for an input in no group
  std::vector<std::string> outputs;  // the files written
  std::string message;
  std::string detail;
  std::vector<std::string> notices;
  double seconds = 0.0;
};

struct BatchCounts {
  int joined = 0;
  int refused = 0;
  int failed = 0;
  int skipped = 0;  // exists, single
  int cancelled = 0;
};
BatchCounts CountRows(const std::vector<BatchRow>& rows);

// "STATION PERIOD N inputs STATUS OUTPUT" for a joined or existing group;
// the reason (message and detail) in place of the output otherwise.
std::string RowLine(const BatchRow& row);
// "N groups: J joined, R refused, F failed, S skipped" (and ", C cancelled").
std::string SummaryLine(const std::vector<BatchRow>& rows);

// The report documents: CSV (a header line, then a row per group; fields
// station, period, inputs, status, reason, output, outputs, message, detail,
// notices, seconds; lists with "; " between their items) and JSON ({"groups":
// [...], "summary": {...}}).
std::string CsvReport(const std::vector<BatchRow>& rows);
std::string JsonReport(const std::vector<BatchRow>& rows);

#endif  // SPLICER_CLI_BATCH_REPORT_H
