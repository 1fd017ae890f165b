// JoinJob: carries one join from the join command to a worker thread and back.
//
// The caller fills the inputs (m_pFiles, m_strOutput, m_nMaxGap, m_bRinex),
// sets status and progress to 0 and calls Start. The worker reads the inputs
// without a lock (they must not change until the status leaves 0), reports
// progress, fills the detail and notices, and then sets one final status.
// Detail and notices may be read only after GetStatus() has left 0.
#ifndef SPLICER_JOB_JOIN_JOB_H
#define SPLICER_JOB_JOIN_JOB_H

#include <string>
#include <thread>
#include <vector>

#include "join/observer.h"
#include "join/neighbours.h"
#include "join/notice.h"
#include "join/request.h"
#include "join/status.h"
#include "job/thread_job.h"

// A worker thread procedure: its argument is the JoinJob; it returns 1 after
// a completed join, 0 otherwise (nobody reads the value).
using JoinWorkerProc = unsigned (*)(void* job);

// The two workers: each runs the one join outline (RunJoin) on the job's
// request (JoinJob::Request) with its format, reports progress to the job
// and its phases to the job's observer, fills detail, notices and summary,
// and sets exactly one final status as its last act on the job, after every
// file it opened is closed and every staged output removed or committed.
unsigned JoinBFiles(void* job);
unsigned JoinRinexFiles(void* job);

class JoinJob : public ThreadJob {
 public:
  // The two workers: pfnBFiles runs when m_bRinex is false, pfnRinex when true.
  JoinJob(JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex);
  // Waits for a worker that still runs.
  ~JoinJob() override;

  // Waits for the previous worker to return, clears detail, notices and
  // summary, and starts the chosen worker on a new thread. A thread that
  // cannot be created ends the job at once with JOIN_IO_ERROR and a detail
  // saying so.
  int Start(bool wait) override;

  // One line on what failed and where (the files, the times, the values).
  void SetDetail(const std::string& detail) { m_strDetail = detail; }
  const std::string& GetDetail() const { return m_strDetail; }
  // Things the user should know although the join went on (inputs passed
  // over, bytes dropped), in the order found.
  void AddNotice(const std::string& notice) { m_notices.push_back(notice); }
  const std::vector<std::string>& GetNotices() const { return m_notices; }

  // What a completed join wrote; the worker fills it before it sets
  // JOIN_DONE. Times read "YYYY-MM-DD hh:mm:ss" (GPS time of the first and
  // last observation of the joined output).
  struct Summary {
    int nFiles = 0;                    // inputs joined
    std::string strFirstObs;
    std::string strLastObs;
    std::vector<std::string> outputs;  // every file written, main output first
  };
  void SetSummary(const Summary& summary) { m_summary = summary; }
  const Summary& GetSummary() const { return m_summary; }
  // Whatever the final status, once the inputs were read: the inputs taken
  // into the join (in join order once ordered) and those passed over.
  void SetInputs(const std::vector<InputSpan>& inputs, const std::vector<SkippedInput>& skipped) {
    m_inputs = inputs;
    m_skipped = skipped;
  }
  const std::vector<InputSpan>& GetInputs() const { return m_inputs; }
  const std::vector<SkippedInput>& GetSkipped() const { return m_skipped; }

  // The typed request the fields below make, for a join of kind.
  JoinRequest Request(FileKind kind) const;
  // Tests and front ends: follows the phases of the joins started after it
  // is set (nullptr: none); must outlive them. Called on the worker thread.
  void SetObserver(JoinObserver* observer) { m_pObserver = observer; }
  JoinObserver* GetObserver() const { return m_pObserver; }

  // Inputs, written before Start and only read by the worker.
  std::string m_strOutput;                          // output path (the B-file, or the observation file)
  const std::vector<std::string>* m_pFiles = nullptr;  // not owned; input paths in list order
  int m_bRinex = 0;                                 // false: B-files; true: RINEX
  int m_nMaxGap = 120;                              // seconds; read as signed
  // RINEX outputs: their form where the output's name should not decide it.
  // m_nCompression: -1 by the name, 0 none, 1 gzip, 2 Unix compress, 3
  // bzip2; m_nCompact: -1 by the name, 0 plain RINEX, 1 compact RINEX.
  int m_nCompression = -1;
  int m_nCompact = -1;
  // Refuse the join (JOIN_LEFT_OUT) rather than leave anything out.
  bool m_bStrict = false;
  // Files that begin before the one before them ends: refused, or their
  // repeated epochs left out (JoinRequest::overlap).
  OverlapPolicy m_overlap = OverlapPolicy::kRefuse;
  // Join neighbours whose receiver versions differ (JoinRequest).
  bool m_bAllowFirmwareChange = false;
  // Join RINEX files whose observation types differ (JoinRequest::mergeTypes).
  bool m_bMergeTypes = false;

 private:
  JoinObserver* m_pObserver = nullptr;
  JoinWorkerProc m_pfnBFiles;
  JoinWorkerProc m_pfnRinex;
  std::thread m_thread;
  std::string m_strDetail;
  std::vector<std::string> m_notices;
  Summary m_summary;
  std::vector<InputSpan> m_inputs;
  std::vector<SkippedInput> m_skipped;
};

#endif  // SPLICER_JOB_JOIN_JOB_H
