// splicer-cli: joins GPS receiver files from the command line.
#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "cli/cli_batch.h"
#include "cli/cli_run.h"
#include "cli/join_options.h"
#include "cli/json_summary.h"
#include "io/file_env.h"
#include "join/observer.h"
#include "splicer_revision.h"
#include "splicer_version.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>

namespace {

// Test seam, not for users: SPLICER_TEST_STOP_AT=<point> (writing-first,
// writing-half, committing-first, committing-between or done; see
// JoinPointNamed) makes the process stop itself with SIGSTOP when its join
// reaches that point, so that a test waiting for it (waitpid with
// WUNTRACED) can send a signal exactly there and then SIGCONT. SIGINT,
// SIGTERM and SIGHUP are then taken by the join's own thread only: one sent
// while the process is stopped is handled before the join goes on. Without
// the variable, or with any other value, nothing changes.
class StopAtPoint : public JoinObserver {
 public:
  explicit StopAtPoint(JoinPoint point) : m_point(point) {
    // Blocked on this thread, and so on the join's thread when it starts,
    // which unblocks them for itself.
    pthread_sigmask(SIG_BLOCK, &CancelSignalSet(), nullptr);
  }
  void OnPhase(JoinPhase phase, double fraction) override {
    if (!m_bUnblocked) {
      pthread_sigmask(SIG_UNBLOCK, &CancelSignalSet(), nullptr);
      m_bUnblocked = true;
    }
    if (m_bStopped || !IsAtPoint(m_point, phase, fraction)) return;
    m_bStopped = true;
    raise(SIGSTOP);
  }

 private:
  static const sigset_t& CancelSignalSet() {
    static const sigset_t set = [] {
      sigset_t s;
      sigemptyset(&s);
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&s, signal);
      return s;
    }();
    return set;
  }
  JoinPoint m_point;
  bool m_bUnblocked = false;
  bool m_bStopped = false;
};

std::unique_ptr<JoinObserver> TestStopObserver() {
  const JoinPoint point = JoinPointNamed(std::getenv("SPLICER_TEST_STOP_AT"));
  if (point == JoinPoint::kNone) return nullptr;
  return std::make_unique<StopAtPoint>(point);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  // Paths are UTF-8 from here on, whatever the system's code page.
  UseUtf8Console();
  Utf8Argv arguments(argc, argv);
  // "splicer-cli batch ...": many stations' files, a join per station and
  // period (a first input named batch is written ./batch).
  if (arguments.argc() > 1 && std::string(arguments.argv()[1]) == "batch")
    return RunBatchCommand(arguments.argc() - 1, arguments.argv() + 1, arguments.argv()[0]);
  CLI::App app{
      "Joins GPS receiver data files recorded one after another by the same receiver\n"
      "(B-files with their E-files, or RINEX 2, 3 and 4 observation files (versions\n"
      "2.xx, 3.00 to 3.05, 4.00 to 4.02) with their navigation files) into one\n"
      "continuous file.",
      "splicer-cli"};
  CliOptions options;
  app.add_option("inputs", options.inputs, "Input files, in any order")->required();
  app.add_option("-o,--output", options.output,
                 "Output path (default: the first input's name with .NUO for RINEX, .NEW for B-files)");
  JoinOptionValues values;
  AddJoinOptions(app, values);
  app.add_flag("--json", options.json,
               "Print the summary as a JSON document on standard output, also when the join is refused");
  // "splicer-cli 4.0", and " (git 1a2b3c4d5e)" when built from a git checkout.
  std::string version = std::string("splicer-cli ") + SPLICER_VERSION;
  if (*SPLICER_REVISION != '\0') version += std::string(" (git ") + SPLICER_REVISION + ")";
  app.set_version_flag("--version", version);
  app.footer(
      "Exit status:\n"
      "  0        joined\n"
      "  2        refused: the files overlap\n"
      "  3        refused: a gap longer than --max-gap\n"
      "  4        refused: different receiver types\n"
      "  5        refused: different capabilities or observation types\n"
      "  6        refused: different navigation versions\n"
      "  7        refused: different channel or receiver versions\n"
      "  9        an input or output error\n"
      "  10       refused (--strict): something would be left out\n"
      "  64       wrong usage\n"
      "  128+n    stopped by signal n\n"
      "\n"
      "splicer-cli batch [OPTIONS] PATH... joins the files of many stations, one output per\n"
      "station and period: see splicer-cli batch --help.");

  try {
    app.parse(arguments.argc(), arguments.argv());
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    if (code == 0) return 0;
    // A script that asked for JSON gets it also for a command line it got wrong.
    for (int i = 1; i < arguments.argc(); ++i) {
      if (std::string(arguments.argv()[i]) != "--json") continue;
      JsonSummary summary;
      summary.status = "usage";
      summary.exit = EXIT_USAGE;
      summary.message = e.what();
      std::fputs(JsonDocument(summary).c_str(), stdout);
      break;
    }
    return EXIT_USAGE;
  }
  ApplyJoinOptions(values, options);
#ifndef _WIN32
  const std::unique_ptr<JoinObserver> stopper = TestStopObserver();
  options.observer = stopper.get();
#endif
  return RunJoin(options);
}
