// JoinLogic: the commands of the main dialog "Join Files" - the rules of the
// file list, the choice of file type and the join command - written against
// JoinUi so that they run without a window.
//
// The dialog owns one JoinLogic and forwards its buttons to the On...
// handlers. Everything runs on the user-interface thread. While a join runs
// (IsJoining), every handler returns at once without a change: the window
// keeps dispatching events during a join, and the job's inputs must not
// change until its worker has finished.
#ifndef SPLICER_APP_JOIN_LOGIC_H
#define SPLICER_APP_JOIN_LOGIC_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/join_ui.h"
#include "app/resource.h"
#include "job/join_job.h"

class JoinLogic {
 public:
  // ui must outlive this object. pfnBFiles and pfnRinex are the workers of
  // the two file types (the real ones are JoinBFiles and JoinRinexFiles).
  JoinLogic(JoinUi& ui, JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex);
  JoinLogic(const JoinLogic&) = delete;
  JoinLogic& operator=(const JoinLogic&) = delete;

  // Asks for files of the current type and appends each one not listed yet
  // (compared whole, ignoring letter case); says "File is already in the
  // list." once per duplicate. Any addition enables Join and Remove.
  void OnAddFile();
  // Deletes the selected entry, if any; an emptied list disables Join and
  // Remove.
  void OnRemoveFile();
  // Picks the output, runs the job and waits for it while the window stays
  // live, then reports the outcome. The list is cleared only on success.
  void OnJoin();
  // The type radio buttons (after they checked themselves). A change of type
  // with files listed asks first; No checks the current type's button again.
  void OnBFiles();
  void OnRinexFiles();

  bool IsJoining() const { return m_bJoining; }
  // IDC_BFILES or IDC_RINEX.
  int GetFileType() const { return m_nFileType; }
  // Maximum allowed gap between consecutive files, seconds.
  std::uint32_t GetMaxGap() const { return m_nMaxGap; }
  void SetMaxGap(std::uint32_t seconds) { m_nMaxGap = seconds; }
  // The job record, reused by every join; read its detail and notices only
  // while no join runs.
  const JoinJob& GetJob() const { return m_job; }

  // The output name proposed for the list's entries (see DefaultOutputName
  // in rinex/rinex_names.h): for B-files the first entry cut before its last
  // "." ("" when it has none), then ".NEW"; for RINEX ".NUO" in place of
  // ".NEW", or for long names the earliest name with the span's period.
  static std::string DefaultOutputName(const std::vector<std::string>& entries, int fileType);

  // Pause between two polls of a running job, milliseconds.
  static constexpr int kPollMilliseconds = 30;

 private:
  void OnFileType(int fileType);
  // Starts the job on files and polls it until its status leaves 0; returns
  // that status.
  int RunJob(const std::vector<std::string>& files, const std::string& output);
  void ReportOutcome(int status);

  JoinUi& m_ui;
  int m_nFileType = IDC_BFILES;
  std::uint32_t m_nMaxGap = 120;  // seconds
  JoinJob m_job;
  bool m_bJoining = false;
};

#endif  // SPLICER_APP_JOIN_LOGIC_H
