// Measures the "Join Files" dialog's user-interface thread during one real
// join, or while its timeline reads the times of the inputs (a benchmark
// helper, not a test):
//   dialog_bench --bfile|--rinex --output PATH INPUT...
//   dialog_bench --timeline --bfile|--rinex INPUT...
// The real dialog with the real workers lists the inputs through its Add
// command and joins them through its Join command; the file dialogs are
// answered from the command line and messages go to standard error, so
// nothing modal blocks. The offscreen platform is used unless QT_QPA_PLATFORM
// names another.
//
// From the moment the dialog enters its joining state until it leaves it,
// the user-interface thread's CPU time, the wall time and every change of the
// progress bar's value are recorded. One line goes to standard output:
//   ui_cpu_percent=<x> progress_changes_per_second=<y> wall_seconds=<z>
//   status=<final status> progress_changes=<n> longest_change_interval_ms=<w>
// The longest interval runs over the join's start, every change and its end,
// so a bar that stays still at the start or the end counts too.
// Exit status: 0 when the join ended with JOIN_DONE, 1 when it did not (or
// never started), 2 on a bad command line. POSIX only (thread CPU clock).
//
// With --timeline the inputs are listed through the Add command and nothing
// is joined: from just before they are added until the times of the last
// one have arrived, the user-interface thread's CPU time and the wall time
// are measured. One line goes to standard output:
//   ui_cpu_percent=<x> wall_seconds=<z> inputs=<n> unreadable=<u>
// Exit status 0 when every input's times were read, 1 when some could not
// be read or did not arrive within 30 minutes.
#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/join_dlg.h"
#include "app/resource.h"
#include "app/timeline_widget.h"
#include "bfile/bfile_join.h"
#include "join/status.h"
#include "rinex/rinex_join.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  bool rinex = false;
  bool timeline = false;
  std::string output;
  std::vector<std::string> inputs;
};

// False (options partly filled) when the command line is not
// --bfile|--rinex --output PATH INPUT... with at least one input.
bool ParseOptions(int argc, char** argv, Options* options) {
  bool typed = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--bfile") == 0 || std::strcmp(argv[i], "--rinex") == 0) {
      options->rinex = argv[i][2] == 'r';
      typed = true;
    } else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      options->output = argv[++i];
    } else if (std::strcmp(argv[i], "--timeline") == 0) {
      options->timeline = true;
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) options->inputs.push_back(argv[i]);
  return typed && (options->timeline || !options->output.empty()) && !options->inputs.empty();
}

// CPU time the calling thread has used, seconds.
double ThreadCpuSeconds() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const char* StatusName(int status) {
  static const char* const kNames[] = {"JOIN_RUNNING",       "JOIN_DONE",         "JOIN_OVERLAP",
                                       "JOIN_GAP",           "JOIN_RECEIVER_TYPE", "JOIN_CAPABILITIES",
                                       "JOIN_NAV_VERSION",   "JOIN_CHAN_VERSION", "8",
                                       "JOIN_IO_ERROR"};
  return status >= 0 && status <= JOIN_IO_ERROR ? kNames[status] : "unknown";
}

// The real dialog, its file dialogs answered from the command line, timing
// its joining state. Everything runs on the user-interface thread.
class BenchJoinDlg : public CJoinDlg {
 public:
  explicit BenchJoinDlg(const Options& options) : CJoinDlg(JoinBFiles, JoinRinexFiles), m_options(options) {
    auto* bar = findChild<QProgressBar*>(QStringLiteral("control%1").arg(IDC_PROGRESS));
    if (bar != nullptr) connect(bar, &QProgressBar::valueChanged, this, [this] { OnBarMoved(); });
  }

  // The inputs, once; a second request is cancelled.
  bool OpenFiles(const std::string&, std::vector<std::string>* paths) override {
    if (m_bListed) return false;
    m_bListed = true;
    *paths = m_options.inputs;
    return true;
  }
  bool SaveFile(const std::string&, std::string* path) override {
    *path = m_options.output;
    return true;
  }
  bool AskYesNo(const std::string&) override { return true; }
  bool Confirm(const std::string&, const std::string&) override { return true; }
  void ShowMessage(MessageKind, const std::string& text, const std::string& more) override {
    m_messages.push_back(more.empty() ? text : text + "\n" + more);
  }

  // The measured span starts once the window shows its joining state and
  // ends just before it leaves it.
  void SetJoining(bool joining) override {
    if (joining) {
      CJoinDlg::SetJoining(true);
      m_changes.clear();
      m_bMeasuring = true;
      m_start = Clock::now();
      m_fCpuStart = ThreadCpuSeconds();
      return;
    }
    m_fCpuEnd = ThreadCpuSeconds();
    m_end = Clock::now();
    m_bMeasuring = false;
    m_bMeasured = true;
    CJoinDlg::SetJoining(false);
  }

  bool Measured() const { return m_bMeasured; }
  double WallSeconds() const { return std::chrono::duration<double>(m_end - m_start).count(); }
  double CpuSeconds() const { return m_fCpuEnd - m_fCpuStart; }
  size_t Changes() const { return m_changes.size(); }
  // Longest time the bar stood still: start, changes and end in order.
  double LongestIntervalSeconds() const {
    Clock::time_point last = m_start;
    double longest = 0.0;
    for (Clock::time_point t : m_changes) {
      longest = std::max(longest, std::chrono::duration<double>(t - last).count());
      last = t;
    }
    return std::max(longest, std::chrono::duration<double>(m_end - last).count());
  }
  const std::vector<std::string>& Messages() const { return m_messages; }

 private:
  void OnBarMoved() {
    if (m_bMeasuring) m_changes.push_back(Clock::now());
  }

  const Options& m_options;
  bool m_bListed = false;
  bool m_bMeasuring = false;
  bool m_bMeasured = false;
  Clock::time_point m_start;
  Clock::time_point m_end;
  double m_fCpuStart = 0.0;  // s of thread CPU time
  double m_fCpuEnd = 0.0;    // s
  std::vector<Clock::time_point> m_changes;
  std::vector<std::string> m_messages;
};

// The timeline row: lists the inputs and waits for their times.
int MeasureTimeline(BenchJoinDlg& dlg, const Options& options) {
  const double addStart = ThreadCpuSeconds();
  dlg.OnAddFile();
  const double addCpu = ThreadCpuSeconds() - addStart;
  const Clock::time_point start = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  if (dlg.PendingTimes() > 0) {
    QEventLoop loop;
    QObject::connect(&dlg, &CJoinDlg::timesSettled, &loop, &QEventLoop::quit);
    QTimer::singleShot(30 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto* timeline = dlg.findChild<TimelineWidget*>();
  const int unreadable = timeline != nullptr ? static_cast<int>(timeline->Model().Unreadable().size()) : -1;
  std::printf("ui_cpu_percent=%.2f wall_seconds=%.3f inputs=%d unreadable=%d add_cpu_ms=%.1f\n",
              wall > 0.0 ? 100.0 * cpu / wall : 0.0, wall, dlg.GetListCount(), unreadable, 1000.0 * addCpu);
  if (dlg.PendingTimes() > 0) std::fprintf(stderr, "dialog_bench: %d inputs still being read\n", dlg.PendingTimes());
  const bool all = dlg.PendingTimes() == 0 && unreadable == 0 &&
                   dlg.GetListCount() == static_cast<int>(options.inputs.size());
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: dialog_bench --bfile|--rinex --output PATH INPUT...\n"
                 "       dialog_bench --timeline --bfile|--rinex INPUT...\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  BenchJoinDlg dlg(options);
  dlg.show();
  QApplication::processEvents();
  const int type = options.rinex ? IDC_RINEX : IDC_BFILES;
  dlg.SelectFileType(type);
  if (options.rinex) {
    dlg.OnRinexFiles();
  } else {
    dlg.OnBFiles();
  }
  if (options.timeline) return MeasureTimeline(dlg, options);
  dlg.OnAddFile();
  if (dlg.GetListCount() != static_cast<int>(options.inputs.size())) {
    std::fprintf(stderr, "dialog_bench: %d of %zu inputs listed (duplicates?)\n", dlg.GetListCount(),
                 options.inputs.size());
    return 2;
  }
  QApplication::processEvents();

  dlg.OnJoin();
  for (const std::string& message : dlg.Messages()) std::fprintf(stderr, "dialog_bench: %s\n", message.c_str());
  if (!dlg.Measured()) {
    std::fprintf(stderr, "dialog_bench: the join did not start\n");
    return 1;
  }
  const int status = dlg.Logic().GetJob().GetStatus();
  const double wall = dlg.WallSeconds();
  const double perWall = wall > 0.0 ? 1.0 / wall : 0.0;
  std::printf(
      "ui_cpu_percent=%.2f progress_changes_per_second=%.1f wall_seconds=%.3f status=%s progress_changes=%zu "
      "longest_change_interval_ms=%.0f\n",
      100.0 * dlg.CpuSeconds() * perWall, static_cast<double>(dlg.Changes()) * perWall, wall, StatusName(status),
      dlg.Changes(), dlg.LongestIntervalSeconds() * 1000.0);
  return status == JOIN_DONE ? 0 : 1;
}
