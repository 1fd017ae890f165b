#include "join/runner.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "io/file_env.h"
#include "io/path.h"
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
  // Ok when no file the join read while writing (an input joined, or a
  // companion of one) has changed since the join began: one that has (a
  // download still writing it, a file put in its place) may have been read
  // in parts from different files; else JOIN_IO_ERROR naming it.
  Status CheckUnchanged(const JoinPlan& plan, const std::vector<std::string>& stamps,
                        const std::vector<size_t>& order, const std::vector<InputSpan>& spans) const;
  // Checks each input in order against the one joined before it; *joined:
  // the inputs to join, in order (those left out as a whole dropped).
  Status CheckNeighbours(const std::vector<InputSpan>& spans, const std::vector<size_t>& order,
                         std::vector<size_t>* joined, Notices* notices);

  const JoinRequest& m_request;
  JoinFormat& m_format;
  ProgressSink& m_sink;
  JoinObserver* m_observer;
};

Status Run::CheckNeighbours(const std::vector<InputSpan>& spans, const std::vector<size_t>& order,
                            std::vector<size_t>* joined, Notices* notices) {
  const bool keepFirst = m_request.overlap == OverlapPolicy::kKeepFirst && m_request.maxGap >= 0;
  joined->assign(1, order.front());
  for (size_t k = 1; k < order.size(); ++k) {
    // The file before: the last one joined (a file left out as a whole is
    // no neighbour of the next).
    const size_t earlier = joined->back();
    const InputSpan& a = spans[earlier];
    const InputSpan& b = spans[order[k]];
    Status status;
    bool repeats = keepFirst && !(b.first > a.last);
    if (SharesBoundaryEpoch(a, b) && m_request.maxGap >= 0) {
      // The epoch the two files were split at, in both: written once when
      // they agree on it, refused as an overlap when they do not (unless
      // the later file's repeated epochs are to be left out). (A negative
      // maximum gap refuses every pair, this one too.)
      std::string notice;
      status = CheckBoundaryEpoch(a, b, m_format.CompareBoundaryEpochs(earlier, order[k]), &notice);
      if (status.ok()) {
        m_format.SkipFirstEpoch(order[k]);
        notices->push_back(notice);
        repeats = false;
      } else if (repeats && status.code() == JOIN_OVERLAP) {
        status = Status::Ok();
      }
    } else if (!repeats) {
      status = CheckTimes(a, b, m_request.maxGap);
    }
    if (status.ok() && repeats && !(b.last > a.last)) {
      // Nothing of it is later than the file before: it is left out whole.
      notices->push_back(PassedOver(b.path, "within " + FileNameOf(a.path), WithinNotice(a, b)));
      continue;
    }
    if (status.ok() && repeats) {
      RepeatedEpochs repeated;
      switch (m_format.LeaveOutEpochsThrough(order[k], a.last, &repeated)) {
        case BoundaryRecords::kSame:
        case BoundaryRecords::kDifferent:
          if (repeated.count > 0) notices->push_back(LeftOut(RepeatedEpochsNotice(a, b, repeated)));
          // The gap is the one between what is joined of the two.
          status = CheckTimes(a, InputSpan{b.path, repeated.next, b.last, b.form, b.timeSystem}, m_request.maxGap);
          break;
        case BoundaryRecords::kUnclear:
          status = Status(JOIN_OVERLAP, FileNameOf(b.path) + " begins " + FormatCalendarTime(b.first) +
                                            ", before " + FileNameOf(a.path) + " ends " + FormatCalendarTime(a.last) +
                                            ", and its records cannot be made out to leave out the epochs it repeats");
          break;
        case BoundaryRecords::kUnreadable:
          status = Status::IoError(FileNameOf(b.path) + " begins " + FormatCalendarTime(b.first) + ", before " +
                                   FileNameOf(a.path) + " ends " + FormatCalendarTime(a.last) +
                                   ", and its records cannot be read to leave out the epochs it repeats");
          break;
      }
    }
    if (status.ok()) status = m_format.CheckSetup(earlier, order[k]);
    if (status.code() == JOIN_CHAN_VERSION && m_request.allowFirmwareChange) {
      // The receiver's firmware changed between the two: joined as asked.
      notices->push_back(status.detail() + ": joined across the firmware change");
      status = Status::Ok();
    }
    if (!status.ok()) return Status(status.code(), status.detail() + m_format.RefusalNote());
    joined->push_back(order[k]);
  }
  return Status::Ok();
}

Status Run::CheckUnchanged(const JoinPlan& plan, const std::vector<std::string>& stamps,
                           const std::vector<size_t>& order, const std::vector<InputSpan>& spans) const {
  const auto joined = [&](const std::string& path) {
    return std::any_of(order.begin(), order.end(), [&](size_t index) { return spans[index].path == path; });
  };
  for (size_t k = 0; k < plan.reads.size(); ++k) {
    const PlannedFile& read = plan.reads[k];
    if (!joined(read.role == FileRole::kInput ? read.path : read.input)) continue;
    // A file missing at either end was not read in parts: the format has
    // said what it did without it.
    const std::string now = FileStamp(read.path);
    if (!m_format.ReadsWhileWriting(read.path) || now.empty() || stamps[k].empty() || now == stamps[k]) continue;
    return Status::IoError(FileNameOf(read.path) + " changed while it was being joined: nothing was written (" +
                           read.path + ")");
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
  // What every file read is before anything of it is read: one that the
  // writing reads again must still be that file once it is written.
  std::vector<std::string> stamps;
  for (const PlannedFile& read : plan.reads) stamps.push_back(FileStamp(read.path));

  std::vector<InputSpan> spans;
  status = m_format.ReadInputs(m_request, &spans, &outcome.notices);
  for (const Notice& notice : outcome.notices)
    if (!notice.input.empty()) outcome.skipped.push_back(SkippedInput{notice.input, notice.reason});
  outcome.inputs = spans;
  if (!status.ok()) return status;
  if (spans.empty()) return Status::IoError("None of the input files can be joined");
  if (m_sink.IsCancelRequested()) return CancelledStatus();
  const std::vector<size_t> all = OrderSpans(spans);
  outcome.inputs.clear();
  for (size_t index : all) outcome.inputs.push_back(spans[index]);
  std::vector<size_t> order;
  const size_t noticesBefore = outcome.notices.size();
  const size_t skippedBefore = outcome.skipped.size();
  status = CheckNeighbours(spans, all, &order, &outcome.notices);
  for (size_t i = noticesBefore; i < outcome.notices.size(); ++i) {
    const Notice& notice = outcome.notices[i];
    if (!notice.input.empty()) outcome.skipped.push_back(SkippedInput{notice.input, notice.reason});
  }
  if (outcome.skipped.size() > skippedBefore) {
    // In list order, whatever found them.
    const auto listed = [&](const SkippedInput& input) {
      return std::find(m_request.inputs.begin(), m_request.inputs.end(), input.path) - m_request.inputs.begin();
    };
    std::stable_sort(outcome.skipped.begin(), outcome.skipped.end(),
                     [&](const SkippedInput& x, const SkippedInput& y) { return listed(x) < listed(y); });
  }
  if (!status.ok()) return status;
  outcome.inputs.clear();
  for (size_t index : order) outcome.inputs.push_back(spans[index]);
  const std::vector<PlannedFile> written = m_format.Prepare(m_request, order, &outcome.notices);

  uint64_t total = 0;
  for (size_t index : order) total += FileSize(spans[index].path);
  ObservedSink observed(m_sink, m_observer);
  JoinProgress progress(observed, total);

  JoinOutputs outputs;  // nothing of them stays on disk unless committed
  for (const PlannedFile& file : written) outputs.Add(file.path, OutputWords(file));
  std::string detail = outputs.Create();
  if (!detail.empty()) return Status::IoError(detail);
  Phase(JoinPhase::kWriting, 0.0);
  status = m_format.Write(outputs, progress, &outcome.notices);
  // An input that changed explains what its copy found wrong (a record cut
  // in two) better than the copy can; a cancel request is the user's word.
  if (status.detail() == kJoinCancelledDetail) return status;
  const Status unchanged = CheckUnchanged(plan, stamps, order, spans);
  if (!unchanged.ok()) return unchanged;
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

  outcome.summary.files = static_cast<int>(order.size());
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
