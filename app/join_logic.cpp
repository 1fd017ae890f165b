#include "app/join_logic.h"

#include <climits>
#include <vector>

#include "job/join_formats.h"
#include "join/plan.h"
#include "app/file_filter.h"
#include "io/path.h"
#include "job/join_messages.h"
#include "join/status.h"
#include "rinex/rinex_names.h"

namespace {

const char kOutputIsInput[] = "The output file would overwrite a file to be joined, cannot join";
const char kPassedOver[] = "The files were joined, but not everything could be used:";

// The progress fraction as a bar position: truncated toward zero and kept in
// 0..100 (a worker may report more than 1; NaN shows as 0).
int ProgressPercent(float fraction) {
  const float percent = fraction * 100.0f;
  if (!(percent > 0.0f)) return 0;
  if (percent >= 100.0f) return 100;
  return static_cast<int>(percent);
}

// Detail first, then the notices, one per line.
std::string MoreText(const JoinJob& job) {
  std::string more = job.GetDetail();
  for (const std::string& notice : job.GetNotices()) {
    if (!more.empty()) more += '\n';
    more += notice;
  }
  return more;
}

}  // namespace

JoinLogic::JoinLogic(JoinUi& ui, JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex)
    : m_ui(ui), m_job(pfnBFiles, pfnRinex) {
  m_job.m_bRinex = false;
}

void JoinLogic::OnAddFile() {
  if (m_bJoining) return;
  std::vector<std::string> candidates;
  if (!m_ui.OpenFiles(FilterForFileType(m_nFileType), &candidates)) return;
  for (const std::string& candidate : candidates) {
    bool listed = false;
    for (int i = 0, count = m_ui.GetListCount(); i < count && !listed; ++i)
      listed = IsSameInput(m_ui.GetListText(i), candidate);
    if (listed) {
      m_ui.ShowMessage(MESSAGE_WARNING, kMsgAlreadyInList, std::string());
      continue;
    }
    m_ui.AppendToList(candidate);
    m_ui.EnableJoinRemove(true);
  }
}

void JoinLogic::OnRemoveFile() {
  if (m_bJoining) return;
  const int selected = m_ui.GetListSelection();
  if (selected < 0 || selected >= m_ui.GetListCount()) return;
  m_ui.DeleteFromList(selected);
  if (m_ui.GetListCount() == 0) m_ui.EnableJoinRemove(false);
}

void JoinLogic::OnBFiles() { OnFileType(IDC_BFILES); }

void JoinLogic::OnRinexFiles() { OnFileType(IDC_RINEX); }

void JoinLogic::OnFileType(int fileType) {
  if (m_bJoining) {
    m_ui.SelectFileType(m_nFileType);
    return;
  }
  if (m_ui.GetListCount() > 0 && fileType != m_nFileType && !m_ui.AskYesNo(kMsgChangeTypeQuestion)) {
    m_ui.SelectFileType(m_nFileType);
    return;
  }
  m_ui.ClearList();
  m_nFileType = fileType;
  m_job.m_bRinex = fileType == IDC_RINEX;
}

std::string JoinLogic::DefaultOutputName(const std::vector<std::string>& entries, int fileType) {
  return ::DefaultOutputName(entries, fileType == IDC_RINEX);
}

void JoinLogic::OnJoin() {
  if (m_bJoining) return;
  const int count = m_ui.GetListCount();
  if (count < 2) {
    m_ui.ShowMessage(MESSAGE_WARNING, kMsgFewerThanTwo, std::string());
    return;
  }
  // The inputs stay in this list, which the job points to, until the worker
  // has set its status. An existing output is not deleted: the workers
  // replace it only when the join succeeds.
  std::vector<std::string> files;
  files.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) files.push_back(m_ui.GetListText(i));
  std::string output;
  if (!m_ui.SaveFile(DefaultOutputName(files, m_nFileType), &output)) return;

  JoinRequest request = m_job.Request(m_job.m_bRinex != 0 ? FileKind::kRinex : FileKind::kBFile);
  request.inputs = files;
  request.output = output;
  const Status conflict = CheckPlan(PlanJoin(request));
  if (!conflict.ok()) {
    m_ui.ShowMessage(MESSAGE_WARNING, kOutputIsInput, conflict.detail());
    return;
  }
  ReportOutcome(RunJob(files, output));
}

int JoinLogic::RunJob(const std::vector<std::string>& files, const std::string& output) {
  m_job.m_pFiles = &files;
  m_job.m_strOutput = output;
  // The workers read the gap as signed; a larger setting means "no limit".
  m_job.m_nMaxGap = m_nMaxGap > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(m_nMaxGap);
  m_job.SetStatus(JOIN_RUNNING);
  m_job.SetProgress(0.0f);

  m_bJoining = true;
  m_ui.SetProgressPos(0);
  m_ui.SetJoining(true);
  m_job.Start(false);

  m_ui.BeginWaitCursor();
  int status;
  for (;;) {
    m_ui.RestoreWaitCursor();
    m_ui.SetProgressPos(ProgressPercent(m_job.GetProgress()));
    status = m_job.GetStatus();
    if (status != JOIN_RUNNING) break;
    m_ui.PumpMessagesFor(kPollMilliseconds);
  }
  // A finished join has read all its input: show the bar full before it goes.
  m_ui.SetProgressPos(status == JOIN_DONE ? 100 : ProgressPercent(m_job.GetProgress()));
  m_ui.EndWaitCursor();
  m_ui.SetJoining(false);
  m_bJoining = false;
  m_job.m_pFiles = nullptr;
  return status;
}

void JoinLogic::ReportOutcome(int status) {
  const std::string message = JoinStatusMessage(status, m_nMaxGap);
  if (!message.empty()) {
    m_ui.ShowMessage(MESSAGE_WARNING, message, MoreText(m_job));
    return;
  }
  m_ui.ClearList();
  if (!m_job.GetNotices().empty()) m_ui.ShowMessage(MESSAGE_INFORMATION, kPassedOver, MoreText(m_job));
}
