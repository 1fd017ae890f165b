#include "job/join_job.h"

#include <chrono>
#include <system_error>

#include "job/join_formats.h"
#include "job/pump_messages.h"
#include "join/runner.h"

namespace {

unsigned RunJoinJob(JoinJob& job, FileKind kind) {
  int status = JOIN_IO_ERROR;
  {
    // Every file and record of the join is released before the status is
    // set: after SetStatus the job belongs to its caller again.
    const std::unique_ptr<JoinFormat> format = MakeJoinFormat(kind);
    const JoinOutcome outcome = RunJoin(job.Request(kind), *format, job, job.GetObserver());
    status = outcome.status.code();
    job.SetDetail(outcome.status.detail());
    for (const Notice& notice : outcome.notices) job.AddNotice(notice.text);
    job.SetInputs(outcome.inputs, outcome.skipped);
    if (outcome.status.ok()) {
      JoinJob::Summary summary;
      summary.nFiles = outcome.summary.files;
      summary.strFirstObs = FormatCalendarTime(outcome.summary.first);
      summary.strLastObs = FormatCalendarTime(outcome.summary.last);
      summary.outputs = outcome.summary.outputs;
      job.SetSummary(summary);
    }
  }
  job.SetStatus(status);
  return status == JOIN_DONE ? 1u : 0u;
}

}  // namespace

unsigned JoinBFiles(void* job) { return RunJoinJob(*static_cast<JoinJob*>(job), FileKind::kBFile); }

unsigned JoinRinexFiles(void* job) { return RunJoinJob(*static_cast<JoinJob*>(job), FileKind::kRinex); }

JoinRequest JoinJob::Request(FileKind kind) const {
  JoinRequest request;
  request.kind = kind;
  if (m_pFiles != nullptr) request.inputs = *m_pFiles;
  request.output = m_strOutput;
  request.maxGap = m_nMaxGap;
  request.compression = m_nCompression >= 0 && m_nCompression < 4 ? static_cast<OutputCompression>(m_nCompression)
                                                                   : OutputCompression::kByName;
  request.compact = m_nCompact < 0 ? OutputCompact::kByName
                                   : (m_nCompact != 0 ? OutputCompact::kCompact : OutputCompact::kPlain);
  request.strict = m_bStrict;
  request.overlap = m_overlap;
  request.allowFirmwareChange = m_bAllowFirmwareChange;
  request.mergeTypes = m_bMergeTypes;
  return request;
}

JoinJob::JoinJob(JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex)
    : m_pfnBFiles(pfnBFiles), m_pfnRinex(pfnRinex) {}

JoinJob::~JoinJob() {
  if (m_thread.joinable()) m_thread.join();
}

int JoinJob::Start(bool wait) {
  // A worker sets its status just before it returns; make sure the previous
  // one is gone before its job is refilled.
  if (m_thread.joinable()) m_thread.join();
  m_strDetail.clear();
  m_notices.clear();
  m_summary = Summary();
  m_inputs.clear();
  m_skipped.clear();

  JoinWorkerProc proc = m_bRinex ? m_pfnRinex : m_pfnBFiles;
  if (proc == nullptr) {
    m_strDetail = "No join worker is available for this file type.";
    SetStatus(JOIN_IO_ERROR);
  } else {
    try {
      m_thread = std::thread(proc, static_cast<void*>(this));
    } catch (const std::system_error& e) {
      m_strDetail = std::string("The join worker could not be started: ") + e.what();
      SetStatus(JOIN_IO_ERROR);
    }
  }
  if (!wait) return 0;

  // Pump the caller's events while waiting; block briefly between passes so
  // that the wait does not take a whole core from the worker.
  int status;
  while ((status = GetStatus()) == JOIN_RUNNING) {
    PumpMessages();
    WaitForStatus(1);
  }
  return status;
}
