// JoinOutputs: the files one join writes (a data file and its companions),
// staged until the whole join has succeeded and then put in place together,
// and the details that tell the user what went wrong with one of them.
//
// Each output carries the words messages name it by ("The output
// joined.NUO", "The navigation output joined.NUN"); every detail is those
// words, what failed, and the system's reason when it gave one:
// "The output joined.NUO cannot be created: Read-only file system".
#ifndef SPLICER_JOIN_OUTPUTS_H
#define SPLICER_JOIN_OUTPUTS_H

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/staged_output.h"

// The detail of a join stopped by a cancel request.
extern const char* const kJoinCancelledDetail;

class JoinOutputs {
 public:
  // Adds an output; its index is the number of outputs added before it.
  void Add(const std::string& target, const std::string& what);
  size_t Count() const { return m_outputs.size(); }
  const std::string& Target(size_t index) const { return m_outputs[index].staged->Target(); }

  // Clears what killed joins left at the targets (SweepStagedLeftovers),
  // then creates every staged file in order. "" when all are created; else the
  // detail of the first that cannot be, every output discarded.
  std::string Create();
  // A stream on output index (StagedOutput::OpenStream), nullptr with
  // *detail set when none can be made.
  std::FILE* OpenStream(size_t index, const char* mode, std::string* detail);
  // "<what> cannot be written", with the reason for errno error (0: none).
  std::string CannotWrite(size_t index, int error) const;
  // "<what> cannot be written: <reason>" (reason "" adds nothing).
  std::string CannotWrite(size_t index, const std::string& reason) const;
  // Puts every output in place together (CommitAll). "" when they are; else
  // the detail naming the one that could not be, nothing changed.
  // beforeRename: see CommitAll.
  std::string Commit(const std::function<void(size_t)>& beforeRename = nullptr);
  // After a commit that succeeded: a line naming an older file's copy that
  // could not be removed (for a notice), or "".
  const std::string& Leftover() const { return m_strLeftover; }
  // Removes every staged file (also done when the object goes away).
  void Discard();

 private:
  struct Output {
    std::unique_ptr<StagedOutput> staged;
    std::string what;
  };
  std::string Detail(size_t index, const char* failure, const std::string& reason) const;

  std::vector<Output> m_outputs;
  std::string m_strLeftover;
};

#endif  // SPLICER_JOIN_OUTPUTS_H
