#include "join/runner.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "io/file_env.h"
#include "io/progress.h"
#include "join/outputs.h"

namespace {

// Hands the fraction written on to the caller's sink and to the observer.
class ObservedSink : public ProgressSink {
 public:
  ObservedSink(ProgressSink& sink, JoinObserver* observer) : m_sink(sink), m_observer(observer) {}
  void SetFraction(double fraction) override {
    m_sink.SetFraction(fraction);
    if (m_observer != nullptr) m_observer->OnPhase(JoinPhase::kWriting, fraction);
  }
  bool IsCancelRequested() const override { return m_sink.IsCancelRequested(); }

 private:
  ProgressSink& m_sink;
  JoinObserver* m_observer;
};

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(FsPath(path), ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

class Run {
 public:
  Run(const JoinRequest& request, JoinFormat& format, ProgressSink& sink, JoinObserver* observer)
      : m_request(request), m_format(format), m_sink(sink), m_observer(observer) {}

  Status Join(JoinOutcome& outcome);

 private:
  void Phase(JoinPhase phase, double fraction) {
    if (m_observer != nullptr) m_observer->OnPhase(phase, fraction);
  }
  Status CheckNeighbours(const std::vector<InputSpan>& spans, const std::vector<size_t>& order, Notices* notices);

  const JoinRequest& m_request;
  JoinFormat& m_format;
  ProgressSink& m_sink;
  JoinObserver* m_observer;
};

Status Run::CheckNeighbours(const std::vector<InputSpan>& spans, const std::vector<size_t>& order,
                            Notices* notices) {
  for (size_t k = 1; k < order.size(); ++k) {
    const InputSpan& a = spans[order[k - 1]];
    const InputSpan& b = spans[order[k]];
    Status status;
    if (SharesBoundaryEpoch(a, b) && m_request.maxGap >= 0) {
      // The epoch the two files were split at, in both: written once when
      // they agree on it, refused as an overlap when they do not. (A
      // negative maximum gap refuses every pair, this one too.)
      std::string notice;
      status = CheckBoundaryEpoch(a, b, m_format.CompareBoundaryEpochs(order[k - 1], order[k]), &notice);
      if (status.ok()) {
        m_format.SkipFirstEpoch(order[k]);
        notices->push_back(notice);
      }
    } else {
      status = CheckTimes(a, b, m_request.maxGap);
    }
    if (status.ok()) status = m_format.CheckSetup(order[k - 1], order[k]);
    if (!status.ok()) return Status(status.code(), status.detail() + m_format.RefusalNote());
  }
  return Status::Ok();
}

Status Run::Join(JoinOutcome& outcome) {
  if (m_request.inputs.empty()) return Status::IoError("No input files were given");
  if (m_request.output.empty()) return Status::IoError("No output file was given");
  Phase(JoinPhase::kChecking, 0.0);
  JoinPlan plan;
  m_format.PlanFiles(m_request, &plan);
  Status status = CheckPlan(plan);
  if (status.ok()) status = CheckReadable(plan);
  if (!status.ok()) return status;

  std::vector<InputSpan> spans;
  status = m_format.ReadInputs(m_request, &spans, &outcome.notices);
  for (const Notice& notice : outcome.notices)
    if (!notice.input.empty()) outcome.skipped.push_back(SkippedInput{notice.input, notice.reason});
  outcome.inputs = spans;
  if (!status.ok()) return status;
  if (spans.empty()) return Status::IoError("None of the input files can be joined");
  if (m_sink.IsCancelRequested()) return CancelledStatus();
  const std::vector<size_t> order = OrderSpans(spans);
  outcome.inputs.clear();
  for (size_t index : order) outcome.inputs.push_back(spans[index]);
  status = CheckNeighbours(spans, order, &outcome.notices);
  if (!status.ok()) return status;
  const std::vector<PlannedFile> written = m_format.Prepare(m_request, order, &outcome.notices);

  uint64_t total = 0;
  for (const InputSpan& span : spans) total += FileSize(span.path);
  ObservedSink observed(m_sink, m_observer);
  JoinProgress progress(observed, total);

  JoinOutputs outputs;  // nothing of them stays on disk unless committed
  for (const PlannedFile& file : written) outputs.Add(file.path, OutputWords(file));
  std::string detail = outputs.Create();
  if (!detail.empty()) return Status::IoError(detail);
  Phase(JoinPhase::kWriting, 0.0);
  status = m_format.Write(outputs, progress, &outcome.notices);
  if (!status.ok()) return status;
  // The last moment a cancel request stops the join: past it the outputs
  // are put in place as a whole.
  if (progress.IsCancelled()) return CancelledStatus();
  // Every notice is known now (some only from writing): a strict join that
  // would leave something out ends here, its staged outputs discarded.
  if (m_request.strict) {
    detail = LeftOutDetail(outcome.notices);
    if (!detail.empty()) return Status(JOIN_LEFT_OUT, detail);
  }
  detail = outputs.Commit([&](size_t placed) {
    Phase(JoinPhase::kCommitting, static_cast<double>(placed) / static_cast<double>(written.size()));
  });
  if (!detail.empty()) return Status::IoError(detail);
  if (!outputs.Leftover().empty()) outcome.notices.push_back(outputs.Leftover());
  Phase(JoinPhase::kDone, 1.0);

  outcome.summary.files = static_cast<int>(spans.size());
  outcome.summary.first = spans[order.front()].first;
  outcome.summary.last = spans[order.back()].last;
  for (const PlannedFile& file : written) outcome.summary.outputs.push_back(file.path);
  return Status::Ok();
}

}  // namespace

std::string LeftOutDetail(const Notices& notices) {
  std::string detail;
  for (const Notice& notice : notices)
    if (notice.IsLeftOut()) detail += (detail.empty() ? "" : "; ") + notice.text;
  return detail;
}

Status CancelledStatus() { return Status::IoError(kJoinCancelledDetail); }

JoinOutcome RunJoin(const JoinRequest& request, JoinFormat& format, ProgressSink& sink, JoinObserver* observer) {
  JoinOutcome outcome;
  outcome.status = Run(request, format, sink, observer).Join(outcome);
  return outcome;
}
