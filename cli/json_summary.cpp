/*
 * Writes the outcome of a join as a JSON document by joining strings, without a JSON library.
 * JsonDocument lays out the members in a fixed order, and text passes through JsonString, which
 * keeps the output valid JSON and UTF-8 even when a path or message holds arbitrary bytes. Times
 * go through TimeValue, which puts null in place of an unknown one.
 */
#include "cli/json_summary.h"

#include <cstdio>

#include "join/status.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (1 to 4), or 0
// when the byte there starts none (overlong forms, surrogates and code
// points above U+10FFFF included).
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  unsigned long min;
  unsigned long code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // min is the smallest code point that needs this length; a smaller result means an overlong
    // form. The leads C0 and C1 could only begin such forms and are already excluded by the range.
    length = 2, min = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this test also keeps the loop below
  // inside the string.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // E0 80 80 yields 0, below its min of 0x800, and ED A0 80 yields the surrogate 0xD800; both are
  // refused.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The value is inserted as it is, so it must already be JSON. The last member goes without a
// comma, since JSON allows no trailing one.
void AppendMember(std::string& out, const char* name, const std::string& value, bool last = false) {
  out += std::string("  ") + JsonString(name) + ": " + value + (last ? "\n" : ",\n");
}

// A list of values, each made by item, one per line.
template <typename T, typename Item>
std::string List(const std::vector<T>& values, Item item) {
  if (values.empty()) return "[]";
  std::string out = "[\n";
  for (size_t i = 0; i < values.size(); ++i) out += "    " + item(values[i]) + (i + 1 < values.size() ? ",\n" : "\n");
  return out + "  ]";
}

}  // namespace

// Returns the text quoted and escaped. Well-formed UTF-8 is copied unchanged.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Only the text is changed, the blank to T and a Z added; no time scale is converted, so the time
// must already be UTC, as RunJoin makes it with ToUtc.
std::string JsonTime(const GPSTime& time) {
  std::string text = FormatCalendarTime(time);  // "YYYY-MM-DD hh:mm:ss[.fff]"
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) text[blank] = 'T';
  return text + "Z";
}

// Statuses without a case of their own read "failed"; the exit member still carries the number.
// RunJoin sets "usage" and "cancelled" itself.
std::string JsonStatusName(int status) {
  switch (status) {
    case JOIN_DONE: return "joined";
    case JOIN_OVERLAP: return "overlap";
    case JOIN_GAP: return "gap";
    case JOIN_RECEIVER_TYPE: return "receiver-type";
    case JOIN_CAPABILITIES: return "capabilities";
    case JOIN_NAV_VERSION: return "nav-version";
    case JOIN_CHAN_VERSION: return "chan-version";
    case JOIN_IO_ERROR: return "io-error";
    case JOIN_LEFT_OUT: return "left-out";
    default: return "failed";
  }
}

namespace {

// A time as JSON: JsonTime in quotes, or null for a time not known (before
// the first GPS week: an input whose times could not be read).
std::string TimeValue(const GPSTime& time) {
  return time.GetDay() < GPS_WEEK0_MJD ? "null" : JsonString(JsonTime(time));
}

}  // namespace

// All eight members are written whatever the outcome, empty lists as []; only an input's "form" is
// left out when empty.
std::string JsonDocument(const JsonSummary& summary) {
  std::string out = "{\n";
  AppendMember(out, "status", JsonString(summary.status));
  AppendMember(out, "exit", std::to_string(summary.exit));
  AppendMember(out, "message", JsonString(summary.message));
  AppendMember(out, "detail", JsonString(summary.detail));
  AppendMember(out, "inputs", List(summary.inputs, [](const JsonInput& input) {
                 std::string item = "{\"path\": " + JsonString(input.path) + ", \"first\": " +
                                    TimeValue(input.first) + ", \"last\": " + TimeValue(input.last);
                 if (!input.form.empty()) item += ", \"form\": " + JsonString(input.form);
                 return item + "}";
               }));
  AppendMember(out, "skipped", List(summary.skipped, [](const JsonSkipped& skipped) {
                 return "{\"path\": " + JsonString(skipped.path) + ", \"reason\": " + JsonString(skipped.reason) + "}";
               }));
  AppendMember(out, "outputs", List(summary.outputs, [](const std::string& path) { return JsonString(path); }));
  // The true marks the last member: one added after it must take the mark over, or the comma
  // between them is lost.
  AppendMember(out, "notices", List(summary.notices, [](const std::string& text) { return JsonString(text); }), true);
  return out + "}\n";
}
