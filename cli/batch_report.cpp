/*
 * Turns batch rows into text: a console line for each row, a summary line, and a CSV or JSON
 * document. CountRows sorts the rows by their status word, and both the summary line and the JSON
 * summary take their numbers from it, so the two agree. The functions keep no state and only
 * return strings; printing and writing files is left to the caller.
 */
#include "cli/batch_report.h"

#include <cstdio>

#include "cli/json_summary.h"

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // The separator depends on whether text is still empty, so a leading empty item leaves no trace:
  // "", "a" gives "a", while "a", "", "b" gives "a; ; b".
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

// Quotes a field only when a comma, quote or line break would split it, and doubles the quotes
// inside: a"b becomes "a""b". The "; " of a joined list needs no quoting.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + JsonString(items[i]);
  return text + "]";
}

// Three decimals and no quotes, so that JSON reads it as a number: 2.5 gives 2.500.
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

BatchCounts CountRows(const std::vector<BatchRow>& rows) {
  BatchCounts counts;
  for (const BatchRow& row : rows) {
    // A status not named in this chain, an empty one included, counts as failed, so the five
    // counts always add up to the number of rows.
    if (row.status == "joined") ++counts.joined;
    else if (row.status == "refused") ++counts.refused;
    else if (row.status == "exists" || row.status == "single") ++counts.skipped;
    else if (row.status == "cancelled") ++counts.cancelled;
    else ++counts.failed;
  }
  return counts;
}

std::string RowLine(const BatchRow& row) {
  // The "-" placeholders keep the words of the line in their places for an input that has no
  // station or period.
  std::string line = (row.station.empty() ? "-" : row.station) + " " + (row.period.empty() ? "-" : row.period) +
                     " " + std::to_string(row.inputs.size()) + (row.inputs.size() == 1 ? " input " : " inputs ") +
                     row.status + " ";
  if (row.status == "joined" || row.status == "exists") return line + row.output;
  std::string reason = row.message;
  // The colon appears only between two texts: "m" and "d" give "m: d", and a detail alone stands
  // without it.
  if (!row.detail.empty()) reason += (reason.empty() ? "" : ": ") + row.detail;
  return line + reason;
}

std::string SummaryLine(const std::vector<BatchRow>& rows) {
  const BatchCounts c = CountRows(rows);
  std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " group: " : " groups: ") +
                     std::to_string(c.joined) + " joined, " + std::to_string(c.refused) + " refused, " +
                     std::to_string(c.failed) + " failed, " + std::to_string(c.skipped) + " skipped";
  if (c.cancelled > 0) line += ", " + std::to_string(c.cancelled) + " cancelled";
  return line;
}

std::string CsvReport(const std::vector<BatchRow>& rows) {
  std::string text = "station,period,inputs,status,reason,output,outputs,message,detail,notices,seconds\n";
  for (const BatchRow& row : rows) {
    // The order must match the header line above; nothing checks one against the other, so a new
    // column has to be added to both.
    const std::string fields[] = {row.station,         row.period,       Joined(row.inputs), row.status,
                                  row.reason,          row.output,       Joined(row.outputs), row.message,
                                  row.detail,          Joined(row.notices), Seconds(row.seconds)};
    std::string line;
    for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f) line += (f == 0 ? "" : ",") + CsvField(fields[f]);
    text += line + "\n";
  }
  return text;
}

std::string JsonReport(const std::vector<BatchRow>& rows) {
  std::string text = "{\n  \"groups\": [";
  for (size_t i = 0; i < rows.size(); ++i) {
    const BatchRow& row = rows[i];
    // The comma goes in front of each row but the first, because JSON allows none after the last.
    text += i == 0 ? "\n" : ",\n";
    text += "    {\"station\": " + JsonString(row.station) + ", \"period\": " + JsonString(row.period) +
            ", \"inputs\": " + JsonList(row.inputs) + ", \"status\": " + JsonString(row.status) +
            ", \"reason\": " + JsonString(row.reason) + ", \"output\": " + JsonString(row.output) +
            ", \"outputs\": " + JsonList(row.outputs) + ", \"message\": " + JsonString(row.message) +
            ", \"detail\": " + JsonString(row.detail) + ", \"notices\": " + JsonList(row.notices) +
            ", \"seconds\": " + Seconds(row.seconds) + "}";
  }
  const BatchCounts c = CountRows(rows);
  // Without rows the bracket closes at once, giving "groups": []; otherwise it stands on a line of
  // its own.
  text += std::string(rows.empty() ? "" : "\n  ") + "],\n";
  text += "  \"summary\": {\"groups\": " + std::to_string(rows.size()) + ", \"joined\": " + std::to_string(c.joined) +
          ", \"refused\": " + std::to_string(c.refused) + ", \"failed\": " + std::to_string(c.failed) +
          ", \"skipped\": " + std::to_string(c.skipped) + ", \"cancelled\": " + std::to_string(c.cancelled) + "}\n}\n";
  return text;
}
