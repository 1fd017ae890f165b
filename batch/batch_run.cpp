/*
 * Runs planned groups on a small pool of threads and collects one result per group. Each worker
 * draws the next index from a shared counter, gives the group its own GroupSink and calls
 * RunGroup, which either skips the group or passes it to RunJoin. The sinks add their weighted
 * progress to one shared fraction and read one shared cancel flag. Storing a result and reporting
 * it through done happen under a single lock.
 */
#include "batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "io/file_env.h"
#include "io/progress.h"
#include "job/join_formats.h"
#include "job/join_messages.h"
#include "join/plan.h"
#include "join/runner.h"
#include "join/status.h"

namespace {

// The sum serves only to weight progress, so a file whose size cannot be read counts as 0 and its
// group still runs.
uint64_t InputBytes(const BatchGroup& group) {
  uint64_t total = 0;
  for (const std::string& input : group.inputs) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(FsPath(input), ec);
    if (!ec) total += static_cast<uint64_t>(size);
  }
  return total;
}

void AddTo(std::atomic<double>& value, double delta) {
  double seen = value.load(std::memory_order_relaxed);
  // Several joins add at once. When another thread changed the value in between,
  // compare_exchange_weak loads the new one into seen and the sum is formed again, so no addition
  // is lost.
  while (!value.compare_exchange_weak(seen, seen + delta, std::memory_order_relaxed)) {
  }
}

// One join's sink: its share of the batch's bytes, and the batch's cancel.
class GroupSink : public ProgressSink {
 public:
  GroupSink(const std::atomic<bool>& cancel, std::atomic<double>* total, double weight)
      : m_cancel(cancel), m_total(total), m_weight(weight) {}
  void SetFraction(double fraction) override {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Only the advance over m_done is added, so a repeated or lower fraction never counts twice.
    // With weight 0.25, going from 0.4 to 0.6 adds 0.05 to the total.
    if (m_total != nullptr && fraction > m_done) AddTo(*m_total, (fraction - m_done) * m_weight);
    m_done = std::max(m_done, fraction);
  }
  bool IsCancelRequested() const override { return m_cancel.load(std::memory_order_relaxed); }
  // Counts the rest of the group as read.
  void Finish() { SetFraction(1.0); }

 private:
  const std::atomic<bool>& m_cancel;
  std::atomic<double>* m_total;
  double m_weight;
  double m_done = 0.0;
};

GroupResult RunGroup(const BatchGroup& group, const BatchJoinOptions& options, const std::atomic<bool>& cancel,
                     GroupSink& sink) {
  GroupResult result;
  // The cheap reasons not to join come first: cancel, conflict, then a single input. Each returns
  // with status still 0, since no join ran.
  if (cancel.load()) {
    result.outcome = GroupOutcome::kCancelled;
    result.message = "Join cancelled";
    return result;
  }
  if (!group.conflict.empty()) {
    result.outcome = GroupOutcome::kFailed;
    result.message = "The output is another group's";
    result.detail = group.conflict;
    return result;
  }
  if (group.inputs.size() < 2) {
    result.outcome = GroupOutcome::kSingle;
    result.message = "one input only, nothing to join";
    return result;
  }
  JoinRequest request;
  request.kind = group.kind;
  request.inputs = group.inputs;
  request.output = group.output;
  request.maxGap = options.maxGap;
  request.compression = options.compression;
  request.compact = options.compact;
  request.strict = options.strict;
  request.overlap = options.overlap;
  request.allowFirmwareChange = options.allowFirmwareChange;
  request.mergeTypes = options.mergeTypes;
  if (!options.force) {
    const std::vector<std::string> existing = ExistingGroupOutputs(group);
    if (!existing.empty()) {
      result.outcome = GroupOutcome::kExists;
      result.message = "exists";
      result.detail = existing.front();
      return result;
    }
  }
  const std::unique_ptr<JoinFormat> format = MakeJoinFormat(group.kind);
  const JoinOutcome outcome = RunJoin(request, *format, sink);
  result.status = outcome.status.code();
  for (const Notice& notice : outcome.notices) result.notices.push_back(notice.text);
  if (outcome.status.ok()) {
    result.outcome = GroupOutcome::kJoined;
    result.outputs = outcome.summary.outputs;
    result.message = "Joined " + std::to_string(outcome.summary.files) + " files, first observation " +
                     FormatCalendarTime(outcome.summary.first) + ", last observation " +
                     FormatCalendarTime(outcome.summary.last);
    return result;
  }
  result.detail = outcome.status.detail();
  // A join that fails while cancel is set is reported as cancelled, whatever its status. One that
  // had already succeeded has returned above and stays joined.
  if (cancel.load()) {
    result.outcome = GroupOutcome::kCancelled;
    result.message = "Join cancelled";
    return result;
  }
  result.outcome = result.status == JOIN_IO_ERROR ? GroupOutcome::kFailed : GroupOutcome::kRefused;
  // A negative maxGap is raised to 0 first, as the conversion to unsigned would turn it into a
  // huge number.
  result.message = JoinStatusMessage(result.status, static_cast<unsigned>(std::max(options.maxGap, 0)));
  return result;
}

}  // namespace

std::vector<std::string> ExistingGroupOutputs(const BatchGroup& group) {
  JoinRequest request;
  request.kind = group.kind;
  request.inputs = group.inputs;
  request.output = group.output;
  return ExistingOutputs(PlanJoin(request));
}

const char* GroupOutcomeName(GroupOutcome outcome) {
  switch (outcome) {
    case GroupOutcome::kJoined:
      return "joined";
    case GroupOutcome::kExists:
      return "exists";
    case GroupOutcome::kSingle:
      return "single";
    case GroupOutcome::kRefused:
      return "refused";
    case GroupOutcome::kFailed:
      return "failed";
    case GroupOutcome::kCancelled:
      break;
  }
  return "cancelled";
}

std::vector<GroupResult> RunBatch(const std::vector<BatchGroup>& groups, const BatchJoinOptions& options, int jobs,
                                  const std::atomic<bool>& cancel,
                                  const std::function<void(size_t, const GroupResult&)>& done,
                                  std::atomic<double>* fraction) {
  std::vector<GroupResult> results(groups.size());
  std::vector<uint64_t> bytes(groups.size());
  uint64_t total = 0;
  for (size_t i = 0; i < groups.size(); ++i) total += bytes[i] = InputBytes(groups[i]);
  std::atomic<size_t> next{0};
  std::mutex doneLock;
  const auto work = [&] {
    for (;;) {
      const size_t index = next.fetch_add(1);
      if (index >= groups.size()) return;
      // The weights add up to 1: groups of 30 and 10 bytes get 0.75 and 0.25. If no size is known,
      // equal shares avoid a division by zero.
      const double weight = total > 0 ? static_cast<double>(bytes[index]) / static_cast<double>(total)
                                      : 1.0 / static_cast<double>(groups.size());
      GroupSink sink(cancel, fraction, weight);
      const auto start = std::chrono::steady_clock::now();
      GroupResult result = RunGroup(groups[index], options, cancel, sink);
      result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Skipped and failed groups are topped up to their full share too, so the fraction still
      // reaches the end.
      sink.Finish();
      std::lock_guard<std::mutex> lock(doneLock);
      results[index] = std::move(result);
      // Called with the lock held, which keeps calls from overlapping; a slow done therefore holds
      // up other workers that have a result to store.
      if (done) done(index, results[index]);
    }
  };
  const size_t threads = std::min(groups.size(), static_cast<size_t>(std::max(jobs, 1)));
  std::vector<std::thread> workers;
  // The calling thread is one of the workers, so one fewer is started, and the batch completes
  // even if none can be.
  for (size_t t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the others and this one do the work
    }
  }
  work();
  // The workers use locals of this function by reference, so results may be returned only after
  // they have all ended.
  for (std::thread& worker : workers) worker.join();
  return results;
}
