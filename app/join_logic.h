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
  // Files and folders dropped on the list. A file is taken when the first
  // filter of the current type shows it (MatchesFileType); a folder gives
  // the inputs of the current type in it (IsInputOfType, in name order, its
  // subfolders left aside). Each is then added as OnAddFile adds a file; the
  // duplicates are named in one message, and so are the dropped files of
  // another type and the folders without inputs of the type.
  void OnDropPaths(const std::vector<std::string>& paths);
  // Deletes the selected entry, if any; an emptied list disables Join and
  // Remove.
  void OnRemoveFile();
  // Picks the output, asks once about every file the join would replace
  // (No: "Join cancelled", nothing touched), runs the job and waits for it
  // while the window stays live, then reports the outcome. The list is
  // cleared only on success. A refusal marks the two inputs it names and
  // names each by its full path where another listed input has its name.
  void OnJoin();
  // Cancel, Escape or closing the window during a join: asks "Cancel the
  // join?" and on Yes asks the worker to stop. The join then ends leaving
  // nothing written and the list as it was, saying "Join cancelled" in the
  // status line. Does nothing when no join runs or a cancel was asked for.
  void OnCancelJoin();
  // The type radio buttons (after they checked themselves). A change of type
  // with files listed asks first; No checks the current type's button again.
  void OnBFiles();
  void OnRinexFiles();

  bool IsJoining() const { return m_bJoining; }
  // A cancel of the running join was asked for.
  bool IsCancelling() const { return m_bCancelRequested; }
  // IDC_BFILES or IDC_RINEX.
  int GetFileType() const { return m_nFileType; }
  // Maximum allowed gap between consecutive files, seconds.
  std::uint32_t GetMaxGap() const { return m_nMaxGap; }
  void SetMaxGap(std::uint32_t seconds) { m_nMaxGap = seconds; }
  // Leave out the epochs a file repeats of the one before (else such files
  // are refused), and join across receiver firmware changes: off until set.
  bool GetKeepFirst() const { return m_bKeepFirst; }
  void SetKeepFirst(bool on) { m_bKeepFirst = on; }
  bool GetAllowFirmwareChange() const { return m_bAllowFirmwareChange; }
  void SetAllowFirmwareChange(bool on) { m_bAllowFirmwareChange = on; }
  // RINEX files whose observation types differ are joined with the union
  // of their types (JoinRequest::mergeTypes); off until set.
  bool GetMergeTypes() const { return m_bMergeTypes; }
  void SetMergeTypes(bool merge) { m_bMergeTypes = merge; }
  // The job record, reused by every join; read its detail and notices only
  // while no join runs.
  const JoinJob& GetJob() const { return m_job; }

  // The output name proposed for the list's entries (see DefaultOutputName
  // in rinex/rinex_names.h): for B-files the first entry cut before its last
  // "." ("" when it has none), then ".NEW"; for RINEX ".NUO" in place of
  // ".NEW", or for long names the earliest name with the span's period.
  static std::string DefaultOutputName(const std::vector<std::string>& entries, int fileType);

  // A progress fraction as a bar position: truncated toward zero and kept
  // in 0..100 (a worker may report more than 1; NaN shows as 0).
  static int ProgressPercent(float fraction);

  // Pause between two polls of a running job, milliseconds.
  static constexpr int kPollMilliseconds = 30;

 private:
  void OnFileType(int fileType);
  // Starts the job on files and polls it until its status leaves 0; returns
  // that status.
  int RunJob(const std::vector<std::string>& files, const std::string& output);
  void ReportOutcome(int status, const std::vector<std::string>& files, const std::string& output);
  // Appends each candidate not listed yet; returns the ones already listed.
  std::vector<std::string> AddCandidates(const std::vector<std::string>& candidates);

  JoinUi& m_ui;
  int m_nFileType = IDC_BFILES;
  std::uint32_t m_nMaxGap = 120;  // seconds
  bool m_bKeepFirst = false;
  bool m_bAllowFirmwareChange = false;
  bool m_bMergeTypes = false;
  JoinJob m_job;
  bool m_bJoining = false;
  bool m_bCancelRequested = false;  // by the user, for the running join
  bool m_bAskingCancel = false;     // the question is open
};

// Texts of the join command that only the dialog shows.
extern const char* const kMsgReplaceQuestion;   // before outputs are replaced
extern const char* const kMsgCancelQuestion;    // Cancel during a join
extern const char* const kStatusJoinCancelled;  // the status line after a cancel

#endif  // SPLICER_APP_JOIN_LOGIC_H
