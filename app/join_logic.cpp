/*
 * Turns the main dialog's commands into changes of the file list and into one join at a time,
 * reaching the window through JoinUi alone. Paths from the open dialog and from a drop meet in
 * AddCandidates, which keeps one file from being listed twice. A join copies the list, checks and
 * confirms the output, then RunJob starts the worker and polls its status while events are still
 * dispatched, and ReportOutcome shows the result. Handlers can therefore be entered in the middle
 * of a join, and m_bJoining, m_bCancelRequested and m_bAskingCancel decide what they may do then.
 */
#include "app/join_logic.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "job/join_formats.h"
#include "join/plan.h"
#include "app/file_filter.h"
#include "app/join_core.h"
#include "app/refusal_names.h"
#include "io/file_env.h"
#include "io/path.h"
#include "job/join_messages.h"
#include "join/status.h"
#include "rinex/rinex_names.h"

const char* const kMsgReplaceQuestion = "These files exist and will be replaced:";
const char* const kMsgCancelQuestion = "Cancel the join?";
const char* const kStatusJoinCancelled = "Join cancelled";

namespace {

const char kOutputIsInput[] = "The output file would overwrite a file to be joined, cannot join";
const char kPassedOver[] = "The files were joined, but not everything could be used:";

// Detail first, then the notices, one per line.
std::string MoreText(const std::string& detail, const std::vector<std::string>& notices) {
  // The line break goes in only when text already stands before it, so an empty detail leaves no
  // blank first line: "" with notices "a" and "b" gives "a", a break, then "b".
  std::string more = detail;
  for (const std::string& notice : notices) {
    if (!more.empty()) more += '\n';
    more += notice;
  }
  return more;
}

std::string Lines(const std::vector<std::string>& lines) { return MoreText(std::string(), lines); }

// Every value but IDC_RINEX counts as B-files. The words are placed inside the sentences of
// OnDropPaths, hence the plural and the lower-case "files".
const char* TypeName(int fileType) { return fileType == IDC_RINEX ? "RINEX observation files" : "B-files"; }

// The last step of path in lower case (ASCII), as IsSamePath compares it:
// two paths whose last steps differ are never one. "" where the path ends
// in a step that names a folder ("", ".", ".."): only IsSamePath can tell.
std::string LastStep(const std::string& path) {
  std::string step = path.substr(FileNameOffset(path));
  if (step.empty() || step == "." || step == "..") return std::string();
  for (char& c : step) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return step;
}

// A refusal that names the two inputs that failed a check.
bool NamesAPair(int status) { return status >= JOIN_OVERLAP && status <= JOIN_CHAN_VERSION; }

// The files of folder that are inputs of fileType, in name order; false
// when folder is no folder.
bool FolderInputs(const std::string& folder, int fileType, std::vector<std::string>* inputs) {
  // The error_code overloads of the filesystem calls report trouble through their argument instead
  // of throwing, so a path that is missing or cannot be examined simply counts as no folder.
  std::error_code error;
  const std::filesystem::path where = FsPath(folder);
  if (!std::filesystem::is_directory(where, error)) return false;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    const std::string name = Utf8Path(it->path().filename());
    if (IsInputOfType(name, fileType)) names.push_back(name);
  }
  // A directory iterator promises no order, so sorting is what makes the order of the entries
  // repeatable. It compares bytes: "B.x" comes before "a.x".
  std::sort(names.begin(), names.end());
  // The folder as it was written, with its own kind of separator.
  const char separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\' : '/';
  // A folder written with its final separator gets no second one: "C:\data\" and "C:\data" both
  // give "C:\data\x". A path that mixes both kinds is continued with "/".
  const bool ended = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  for (const std::string& name : names) inputs->push_back(ended ? folder + name : folder + separator + name);
  return true;
}

}  // namespace

int JoinLogic::ProgressPercent(float fraction) {
  const float percent = fraction * 100.0f;
  // Written as a negated comparison so that NaN, which fails every comparison, ends here too;
  // converting NaN to int would be undefined.
  if (!(percent > 0.0f)) return 0;
  if (percent >= 100.0f) return 100;
  // 0.999 gives 99, so the bar reaches 100 only at a fraction of about 1 or more.
  return static_cast<int>(percent);
}

JoinLogic::JoinLogic(JoinUi& ui, JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex)
    : m_ui(ui), m_job(pfnBFiles, pfnRinex) {
  // Must agree with the initial m_nFileType, IDC_BFILES; afterwards OnFileType changes the two
  // together.
  m_job.m_bRinex = false;
}

void JoinLogic::OnAddFile() {
  if (m_bJoining) return;
  std::vector<std::string> candidates;
  if (!m_ui.OpenFiles(FilterForFileType(m_nFileType), &candidates)) return;
  // AddCandidates is called once, in the loop's initializer, so all new files are in the list
  // before the first message appears.
  for (size_t i = 0, duplicates = AddCandidates(candidates).size(); i < duplicates; ++i)
    m_ui.ShowMessage(MESSAGE_WARNING, kMsgAlreadyInList, std::string());
}

std::vector<std::string> JoinLogic::AddCandidates(const std::vector<std::string>& candidates) {
  // The listed paths, each with its last step: IsSamePath compares only
  // where the steps allow the paths to be one.
  std::vector<std::pair<std::string, std::string>> listed;
  for (int i = 0, count = m_ui.GetListCount(); i < count; ++i) {
    const std::string text = m_ui.GetListText(i);
    listed.emplace_back(LastStep(text), text);
  }
  std::vector<std::string> duplicates;
  for (const std::string& candidate : candidates) {
    const std::string step = LastStep(candidate);
    bool same = false;
    for (size_t i = 0; i < listed.size() && !same; ++i) {
      const std::string& other = listed[i].first;
      // The cheap comparison of the last steps comes first and spares most pairs the call of
      // IsSamePath. An empty step on either side proves nothing, so such a pair goes to the full
      // comparison.
      same = (step.empty() || other.empty() || step == other) && IsSamePath(listed[i].second, candidate);
    }
    if (same) {
      duplicates.push_back(candidate);
      continue;
    }
    m_ui.AppendToList(candidate);
    m_ui.EnableJoinRemove(true);
    // Recording the accepted candidate catches repeats within one batch as well: the same path
    // given twice is appended once and returned once as a duplicate.
    listed.emplace_back(step, candidate);
  }
  return duplicates;
}

void JoinLogic::OnDropPaths(const std::vector<std::string>& paths) {
  if (m_bJoining) return;
  std::vector<std::string> candidates, otherType, emptyFolders;
  for (const std::string& path : paths) {
    // FolderInputs appends straight to candidates, so an unchanged size afterwards is the sign of
    // a folder that gave nothing.
    const size_t before = candidates.size();
    if (FolderInputs(path, m_nFileType, &candidates)) {
      if (candidates.size() == before) emptyFolders.push_back(path);
    } else if (MatchesFileType(path, m_nFileType)) {
      candidates.push_back(path);
    } else {
      otherType.push_back(path);
    }
  }
  const std::vector<std::string> duplicates = AddCandidates(candidates);
  if (!duplicates.empty()) m_ui.ShowMessage(MESSAGE_WARNING, kMsgAlreadyInList, Lines(duplicates));
  if (!otherType.empty())
    m_ui.ShowMessage(MESSAGE_WARNING, std::string("These files are not ") + TypeName(m_nFileType) + ", not added:",
                     Lines(otherType));
  if (!emptyFolders.empty())
    m_ui.ShowMessage(MESSAGE_WARNING, std::string("These folders hold no ") + TypeName(m_nFileType) + ":",
                     Lines(emptyFolders));
}

void JoinLogic::OnRemoveFile() {
  if (m_bJoining) return;
  const int selected = m_ui.GetListSelection();
  // An index outside the list, negative included, deletes nothing.
  if (selected < 0 || selected >= m_ui.GetListCount()) return;
  m_ui.DeleteFromList(selected);
  if (m_ui.GetListCount() == 0) m_ui.EnableJoinRemove(false);
}

void JoinLogic::OnBFiles() { OnFileType(IDC_BFILES); }

void JoinLogic::OnRinexFiles() { OnFileType(IDC_RINEX); }

void JoinLogic::OnFileType(int fileType) {
  // The job's type must hold still while its worker runs, so the button that has just checked
  // itself is set back.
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
  // The leading :: is essential: the member hides the free function of the same name, and without
  // it this call would convert the bool to int and recurse without end.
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
  // Checked before the question about replacing files, so that the user is not asked to approve an
  // output that is then refused.
  const Status conflict = CheckPlan(PlanJoin(request));
  if (!conflict.ok()) {
    m_ui.ShowMessage(MESSAGE_WARNING, kOutputIsInput, conflict.detail());
    return;
  }
  const std::vector<std::string> existing = ExistingJoinOutputs(files, output, m_job.m_bRinex != 0);
  if (!existing.empty() && !m_ui.Confirm(kMsgReplaceQuestion, Lines(existing))) {
    m_ui.SetStatusText(kStatusJoinCancelled);
    return;
  }
  // files and output are locals of this function; the job may point to files because RunJob does
  // not return while the status is JOIN_RUNNING.
  ReportOutcome(RunJob(files, output), files, output);
}

void JoinLogic::OnCancelJoin() {
  // m_bAskingCancel stops a second question when Cancel or Escape arrives while the first is still
  // open.
  if (!m_bJoining || m_bCancelRequested || m_bAskingCancel) return;
  m_bAskingCancel = true;
  const bool yes = m_ui.Confirm(kMsgCancelQuestion, std::string());
  m_bAskingCancel = false;
  // A join that ended while the question was open has nothing left to stop.
  if (!yes || m_job.GetStatus() != JOIN_RUNNING) return;
  m_job.RequestCancel();
  m_bCancelRequested = true;
  m_ui.SetStatusText("Cancelling the join...");
}

int JoinLogic::RunJob(const std::vector<std::string>& files, const std::string& output) {
  m_job.m_pFiles = &files;
  m_job.m_strOutput = output;
  // The workers read the gap as signed; a larger setting means "no limit".
  m_job.m_nMaxGap = m_nMaxGap > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(m_nMaxGap);
  m_job.m_overlap = m_bKeepFirst ? OverlapPolicy::kKeepFirst : OverlapPolicy::kRefuse;
  m_job.m_bAllowFirmwareChange = m_bAllowFirmwareChange;
  m_job.m_bMergeTypes = m_bMergeTypes;
  // The job record is reused, so the last run's state must go before Start: an old JOIN_DONE would
  // end the polling loop on its first pass, and an old cancel request would still stand against
  // the new join.
  m_job.SetStatus(JOIN_RUNNING);
  m_job.SetProgress(0.0f);
  m_job.ClearCancel();
  m_bCancelRequested = false;

  // Set before the first call to the window, so that a handler entered from here on already finds
  // the join running.
  m_bJoining = true;
  m_ui.HighlightEntries(std::vector<int>());
  m_ui.SetStatusText(std::string());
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
    // The window's events are handled in here, so OnCancelJoin runs inside this call and the loop
    // goes on only after its question is answered.
    m_ui.PumpMessagesFor(kPollMilliseconds);
  }
  // A finished join has read all its input: show the bar full before it goes.
  m_ui.SetProgressPos(status == JOIN_DONE ? 100 : ProgressPercent(m_job.GetProgress()));
  m_ui.EndWaitCursor();
  m_ui.SetJoining(false);
  m_bJoining = false;
  // The list belongs to the caller and is about to go out of scope, so no pointer to it may stay
  // in the reused record.
  m_job.m_pFiles = nullptr;
  return status;
}

void JoinLogic::ReportOutcome(int status, const std::vector<std::string>& files, const std::string& output) {
  const bool cancelled = m_bCancelRequested;
  m_bCancelRequested = false;
  // A cancel that came too late falls through and is reported as a success; after a cancel, any
  // other status is shown as cancelled, even if the worker stopped for a reason of its own.
  if (cancelled && status != JOIN_DONE) {
    m_ui.SetStatusText(kStatusJoinCancelled);
    return;
  }
  // An empty message is taken as success and leads to clearing the list below; any other text
  // keeps the list as it was.
  const std::string message = JoinStatusMessage(status, m_nMaxGap);
  if (!message.empty()) {
    std::string detail = m_job.GetDetail();
    if (NamesAPair(status)) {
      std::vector<ListedInput> listed;
      for (size_t i = 0; i < files.size(); ++i) {
        ListedInput input{files[i], std::string(), std::string()};
        m_ui.GetEntryTimes(static_cast<int>(i), &input.firstText, &input.lastText);
        // Added whether or not its times were found: positions in listed must equal rows of the
        // list, because the pair's indices are used to highlight rows.
        listed.push_back(input);
      }
      const RefusedPair pair = FindRefusedPair(detail, listed);
      detail = NameRefusedFiles(detail, listed, pair);
      std::vector<int> marked;
      // A negative index stands for an input that was not identified and is left out: 2 and -1
      // mark row 2 alone.
      for (int index : {pair.first, pair.second}) {
        if (index >= 0) marked.push_back(index);
      }
      m_ui.HighlightEntries(marked);
    }
    m_ui.ShowMessage(MESSAGE_WARNING, message, MoreText(detail, m_job.GetNotices()));
    return;
  }
  m_ui.ClearList();
  m_ui.SetStatusText("Joined into " + output +
                     (cancelled ? ": the join had ended before it could be cancelled" : std::string()));
  if (!m_job.GetNotices().empty())
    m_ui.ShowMessage(MESSAGE_INFORMATION, kPassedOver, MoreText(m_job.GetDetail(), m_job.GetNotices()));
}
