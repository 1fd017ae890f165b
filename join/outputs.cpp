/*
 * Takes a join's staged outputs through their life: Add, Create, writing through OpenStream, then
 * Commit or Discard. An output is known by its index in the order added. Create and Commit return
 * an empty text for success, otherwise a detail built from the output's own words; OpenStream
 * returns null and hands its detail back through a pointer, which may itself be null.
 */
#include "join/outputs.h"

const char* const kJoinCancelledDetail = "The join was cancelled";

void JoinOutputs::Add(const std::string& target, const std::string& what) {
  m_outputs.push_back(Output{std::make_unique<StagedOutput>(target), what});
}

std::string JoinOutputs::Detail(size_t index, const char* failure, const std::string& reason) const {
  std::string detail = m_outputs[index].what + " " + failure;
  if (!reason.empty()) detail += ": " + reason;
  return detail;
}

std::string JoinOutputs::Create() {
  // What an earlier join to these targets left when its process was killed
  // goes first; an older output it had moved aside is put back.
  for (const Output& output : m_outputs) SweepStagedLeftovers(output.staged->Target());
  for (size_t i = 0; i < m_outputs.size(); ++i) {
    StagedOutput& staged = *m_outputs[i].staged;
    if (!staged.Create()) {
      // Drops the whole set, not just this output: if the second of three fails, the first one's
      // staged file goes too. The entries stay in m_outputs, so Detail can still name output i.
      Discard();
      return Detail(i, "cannot be created", staged.Reason());
    }
  }
  return std::string();
}

std::FILE* JoinOutputs::OpenStream(size_t index, const char* mode, std::string* detail) {
  StagedOutput& staged = *m_outputs[index].staged;
  std::FILE* stream = staged.OpenStream(mode);
  if (stream == nullptr && detail != nullptr) *detail = Detail(index, "cannot be created", staged.Reason());
  return stream;
}

std::string JoinOutputs::CannotWrite(size_t index, int error) const {
  return Detail(index, "cannot be written", SystemReason(error));
}

std::string JoinOutputs::CannotWrite(size_t index, const std::string& reason) const {
  return Detail(index, "cannot be written", reason);
}

std::string JoinOutputs::Commit(const std::function<void(size_t)>& beforeRename) {
  // Borrowed pointers in the order of m_outputs, which stays the owner; the index CommitAll puts
  // in failed therefore fits both lists.
  std::vector<StagedOutput*> staged;
  for (Output& output : m_outputs) staged.push_back(output.staged.get());
  size_t failed = 0;
  if (CommitAll(staged, &failed, &m_strLeftover, beforeRename)) return std::string();
  return Detail(failed, "cannot be put in place", staged[failed]->Reason());
}

void JoinOutputs::Discard() {
  for (Output& output : m_outputs) output.staged->Discard();
}
