#include "rinex/rinex_join.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "io/codec/open_stream.h"
#include "io/file_env.h"
#include "io/path.h"
#include "io/progress.h"
#include "io/text_copy.h"
#include "io/text_writer.h"
#include "join/outputs.h"
#include "rinex/epoch_syntax.h"
#include "rinex/obs_type_union.h"
#include "rinex/rinex_fields.h"
#include "rinex/rinex_names.h"
#include "rinex/record_check.h"
#include "rinex/rinex_obs_file.h"
#include "rinex/rinex_setup.h"

namespace {

// The detail of a failed write to output index: the encoder's account or
// the system's reason.
std::string CannotWrite(const JoinOutputs& outputs, size_t index, const TextWriter& writer) {
  if (!writer.EncodingError().empty()) return outputs.CannotWrite(index, writer.EncodingError());
  return outputs.CannotWrite(index, writer.Error());
}

// The form of the observation output: its name's, unless the request says.
codec::StreamForm ObservationForm(const JoinRequest& request) {
  codec::StreamForm form = OutputFormFromName(request.output);
  switch (request.compression) {
    case OutputCompression::kByName: break;
    case OutputCompression::kNone: form.compression = codec::Compression::kNone; break;
    case OutputCompression::kGzip: form.compression = codec::Compression::kGzip; break;
    case OutputCompression::kCompress: form.compression = codec::Compression::kCompress; break;
    case OutputCompression::kBzip2: form.compression = codec::Compression::kBzip2; break;
  }
  if (request.compact != OutputCompact::kByName) form.crxVersion = request.compact == OutputCompact::kCompact ? 3 : 0;
  return form;
}

// An observation input's form for summaries: "RINEX 2", "RINEX 3 compact",
// "RINEX 4 gzip", "RINEX 3 compact bzip2", ... (compression "gzip",
// "compress" for .Z, "bzip2"), as its header was read in form.
std::string InputForm(const codec::StreamForm& form, int version) {
  std::string text = "RINEX " + std::to_string(version);
  if (form.crxVersion != 0) text += " compact";
  switch (form.compression) {
    case codec::Compression::kNone: break;
    case codec::Compression::kGzip: text += " gzip"; break;
    case codec::Compression::kCompress: text += " compress"; break;
    case codec::Compression::kBzip2: text += " bzip2"; break;
  }
  return text;
}

// The time system of an input's epochs: what its TIME OF FIRST OBS states,
// else that of the file's one satellite system (GPS for mixed files).
std::string StatedTimeSystem(const RinexObsHeader& header) {
  const std::string stated = WithoutTrailingBlanks(header.m_firstObs.m_strSystem);
  if (!stated.empty()) return stated.substr(stated.find_first_not_of(' '));
  switch (header.m_cSatSystem) {
    case 'R': return "GLO";
    case 'E': return "GAL";
    case 'C': return "BDT";
    case 'J': return "QZS";
    case 'I': return "IRN";
    default: return "GPS";
  }
}

// The observation output is the first output; the navigation outputs follow.
constexpr size_t kObsOutput = 0;

// Two records hold the same data: as many lines, each the same but for
// trailing blanks.
bool SameRecordLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (WithoutTrailingBlanks(a[i]) != WithoutTrailingBlanks(b[i])) return false;
  }
  return true;
}

// Collects the lines a rewriter makes.
class CollectedLines : public LineOutput {
 public:
  void WriteLine(const char* text, size_t length) override { lines.emplace_back(text, length); }
  std::vector<std::string> lines;
};

// The lines of a record of header, rewritten into the layout of merged.
std::vector<std::string> InLayoutOf(const RinexObsHeader& header, const ObsTypeUnion& merged,
                                    const std::vector<std::string>& record) {
  ObsTypeRewriter rewriter(header, merged);
  CollectedLines out;
  for (const std::string& line : record) rewriter.Line(line.data(), line.size(), out);
  return out.lines;
}

}  // namespace

// One accepted input: its path and its header record (released once its
// data are copied).
struct RinexJoinFormat::Input {
  std::string path;
  std::unique_ptr<RinexObsHeader> header;
  // Its text decoded once (a compressed or compact input), read in its
  // place; let go once its data are copied.
  std::shared_ptr<TextStandIn> standIn;
  bool decodedOnce = false;  // it had a stand-in: its file is not read while writing
  GPSTime first;  // the times of its first and last observation epochs
  GPSTime last;
  // Its first observation epoch is left out of the copy: the record from
  // firstRecord.start up to firstRecord.end (or, for the epochs it repeats
  // of the file before, its data from their start up to firstRecord.end).
  bool skipFirst = false;
  RecordSpan firstRecord;
  uint64_t firstRecordLines = 0;  // its lines
  RinexTime firstRecordTime;      // its epoch's time (the last epoch's, for repeated epochs)
  // The event record written before its data: the set-up lines it changes
  // (none when it changes none).
  std::vector<std::string> setupRecord;
  // Its records are rewritten into the layout of the merged types.
  bool rewrite = false;
};

RinexJoinFormat::RinexJoinFormat() = default;
RinexJoinFormat::~RinexJoinFormat() = default;

void RinexJoinFormat::PlanFiles(const JoinRequest& request, JoinPlan* plan) const {
  for (const std::string& input : request.inputs) plan->reads.push_back({input, FileRole::kInput, std::string()});
  plan->writes.push_back({request.output, FileRole::kObservationOutput, std::string()});
  for (const NavJoinPlan& nav : PlanNavJoins(request.inputs, request.output)) {
    for (const NavSource& source : nav.sources)
      plan->reads.push_back({source.m_strNavPath, FileRole::kNavigationOfInput, source.m_strObsPath});
    plan->writes.push_back({nav.output, FileRole::kNavigationOutput, std::string()});
  }
}

Status RinexJoinFormat::ReadInputs(const JoinRequest& request, std::vector<InputSpan>* spans, Notices* notices) {
  m_request = request;
  const std::vector<std::string>& paths = request.inputs;
  // The headers are read two at a time, on this thread and a second one:
  // for a compressed or compact input, finding its times means reading it
  // through. The results are then taken in the order of the inputs.
  struct Read {
    std::unique_ptr<GPSRinexObsFile> file;
    std::unique_ptr<RinexObsHeader> header;
  };
  std::vector<Read> reads(paths.size());
  std::atomic<size_t> next{0};
  // A compressed or compact input is decoded once, into a stand-in beside
  // the output, while it is read here.
  m_standIns = std::make_unique<TextStandIns>(request.output);
  const auto readSome = [&](TextReader& reader) {
    for (size_t i; (i = next++) < paths.size();) {
      reads[i].file = std::make_unique<GPSRinexObsFile>(paths[i]);
      reads[i].header = reads[i].file->ReadObsHeader(&reader, m_standIns.get());
    }
  };
  std::thread second = StartHelperThread([&] {
    TextReader reader;
    readSome(reader);
  });
  readSome(m_reader);
  second.join();

  std::string readFailure;  // the first input that could not be read
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    GPSRinexObsFile& file = *reads[i].file;
    if (reads[i].header == nullptr && file.HoldsNoEpoch()) {
      // Nothing of it is used: neither its lines nor the times it states.
      notices->push_back(PassedOver(path, "holds no observation epoch",
                                    FileNameOf(path) + ": holds no observation epoch" +
                                        (file.GetStop().empty() ? "" : " (" + file.GetStop() + ")")));
      continue;
    }
    if (reads[i].header == nullptr) {
      // A file whose bytes cannot be read or decoded (a damaged compressed
      // file) is no file to pass over: the join stops at it.
      if (file.GetRejectReason().compare(0, 14, "cannot be read") == 0 && readFailure.empty())
        readFailure = FileNameOf(path) + " " + file.GetRejectReason() + " (" + path + ")";
      notices->push_back(
          PassedOver(path, file.GetRejectReason(), FileNameOf(path) + " passed over: " + file.GetRejectReason()));
      continue;
    }
    for (const Notice& notice : file.GetNotices()) notices->push_back(notice);
    spans->push_back(
        InputSpan{path, file.GetFirstObs(), file.GetLastObs(), InputForm(file.GetForm(), reads[i].header->m_nVersion),
                  StatedTimeSystem(*reads[i].header)});
    Input input;
    input.path = path;
    input.header = std::move(reads[i].header);
    input.standIn = file.GetStandIn();
    input.decodedOnce = input.standIn != nullptr;
    input.first = file.GetFirstObs();
    input.last = file.GetLastObs();
    m_inputs.push_back(std::move(input));
  }
  if (!readFailure.empty()) return Status::IoError(readFailure);
  if (m_inputs.empty())
    return Status::IoError("None of the " + std::to_string(paths.size()) +
                           " input files has a usable RINEX observation header");
  return Status::Ok();
}

bool RinexJoinFormat::ReadsWhileWriting(const std::string& path) const {
  for (const Input& input : m_inputs)
    if (input.path == path) return !input.decodedOnce;
  return true;
}

bool RinexJoinFormat::OpenInput(const Input& input, bool readAhead) {
  if (input.standIn == nullptr) return m_reader.Open(input.path, readAhead);
  return m_reader.OpenStandIn(input.standIn->OpenStream(), input.standIn->FileSize(), readAhead);
}

Status RinexJoinFormat::CheckSetup(size_t earlier, size_t later) const {
  const Input& a = m_inputs[earlier];
  const Input& b = m_inputs[later];
  return CheckRinexSetup(*a.header, FileNameOf(a.path), *b.header, FileNameOf(b.path), m_request.mergeTypes);
}

BoundaryRecords RinexJoinFormat::ReadBoundaryRecord(const Input& input, bool last, RecordSpan& record,
                                                    std::vector<std::string>& lines, RinexTime* time) {
  const RinexObsHeader& header = *input.header;
  if (header.m_nDataStart == 0) return BoundaryRecords::kUnclear;
  const Rinex2EpochSyntax rinex2(header.m_nNumObsTypes);
  const Rinex3EpochSyntax rinex3;
  const EpochSyntax& syntax = header.m_nVersion >= 3 ? static_cast<const EpochSyntax&>(rinex3) : rinex2;
  // The first record lies near the start: nothing is decoded ahead for it.
  if (!OpenInput(input, last)) return BoundaryRecords::kUnreadable;
  bool found = false;
  if (last) {
    EpochExtent extent;
    found = WalkEpochRecords(m_reader, header.m_nDataStart, syntax, extent) && extent.haveLastRecord;
    record = extent.lastRecord;
  } else {
    found = FindFirstObservationRecord(m_reader, header.m_nDataStart, syntax, record);
  }
  // The record must lie inside the data that are copied.
  found = found && record.start >= header.m_nDataStart && record.end <= header.m_nDataEnd && m_reader.Seek(record.start);
  lines.clear();
  std::string line;
  bool inLine = false;
  TextPiece piece;
  while (found && m_reader.Consumed() < record.end && m_reader.ReadPiece(piece)) {
    line.append(piece.text, piece.length);
    inLine = true;
    if (!piece.newline) continue;
    lines.push_back(line);
    line.clear();
    inLine = false;
  }
  if (inLine) lines.push_back(line);
  const bool failed = m_reader.Failed();
  found = found && !failed && m_reader.Consumed() >= record.end && !lines.empty();
  m_reader.Close();
  if (failed) return BoundaryRecords::kUnreadable;
  if (!found) return BoundaryRecords::kUnclear;
  // Its epoch line must give the time the input's span has at that end.
  EpochLine epoch;
  if (!syntax.Parse(lines.front().data(), lines.front().size(), epoch) || !epoch.IsObservation())
    return BoundaryRecords::kUnclear;
  GPSTime at;
  static_cast<void>(at.SetCalendar(epoch.time.m_nYear, epoch.time.m_nMonth, epoch.time.m_nDay, epoch.time.m_nHour,
                                   epoch.time.m_nMinute, epoch.time.m_fSecond));
  if (time != nullptr) *time = epoch.time;
  return at == (last ? input.last : input.first) ? BoundaryRecords::kSame : BoundaryRecords::kUnclear;
}

BoundaryRecords RinexJoinFormat::CompareBoundaryEpochs(size_t earlier, size_t later) {
  RecordSpan lastOfEarlier;
  RecordSpan firstOfLater;
  std::vector<std::string> a;
  std::vector<std::string> b;
  RinexTime time;
  BoundaryRecords read = ReadBoundaryRecord(m_inputs[earlier], true, lastOfEarlier, a, nullptr);
  if (read == BoundaryRecords::kSame) read = ReadBoundaryRecord(m_inputs[later], false, firstOfLater, b, &time);
  if (read != BoundaryRecords::kSame) return read;
  m_inputs[later].firstRecord = firstOfLater;
  m_inputs[later].firstRecordLines = b.size();
  m_inputs[later].firstRecordTime = time;
  const RinexObsHeader& ha = *m_inputs[earlier].header;
  const RinexObsHeader& hb = *m_inputs[later].header;
  ObsTypeUnion merged;
  merged.Add(ha);
  merged.Add(hb);
  if (m_request.mergeTypes && (merged.NeedsRewrite(ha) || merged.NeedsRewrite(hb))) {
    // Types merged: the two records compared in the layout of both files'
    // types.
    a = InLayoutOf(ha, merged, a);
    b = InLayoutOf(hb, merged, b);
  }
  return SameRecordLines(a, b) ? BoundaryRecords::kSame : BoundaryRecords::kDifferent;
}

void RinexJoinFormat::SkipFirstEpoch(size_t index) { m_inputs[index].skipFirst = true; }

BoundaryRecords RinexJoinFormat::LeaveOutEpochsThrough(size_t index, const GPSTime& through,
                                                       RepeatedEpochs* repeated) {
  Input& input = m_inputs[index];
  const RinexObsHeader& header = *input.header;
  if (header.m_nDataStart == 0) return BoundaryRecords::kUnclear;
  const Rinex2EpochSyntax rinex2(header.m_nNumObsTypes);
  const Rinex3EpochSyntax rinex3;
  const EpochSyntax& syntax = header.m_nVersion >= 3 ? static_cast<const EpochSyntax&>(rinex3) : rinex2;
  // The epochs repeated lie near the start: nothing is decoded ahead.
  if (!OpenInput(input, false)) return BoundaryRecords::kUnreadable;
  RecordsThrough records;
  const bool found = FindRecordsThrough(m_reader, header.m_nDataStart, syntax, through, records);
  const bool failed = m_reader.Failed();
  m_reader.Close();
  if (failed) return BoundaryRecords::kUnreadable;
  if (!found || records.end > header.m_nDataEnd) return BoundaryRecords::kUnclear;
  const auto gpsTime = [](const RinexTime& time) {
    GPSTime at;
    static_cast<void>(
        at.SetCalendar(time.m_nYear, time.m_nMonth, time.m_nDay, time.m_nHour, time.m_nMinute, time.m_fSecond));
    return at;
  };
  input.skipFirst = true;
  input.firstRecord = RecordSpan{header.m_nDataStart, records.end};
  input.firstRecordLines = records.lines;
  input.firstRecordTime = records.last;
  // Its data now begin at the later epoch: a set-up change it carries is
  // dated there.
  input.first = gpsTime(records.next);
  repeated->count = records.epochs;
  repeated->first = gpsTime(records.first);
  repeated->last = gpsTime(records.last);
  repeated->next = gpsTime(records.next);
  return BoundaryRecords::kSame;
}

std::vector<PlannedFile> RinexJoinFormat::Prepare(const JoinRequest& request, const std::vector<size_t>& order,
                                                  Notices* notices) {
  m_order = order;
  // The set-up lines each input changes against those in effect before it
  // (the joined header's, then as the inputs before it changed them). An
  // input none of whose data are copied changes nothing.
  SetupInEffect setup(*m_inputs[order.front()].header);
  for (size_t k = 1; k < order.size(); ++k) {
    Input& input = m_inputs[order[k]];
    const RinexObsHeader& header = *input.header;
    input.setupRecord.clear();
    if (header.m_nDataStart == 0) continue;
    const SetupChange change = setup.Follow(header);
    if (change.empty()) continue;
    // Dated by the file's first epoch as its data give it (the header's
    // TIME OF FIRST OBS may be missing or say otherwise).
    RinexTime first;
    input.first.GetCalendar(first.m_nYear, first.m_nMonth, first.m_nDay, first.m_nHour, first.m_nMinute,
                            first.m_fSecond);
    input.setupRecord = FormatHeaderEvent(header.m_nVersion, first, change.lines);
    notices->push_back(SetupChangeNotice(FileNameOf(input.path), FileNameOf(m_inputs[order[k - 1]].path), change));
  }

  m_joined = JoinedHeader();
  m_joined.firstObs = m_inputs[order.front()].header->m_firstObs;
  m_joined.lastObs = m_inputs[order.back()].header->m_lastObs;
  for (size_t index : order) {
    const RinexObsHeader& header = *m_inputs[index].header;
    m_joined.glonassSlots.insert(header.m_glonassSlots.begin(), header.m_glonassSlots.end());
  }
  if (m_request.mergeTypes) {
    // The union of the types of the inputs, in join order; the inputs whose
    // lists are not the union's have their records rewritten.
    for (size_t index : order) m_joined.types.Add(*m_inputs[index].header);
    for (size_t index : order) m_inputs[index].rewrite = m_joined.types.NeedsRewrite(*m_inputs[index].header);
    m_joined.mergeTypes = !m_joined.types.ListsAsIn(*m_inputs[order.front()].header);
    for (size_t k = 1; k < order.size(); ++k) {
      if (m_inputs[order[k]].rewrite)
        notices->push_back(FileNameOf(m_inputs[order[k]].path) +
                           ": observation types differ from the joined file's: its records are written with the "
                           "union of the inputs' types");
    }
  }
  const Input* stating = nullptr;
  for (size_t index : order) {
    const Input& input = m_inputs[index];
    const double interval = input.header->m_fInterval;
    if (interval <= 0.0) continue;
    if (stating == nullptr) {
      stating = &input;
    } else if (std::fabs(interval - stating->header->m_fInterval) > 1e-9) {
      notices->push_back("The inputs state different intervals (" + FileNameOf(stating->path) + ": " +
                         FormatSeconds(stating->header->m_fInterval) + " s, " + FileNameOf(input.path) + ": " +
                         FormatSeconds(interval) + " s): the joined header has no INTERVAL line");
      m_joined.keepInterval = false;
      break;
    }
  }

  // The navigation files of the inputs joined, in the inputs' order.
  std::vector<std::string> ordered;
  for (size_t index : order) ordered.push_back(m_inputs[index].path);
  m_navPlans = PlanNavJoins(ordered, request.output);
  if (m_navPlans.empty()) notices->push_back("no navigation files were found beside the inputs");
  std::vector<PlannedFile> written = {{request.output, FileRole::kObservationOutput, std::string()}};
  for (const NavJoinPlan& plan : m_navPlans) written.push_back({plan.output, FileRole::kNavigationOutput, std::string()});
  return written;
}

Status RinexJoinFormat::Write(JoinOutputs& outputs, JoinProgress& progress, Notices* notices) {
  Status status = WriteObservations(outputs, progress, notices);
  for (size_t k = 0; status.ok() && k < m_navPlans.size(); ++k)
    status = WriteNavigation(outputs, kObsOutput + 1 + k, m_navPlans[k], progress, notices);
  return status;
}

Status RinexJoinFormat::WriteObservations(JoinOutputs& outputs, JoinProgress& progress, Notices* notices) {
  std::string detail;
  TextWriter writer;  // closed before the outputs can discard their files
  std::FILE* stream = outputs.OpenStream(kObsOutput, "wb", &detail);
  if (stream == nullptr) return Status::IoError(detail);
  if (!writer.Adopt(stream, ObservationForm(m_request), m_request.output))
    return Status::IoError(CannotWrite(outputs, kObsOutput, writer));
  if (!WriteObsHeader(writer, *m_inputs[m_order.front()].header, m_joined))
    return Status::IoError(CannotWrite(outputs, kObsOutput, writer));
  for (size_t index : m_order) {
    Input& input = m_inputs[index];
    if (progress.IsCancelled()) return CancelledStatus();
    // The set-up it changes goes before any record of its own (a first
    // epoch left out included).
    for (const std::string& line : input.setupRecord) writer.WriteLine(line);
    if (writer.Failed()) return Status::IoError(CannotWrite(outputs, kObsOutput, writer));
    if (!OpenInput(input, true))
      return Status::IoError(FileNameOf(input.path) + " cannot be opened to copy its data (" + input.path + ")");
    const RinexObsHeader& header = *input.header;
    // Every record is checked on its way through: the damaged ones are left
    // out, each with a notice naming the file and the line.
    RinexRecordCheck check(header, FileNameOf(input.path), header.m_lines.size() + 1);
    // An input whose types are not the joined file's: its records go
    // through the rewrite into the union's layout.
    std::unique_ptr<ObsTypeRewriter> rewriter;
    if (input.rewrite) rewriter = std::make_unique<ObsTypeRewriter>(header, m_joined.types);
    CopyResult result = COPY_NO_HEADER_END;
    if (header.m_nDataStart != 0 && !input.skipFirst) {
      result = CopyTextRange(m_reader, writer, header.m_nDataStart, header.m_nDataEnd, progress, &check,
                             rewriter.get());
    } else if (header.m_nDataStart != 0) {
      // Around the record of its first epoch (the text it decodes to, for a
      // compact input): what comes before it (event records), then the rest.
      const RecordSpan& skipped = input.firstRecord;
      result = skipped.start > header.m_nDataStart
                   ? CopyTextRange(m_reader, writer, header.m_nDataStart, skipped.start, progress, &check,
                                   rewriter.get())
                   : COPY_DONE;
      check.PassOver(input.firstRecordLines, input.firstRecordTime);
      if (result == COPY_DONE)
        result = CopyTextRange(m_reader, writer, skipped.end, header.m_nDataEnd, progress, &check, rewriter.get());
    }
    for (std::string& notice : check.Notices()) notices->push_back(LeftOut(std::move(notice)));
    progress.FinishFile(m_reader.FileSize());
    const std::string readProblem = m_reader.Error();
    m_reader.Close();
    input.header.reset();
    input.standIn.reset();
    switch (result) {
      case COPY_DONE:
        break;
      case COPY_NO_HEADER_END:
        notices->push_back(
            LeftOut(FileNameOf(input.path) + " has no END OF HEADER line: none of its data lines were copied"));
        break;
      case COPY_READ_ERROR:
        return Status::IoError(FileNameOf(input.path) + " cannot be read (" + input.path + ")" +
                               (readProblem.empty() ? "" : ": " + readProblem));
      case COPY_WRITE_ERROR:
        return Status::IoError(CannotWrite(outputs, kObsOutput, writer));
      case COPY_CANCELLED:
        return CancelledStatus();
    }
  }
  if (!writer.Close()) return Status::IoError(CannotWrite(outputs, kObsOutput, writer));
  return Status::Ok();
}

Status RinexJoinFormat::WriteNavigation(JoinOutputs& outputs, size_t index, const NavJoinPlan& plan,
                                        JoinProgress& progress, Notices* notices) {
  std::string detail;
  TextWriter writer;  // closed before the outputs can discard their files
  std::FILE* stream = outputs.OpenStream(index, "wb", &detail);
  if (stream == nullptr) return Status::IoError(detail);
  // The navigation files take the observation file's compression, never
  // compact RINEX.
  codec::StreamForm form = ObservationForm(m_request);
  form.crxVersion = 0;
  if (!writer.Adopt(stream, form, plan.output)) return Status::IoError(CannotWrite(outputs, index, writer));
  std::string error;
  std::vector<std::string> leftOut;  // every notice of the navigation join tells of records left out
  const bool copied = JoinNavFiles(plan.sources, writer, m_reader, progress, leftOut, error);
  for (std::string& notice : leftOut) notices->push_back(LeftOut(std::move(notice)));
  if (!copied && progress.IsCancelled()) return CancelledStatus();
  if (!copied && writer.Failed()) return Status::IoError(CannotWrite(outputs, index, writer));
  if (!copied) return Status::IoError(error);
  if (!writer.Close()) return Status::IoError(CannotWrite(outputs, index, writer));
  return Status::Ok();
}
