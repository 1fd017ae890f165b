// BFileJoinFormat: what a join of B-files and their E-files adds to the
// join's outline.
#ifndef SPLICER_BFILE_BFILE_JOIN_H
#define SPLICER_BFILE_BFILE_JOIN_H

#include <memory>
#include <string>
#include <vector>

#include "join/format.h"

class GPSBFil5;
class GPSFile;

// The outline (RunJoin) with this format:
// - Plan: the output B-file and its E-file (OutputEFilePath) are written;
//   the inputs and their E-files (InputEFilePath) are read.
// - Read: each input's times (OpenAndFindTimes). An input whose times cannot
//   be found keeps default times (which usually fail the time checks); what
//   was wrong with it is added to the detail of any refusal.
// - Set-up checks: CheckBFileSetup.
// - Write: the earliest input's 90-byte header, then every complete epoch
//   of every input in order, byte for byte as stored (an "L1" header
//   corrected to "CODEPHASE" is the one difference); the E-file gets every
//   complete record of every input's E-file in the same order. Notices tell
//   of bytes dropped (a partial last epoch or E-file record).
// - A shared boundary epoch: the two epochs are the same when their stored
//   bytes are. The later input's first epoch is then not copied; its E-file
//   is copied whole all the same (its records are the satellites' data
//   for the input's other epochs too, not part of any one epoch).
// - Epochs a file repeats of the one before (LeaveOutEpochsThrough): its
//   epochs up to the time given are not copied, counted from its first; its
//   E-file is copied whole, as above.
class BFileJoinFormat : public JoinFormat {
 public:
  BFileJoinFormat();
  ~BFileJoinFormat() override;

  void PlanFiles(const JoinRequest& request, JoinPlan* plan) const override;
  Status ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices* notices) override;
  Status CheckSetup(size_t earlier, size_t later) const override;
  BoundaryRecords CompareBoundaryEpochs(size_t earlier, size_t later) override;
  void SkipFirstEpoch(size_t index) override;
  BoundaryRecords LeaveOutEpochsThrough(size_t index, const GPSTime& through, RepeatedEpochs* repeated) override;
  std::string RefusalNote() const override;
  std::vector<PlannedFile> Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                   Notices* notices) override;
  Status Write(JoinOutputs& outputs, JoinProgress& progress, Notices* notices) override;

 private:
  struct Input;
  // The stored bytes of input's first epoch (or, with last, of its last
  // complete one): kSame when they were read, kUnreadable when they cannot
  // be, kUnclear when that epoch is not at the time the input's span has
  // there.
  static BoundaryRecords BoundaryEpochBytes(Input& input, bool last, std::vector<unsigned char>& bytes);
  Status CopyInput(Input& input, GPSFile& outB, GPSFile& outE, JoinOutputs& outputs, JoinProgress& progress,
                   Notices* notices);

  std::vector<Input> m_inputs;  // as listed
  std::vector<size_t> m_order;  // join order (Prepare)
  std::string m_output;
};

#endif  // SPLICER_BFILE_BFILE_JOIN_H
