// Notice: one thing the user should know although the join went on, and
// whether it tells of something left out of the joined output.
#ifndef SPLICER_JOIN_NOTICE_H
#define SPLICER_JOIN_NOTICE_H

#include <string>
#include <utility>
#include <vector>

enum class NoticeKind {
  kInformation,  // nothing of the inputs is missing from the output
  kLeftOut       // an input, an epoch, a record or a navigation file is not in the output
};

struct Notice {
  // A notice of information: what a plain text says unless LeftOut or
  // PassedOver made it.
  Notice(std::string text) : text(std::move(text)) {}  // NOLINT: implicit on purpose
  Notice(const char* text) : text(text) {}             // NOLINT: implicit on purpose

  bool IsLeftOut() const { return kind == NoticeKind::kLeftOut; }

  std::string text;
  NoticeKind kind = NoticeKind::kInformation;
  // Set for an input passed over as a whole: its path as listed and why
  // ("holds no observation epoch", "not found", ...).
  std::string input;
  std::string reason;
};

// Things the user should know although the join went on, in the order found.
using Notices = std::vector<Notice>;

// A notice that something of the inputs is missing from the output.
inline Notice LeftOut(std::string text) {
  Notice notice(std::move(text));
  notice.kind = NoticeKind::kLeftOut;
  return notice;
}

// A notice that the input at path was passed over as a whole, for reason.
inline Notice PassedOver(const std::string& path, const std::string& reason, std::string text) {
  Notice notice = LeftOut(std::move(text));
  notice.input = path;
  notice.reason = reason;
  return notice;
}

// An input passed over as a whole, and why: what a PassedOver notice names.
struct SkippedInput {
  std::string path;    // as listed
  std::string reason;  // "holds no observation epoch", "not found", ...
};

#endif  // SPLICER_JOIN_NOTICE_H
