// Outputs that appear only when a whole join has succeeded.
//
// A StagedOutput is one output file being written out of sight, in the
// folder of the file it will become (its target). CommitAll gives one or
// several staged outputs their target names together: either every target
// then holds its new file, or every target is exactly as it was before.
//
// Where the system can (Linux, a file system that supports O_TMPFILE) the
// staged file has no name at all until the commit: a process that is killed,
// crashes or loses power while writing leaves nothing behind. Elsewhere, and
// where the file system refuses unnamed files, the staged file is a hidden
// ".NAME.part-PID-…" file beside the target, removed when the output is
// discarded (by Discard, the destructor, or a failed commit). A commit also
// names the staged file so, and keeps an older target as ".NAME.keep-PID-…"
// until every output is in place. What a killed process leaves of these
// is cleared by the next join to the same target (SweepStagedLeftovers).
#ifndef SPLICER_IO_STAGED_OUTPUT_H
#define SPLICER_IO_STAGED_OUTPUT_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class StagedOutput {
 public:
  explicit StagedOutput(const std::string& target);
  // Discards the staged file unless it was committed.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  const std::string& Target() const { return m_target; }

  // Creates the empty staged file in the target's folder. False, with
  // Reason() set, when it cannot be created (no such folder, no right to
  // write there, a read-only file system...). Fails when already created.
  bool Create();
  // A new stream on the staged file for writing ("wb") or writing and
  // reading ("w+b"), positioned at its start and owned by the caller, who
  // closes it before the commit; the staged file stays when the stream is
  // closed. nullptr, with Reason() set, when none can be made (also before
  // Create).
  std::FILE* OpenStream(const char* mode);
  // Removes the staged file now, leaving nothing on disk. Does nothing after
  // a commit or when nothing was created; may be called any number of times.
  void Discard();

  bool IsCreated() const { return m_bCreated; }
  bool IsCommitted() const { return m_bCommitted; }
  // True when the staged file has no name (see above).
  bool IsUnnamed() const { return m_fd >= 0 && m_named.empty(); }
  // The system's text for the last failure ("Read-only file system"), or ""
  // when nothing failed or the system gave no reason.
  const std::string& Reason() const { return m_reason; }

 private:
  friend bool CommitAll(const std::vector<StagedOutput*>& outputs, size_t* failed, std::string* leftover,
                        const std::function<void(size_t)>& beforeRename);
  // The platform's part (staged_output_posix.cpp or staged_output_portable.cpp).
  bool CreateFile();
  std::FILE* StreamOnFile(const char* mode);
  // Makes the staged file's data durable where the platform can and gives
  // an unnamed staged file its hidden name m_named.
  bool NameFile();
  void RemoveFile();
  void SetReason(int error);

  std::string m_target;
  std::string m_named;  // the hidden name, or "" while the file has none
  int m_fd = -1;        // the staged file's descriptor, where the platform keeps one
  bool m_bCreated = false;
  bool m_bCommitted = false;
  std::string m_reason;
};

// Puts every output (each created, its streams closed) in place of its
// target together. Existing targets are first kept under hidden second names
// (KeepAside: a hard link on POSIX, nothing copied; on Windows the old file
// moved aside, so that a read-only or held one is replaced cleanly or stays
// as it was); the outputs are then renamed onto their targets in list order
// (RenameOnto: a read-only target too); when one cannot be, every target
// already replaced gets its kept file back (or is removed where there was
// none), every output is discarded, and *failed (when given) is set to its
// index; its Reason() tells why. True when all are in place; *leftover (when
// given) then names a kept copy that could not be removed, for a notice, or
// is "". An empty list commits at once. Where a POSIX file system cannot
// make the links an older target that cannot be brought back is lost rather
// than left beside a half-written companion. beforeRename (when set) is
// called with i before output i is renamed onto its target, and with the
// count once all are in place.
bool CommitAll(const std::vector<StagedOutput*>& outputs, size_t* failed = nullptr,
               std::string* leftover = nullptr, const std::function<void(size_t)>& beforeRename = nullptr);

// The system's text for an error number, like strerror but safe on any
// thread; "" for 0.
std::string SystemReason(int error);

// A hidden name beside target, unique in this process and unlikely to be
// taken by another: ".<name>.<tag>-<process id>-<clock>-<count>".
std::string HiddenSiblingName(const std::string& target, const char* tag);

// Clears what a process that no longer runs (killed, crashed, or the machine
// lost power) left beside target while it wrote or committed outputs: its
// ".NAME.part-PID-…" files are removed, and so are its ".NAME.keep-PID-…"
// copies, except that when nothing is at target one of them is first put
// back onto it, so that an older output is never lost. Files of a process
// that still runs, this one's included, and every other name are left
// alone. Returns the number of files removed or put back.
size_t SweepStagedLeftovers(const std::string& target);

// Tests only: false makes every StagedOutput created afterwards use a named
// hidden file, as on a file system that refuses unnamed files.
void AllowUnnamedStaging(bool allowed);
bool UnnamedStagingAllowed();

#endif  // SPLICER_IO_STAGED_OUTPUT_H
