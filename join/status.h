// The outcome of a join and of each of its steps: a JoinStatus code and,
// when it is not JOIN_DONE, one line naming the files and what is wrong.
#ifndef SPLICER_JOIN_STATUS_H
#define SPLICER_JOIN_STATUS_H

#include <string>
#include <utility>

// Outcome codes of one join. 0 while the worker runs; the worker sets exactly
// one final value. 8 is not used. JOIN_LEFT_OUT only for a strict request.
enum JoinStatus {
  JOIN_RUNNING = 0,
  JOIN_DONE = 1,
  JOIN_OVERLAP = 2,
  JOIN_GAP = 3,
  JOIN_RECEIVER_TYPE = 4,
  JOIN_CAPABILITIES = 5,
  JOIN_NAV_VERSION = 6,
  JOIN_CHAN_VERSION = 7,
  JOIN_IO_ERROR = 9,
  JOIN_LEFT_OUT = 10
};

// A step's outcome: Ok (JOIN_DONE, no detail) or a refusal or failure with
// its detail. Cheap to return when ok.
class Status {
 public:
  Status() = default;
  Status(int code, std::string detail) : m_code(code), m_detail(std::move(detail)) {}
  static Status Ok() { return Status(); }
  // JOIN_IO_ERROR with detail: the common failure.
  static Status IoError(std::string detail) { return Status(JOIN_IO_ERROR, std::move(detail)); }

  bool ok() const { return m_code == JOIN_DONE; }
  int code() const { return m_code; }
  const std::string& detail() const { return m_detail; }

 private:
  int m_code = JOIN_DONE;
  std::string m_detail;
};

#endif  // SPLICER_JOIN_STATUS_H
