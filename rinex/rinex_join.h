// RinexJoinFormat: what a join of RINEX observation files (versions 2, 3
// and 4, plain, compressed or compact) adds to the join's outline: their
// navigation files read beside them and joined beside the output, their
// headers read, their set-up checks, the joined header and the data copied.
#ifndef SPLICER_RINEX_RINEX_JOIN_H
#define SPLICER_RINEX_RINEX_JOIN_H

#include <memory>
#include <string>
#include <vector>

#include "io/text_reader.h"
#include "io/text_stand_in.h"
#include "join/format.h"
#include "rinex/epoch_scan.h"
#include "rinex/nav_file.h"
#include "rinex/rinex_header_writer.h"

struct RinexObsHeader;

// The outline (RunJoin) with this format:
// - Plan: the output and the navigation files of every kind found beside the
//   listed inputs (PlanNavJoins); the inputs and those navigation files are
//   read. No navigation output when none is found beside the inputs that
//   are joined (a notice says so).
// - Read: each input's header (two at a time). An input whose header is not
//   accepted is passed over with a notice naming it and the reason (one
//   that holds no epoch: "NAME: holds no observation epoch", nothing of its
//   header used, its stated times included); one
//   whose bytes cannot be read or decoded stops the join (JOIN_IO_ERROR),
//   but one whose compressed data stop early is read up to there, its
//   complete epochs kept (GPSRinexObsFile::GetStop);
//   if none is left: JOIN_IO_ERROR.
// - Set-up checks: CheckRinexSetup (with the request's mergeTypes). A notice
//   when the inputs state different intervals.
// - Merged types (request.mergeTypes): the joined header lists the union of
//   the inputs' types (ObsTypeUnion); the records of each input whose lists
//   are not the union's are rewritten into its layout on their way through
//   the copy (ObsTypeRewriter), with a notice naming the input (the
//   earliest aside); a shared boundary epoch is compared in the layout of
//   both files' types.
// - Set-up changes: where an input states set-up lines (SetupInEffect)
//   otherwise than the set-up in effect before it, its lines of the labels
//   changed are written as an event record with flag 4, timed at its first
//   epoch, before its first record, and a notice names it, its predecessor
//   and the labels.
// - A shared boundary epoch: the records of the two epochs are the same
//   when they have as many lines and each line is the same, line ends and
//   trailing blanks aside (compact and compressed inputs compared as the
//   text they decode to). A first epoch left out is cut from the copy by
//   where its record lies in the text: the lines before and after it are
//   copied as they would be otherwise. Finding the last record of a
//   compressed or compact input means reading it through once more; a
//   plain one is read near its start and end only.
// - Epochs a file repeats of the one before (LeaveOutEpochsThrough): its
//   text from the start of its data up to the epoch line of its first later
//   observation epoch is left out of the copy (event records among those
//   epochs too); the records are walked to find it, as the copy would walk
//   them, reading no further.
// - Write: a header rebuilt from the earliest input (FormatObsHeader) and
//   then the data records of every input, in order, unchanged but for line
//   ends (CR LF), in the form the output's name or the request asks for;
//   then each navigation output (JoinNavFiles), in the compression of the
//   observation output, never compact.
class RinexJoinFormat : public JoinFormat {
 public:
  RinexJoinFormat();
  ~RinexJoinFormat() override;

  void PlanFiles(const JoinRequest& request, JoinPlan* plan) const override;
  Status ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices* notices) override;
  Status CheckSetup(size_t earlier, size_t later) const override;
  BoundaryRecords CompareBoundaryEpochs(size_t earlier, size_t later) override;
  void SkipFirstEpoch(size_t index) override;
  BoundaryRecords LeaveOutEpochsThrough(size_t index, const GPSTime& through, RepeatedEpochs* repeated) override;
  std::vector<PlannedFile> Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                   Notices* notices) override;
  Status Write(JoinOutputs& outputs, JoinProgress& progress, Notices* notices) override;
  // An input decoded once into a stand-in is not read again.
  bool ReadsWhileWriting(const std::string& path) const override;

 private:
  struct Input;
  // The lines (without line ends) of the record of input's first
  // observation epoch (or, with last, of its last complete one) and where it
  // lies in its text: kSame when it was read; kUnclear when the record
  // cannot be made out, or its epoch line does not give the time the
  // input's span has there; kUnreadable when the input cannot be read.
  // time: where given, the time of the record's epoch.
  BoundaryRecords ReadBoundaryRecord(const Input& input, bool last, RecordSpan& record,
                                     std::vector<std::string>& lines, RinexTime* time);
  // Opens input's text in m_reader: its stand-in where it has one, else
  // the file.
  bool OpenInput(const Input& input, bool readAhead);
  Status WriteObservations(JoinOutputs& outputs, JoinProgress& progress, Notices* notices);
  Status WriteNavigation(JoinOutputs& outputs, size_t index, const NavJoinPlan& plan, JoinProgress& progress,
                         Notices* notices);

  JoinRequest m_request;
  std::vector<Input> m_inputs;     // as read, in list order
  std::vector<size_t> m_order;     // join order (Prepare)
  JoinedHeader m_joined;           // the joined header's changes (Prepare)
  std::vector<NavJoinPlan> m_navPlans;
  std::unique_ptr<TextStandIns> m_standIns;  // made for the join's inputs (ReadInputs)
  TextReader m_reader;  // last: closed before the stand-ins it may read go
};

#endif  // SPLICER_RINEX_RINEX_JOIN_H
