#include "job/join_job.h"

#include <chrono>
#include <system_error>

#include "job/pump_messages.h"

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
