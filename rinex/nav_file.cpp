#include "rinex/nav_file.h"

#include <string_view>

#include "io/file_env.h"
#include "io/path.h"
#include "io/progress.h"
#include "rinex/nav_records.h"
#include "io/text_reader.h"
#include "io/text_writer.h"

namespace {


// True when text (a file's first bytes) starts as a gzip, compress (.Z) or
// bzip2 stream does: such a file reaches the join undecoded only where the
// reader does not decompress it.
bool LooksCompressed(const char* text, size_t length) {
  const std::string_view start(text, length);
  return start.substr(0, 2) == "\x1f\x8b" || start.substr(0, 2) == "\x1f\x9d" ||
         (start.substr(0, 3) == "BZh" && length > 3 && text[3] >= '1' && text[3] <= '9');
}

constexpr std::string_view kHeaderEnd = "END OF HEADER";
constexpr std::string_view kLineEnd = "\r\n";
// Records longer than this are copied without being compared: memory stays
// bounded whatever the input.
constexpr size_t kMaxRecordBytes = size_t{64} << 10;
// Progress is handed on after about this many bytes read.
constexpr uint64_t kReportEvery = uint64_t{256} << 10;
// Up to this many missing navigation files get a notice each; more share one.
constexpr size_t kMissingListedOneByOne = 5;

enum FileOutcome {
  FILE_COPIED,
  FILE_EMPTY,
  FILE_NO_HEADER_END,
  FILE_NOT_NAVIGATION,
  FILE_COMPRESSED,
  FILE_OTHER_VERSION,
  FILE_READ_ERROR,
  FILE_WRITE_ERROR,
  FILE_CANCELLED
};

// The join of one kind's navigation files into one output, file by file.
class NavJoin {
 public:
  NavJoin(TextWriter& out, TextReader& reader, const JoinProgress& progress)
      : m_out(out), m_reader(reader), m_progress(progress) {}

  // Copies the open reader's file as JoinNavFiles says; version receives its
  // first line's reading.
  FileOutcome CopyFile(NavVersionLine& version);
  // The version line of the file that gave the header.
  const NavVersionLine& HeaderVersion() const { return m_headerVersion; }

 private:
  void Write(const char* data, size_t size) { m_out.Write(data, size); }
  void WriteLineEnd() { Write(kLineEnd.data(), kLineEnd.size()); }
  // Adds a piece of a data line to the current record (newline: the piece
  // ends its line).
  void AddToRecord(const TextPiece& piece);
  // Writes the current record unless it was written before.
  void EndRecord();
  // False once the join is cancelled.
  bool ReportProgress();

  TextWriter& m_out;
  TextReader& m_reader;
  const JoinProgress& m_progress;
  RecordSet m_written;
  NavVersionLine m_headerVersion;
  bool m_bHaveHeader = false;
  std::string m_record;       // the record being read, line ends CR LF
  bool m_bStreaming = false;  // the current record goes straight to the output
  uint64_t m_nReported = 0;
};

void NavJoin::AddToRecord(const TextPiece& piece) {
  if (m_bStreaming) {
    Write(piece.text, piece.length);
    if (piece.newline) WriteLineEnd();
    return;
  }
  m_record.append(piece.text, piece.length);
  if (piece.newline) m_record.append(kLineEnd);
  if (m_record.size() > kMaxRecordBytes) {
    Write(m_record.data(), m_record.size());
    m_record.clear();
    m_bStreaming = true;
  }
}

void NavJoin::EndRecord() {
  if (!m_record.empty() && m_written.Insert(m_record)) Write(m_record.data(), m_record.size());
  m_record.clear();
  m_bStreaming = false;
}

bool NavJoin::ReportProgress() {
  if (m_reader.SourceOffset() - m_nReported < kReportEvery) return true;
  m_nReported = m_reader.SourceOffset();
  return m_progress.Report(m_nReported);
}

FileOutcome NavJoin::CopyFile(NavVersionLine& version) {
  m_nReported = 0;
  TextPiece piece;
  if (!m_reader.ReadPiece(piece)) return m_reader.Failed() ? FILE_READ_ERROR : FILE_EMPTY;
  if (LooksCompressed(piece.text, piece.length)) return FILE_COMPRESSED;
  version = ParseNavVersionLine(piece.text, piece.length);
  if (version.NotNavigation()) return FILE_NOT_NAVIGATION;
  const NavSyntax syntax = version.syntax;
  if (m_bHaveHeader && syntax != NAV_SYNTAX_UNKNOWN && m_headerVersion.syntax != NAV_SYNTAX_UNKNOWN &&
      syntax != m_headerVersion.syntax)
    return FILE_OTHER_VERSION;
  const bool writeHeader = !m_bHaveHeader;
  if (writeHeader) {
    m_bHaveHeader = true;
    m_headerVersion = version;
  }
  bool inHeader = true;
  bool headerEndSeen = false;  // in the line that ends the header
  bool lineStart = true;
  m_bStreaming = syntax == NAV_SYNTAX_UNKNOWN;
  do {
    if (inHeader) {
      if (writeHeader) {
        Write(piece.text, piece.length);
        if (piece.newline) WriteLineEnd();
      }
      headerEndSeen =
          headerEndSeen || std::string_view(piece.text, piece.length).find(kHeaderEnd) != std::string_view::npos;
      inHeader = !(headerEndSeen && piece.newline);
    } else {
      if (lineStart && StartsNavRecord(syntax, piece.text, piece.length)) {
        EndRecord();
        m_bStreaming = syntax == NAV_SYNTAX_UNKNOWN;
      }
      AddToRecord(piece);
    }
    lineStart = piece.newline;
    if (m_out.Failed()) return FILE_WRITE_ERROR;
    if (!ReportProgress()) return FILE_CANCELLED;
  } while (m_reader.ReadPiece(piece));
  if (m_reader.Failed()) return FILE_READ_ERROR;
  if (!lineStart) {
    // The last line has no line end: it gets one.
    if (inHeader) {
      if (writeHeader) WriteLineEnd();
    } else {
      AddToRecord(TextPiece{"", 0, true});
    }
  }
  EndRecord();
  if (m_out.Failed()) return FILE_WRITE_ERROR;
  if (!m_progress.Report(m_reader.SourceOffset())) return FILE_CANCELLED;
  if (inHeader && !headerEndSeen && !writeHeader) return FILE_NO_HEADER_END;
  return FILE_COPIED;
}

std::string VersionText(const NavVersionLine& version) {
  return version.version.empty() ? std::string("of no known version") : "RINEX " + version.version;
}

}  // namespace

std::string NavFileFinder::Find(const std::string& obsPath) {
  const std::string navPath = NavFileName(obsPath);
  const std::string found = m_finder.FindOne(navPath);
  return found.empty() ? navPath : found;
}

std::vector<NavJoinPlan> PlanNavJoins(const std::vector<std::string>& obsInputs, const std::string& obsOutput) {
  NavCompanionFinder finder;
  std::vector<std::vector<NavCompanion>> found;
  bool any[NAV_KIND_COUNT] = {};
  for (const std::string& input : obsInputs) {
    found.push_back(finder.Find(input));
    for (const NavCompanion& companion : found.back()) any[companion.kind] = true;
  }
  std::vector<NavJoinPlan> plans;
  for (int k = 0; k < NAV_KIND_COUNT; ++k) {
    const NavKind kind = static_cast<NavKind>(k);
    if (!any[kind]) continue;
    NavJoinPlan plan{kind, NavOutputName(obsOutput, kind), {}};
    for (size_t i = 0; i < obsInputs.size(); ++i) {
      std::string navPath;
      for (const NavCompanion& companion : found[i])
        if (companion.kind == kind) navPath = companion.path;
      if (navPath.empty()) {
        for (const NavCompanion& name : NavCompanionNames(obsInputs[i])) {
          if (name.kind == kind) {
            navPath = name.path;
            break;
          }
        }
      }
      plan.sources.push_back({obsInputs[i], navPath});
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

bool JoinNavFiles(const std::vector<NavSource>& sources, TextWriter& out, TextReader& reader, JoinProgress& progress,
                  std::vector<std::string>& notices, std::string& error) {
  NavJoin join(out, reader, progress);
  std::vector<std::string> missing;  // one notice each, or one for them all
  std::vector<std::string> missingNames;
  for (const NavSource& source : sources) {
    const std::string& navPath = source.m_strNavPath;
    const std::string name = FileNameOf(navPath);
    if (!reader.Open(navPath)) {
      const std::string kind = NotARegularFile(navPath);
      missing.push_back(name + " " + (kind.empty() ? "not found" : kind) + ": the navigation records of " +
                        FileNameOf(source.m_strObsPath) + " are missing from the joined navigation file");
      missingNames.push_back(name);
      continue;
    }
    NavVersionLine version;
    const FileOutcome outcome = join.CopyFile(version);
    progress.FinishFile(reader.FileSize());
    const std::string readProblem = reader.Error();
    reader.Close();
    switch (outcome) {
      case FILE_COPIED:
      case FILE_EMPTY:  // an empty file supplies no header: the next one with content does
        break;
      case FILE_NO_HEADER_END:
        notices.push_back(name + " has no END OF HEADER line: none of its records were copied");
        break;
      case FILE_NOT_NAVIGATION:
        notices.push_back(name + " is not a navigation file (type " + std::string(1, version.type) +
                          " in its first line): none of its records were copied");
        break;
      case FILE_COMPRESSED:
        notices.push_back(name + " is compressed and cannot be read as it is: none of its records were copied");
        break;
      case FILE_OTHER_VERSION:
        notices.push_back(name + " is " + VersionText(version) + " navigation data, the joined navigation file " +
                          VersionText(join.HeaderVersion()) + ": none of its records were copied");
        break;
      case FILE_READ_ERROR:
        error = name + " cannot be read" + (readProblem.empty() ? "" : ": " + readProblem);
        return false;
      case FILE_WRITE_ERROR:
        error = "the joined navigation file cannot be written";
        return false;
      case FILE_CANCELLED:
        error = "the join was cancelled";
        return false;
    }
  }
  if (!sources.empty() && missing.size() == sources.size()) {
    notices.push_back("No navigation file was found: the joined navigation file is empty");
  } else if (missing.size() <= kMissingListedOneByOne) {
    notices.insert(notices.end(), missing.begin(), missing.end());
  } else {
    std::string names;
    for (size_t i = 0; i < kMissingListedOneByOne; ++i) names += (i ? ", " : "") + missingNames[i];
    notices.push_back(std::to_string(missing.size()) + " navigation files were not found (" + names + " and " +
                      std::to_string(missing.size() - kMissingListedOneByOne) +
                      " more): their inputs' navigation records are missing from the joined navigation file");
  }
  return true;
}
