/*
 * Checks the files a join plans to read and write against each other and against what is on disk,
 * changing nothing. CheckPlan looks for clashes among the paths and for outputs whose place is
 * taken by something other than a regular file, while CheckReadable tries the files to be read;
 * both stop at the first problem and return it as an I/O error. ExistingOutputs refuses nothing
 * and just lists the outputs already there.
 */
#include "join/plan.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "io/file_env.h"
#include "io/path.h"

namespace {

// Any role but kEFileOfInput yields the navigation wording, so CheckPlan deals with kInput before
// calling this.
const char* CompanionWords(FileRole role) {
  return role == FileRole::kEFileOfInput ? "the E-file" : "the navigation file";
}

}  // namespace

std::string OutputWords(const PlannedFile& output) {
  const char* role = output.role == FileRole::kNavigationOutput ? "The navigation output "
                     : output.role == FileRole::kEFileOutput    ? "The output E-file "
                                                                : "The output ";
  return role + output.path;
}

Status CheckPlan(const JoinPlan& plan) {
  const std::vector<PlannedFile>& writes = plan.writes;
  // Each path looked at once, however many it is compared with.
  std::vector<std::string> paths;
  for (const PlannedFile& out : writes) paths.push_back(out.path);
  for (const PlannedFile& read : plan.reads) paths.push_back(read.path);
  // The keys come in the order of paths, outputs first: with 2 writes and 3 reads, keys 0 and 1
  // are the outputs and readKeys starts at key 2. Changing the order of the two loops above would
  // break both pointers.
  const std::vector<FileKey> keys = KeysOfFiles(paths);
  const FileKey* writeKeys = keys.data();
  const FileKey* readKeys = keys.data() + writes.size();
  for (size_t i = 0; i < writes.size(); ++i) {
    // Starts after i, so each pair is compared once and no output is compared with itself.
    for (size_t k = i + 1; k < writes.size(); ++k) {
      if (IsSameFile(writeKeys[i], writeKeys[k])) {
        std::string second = OutputWords(writes[k]);
        // OutputWords begins with a capital T, which is lowered here because the words now stand
        // in mid-sentence.
        second[0] = 't';
        return Status::IoError(OutputWords(writes[i]) + " and " + second + " are the same file");
      }
    }
  }
  for (size_t i = 0; i < writes.size(); ++i) {
    const PlannedFile& out = writes[i];
    for (size_t k = 0; k < plan.reads.size(); ++k) {
      const PlannedFile& read = plan.reads[k];
      if (!IsSameFile(writeKeys[i], readKeys[k])) continue;
      if (read.role == FileRole::kInput)
        return Status::IoError(OutputWords(out) + " is the input " + FileNameOf(read.path));
      return Status::IoError(OutputWords(out) + " is " + FileNameOf(read.path) + ", " + CompanionWords(read.role) +
                             " of the input " + FileNameOf(read.input));
    }
  }
  // A folder in an output's place would only be found when the outputs are
  // put in place, after another one has replaced its file; a device or a
  // FIFO must never be replaced.
  for (const PlannedFile& out : writes) {
    const std::string kind = NotARegularFile(out.path);
    if (!kind.empty()) return Status::IoError(OutputWords(out) + " " + kind);
  }
  return Status::Ok();
}

std::vector<std::string> ExistingOutputs(const JoinPlan& plan) {
  std::vector<std::string> existing;
  for (const PlannedFile& out : plan.writes) {
    std::error_code ec;
    // With an error code the call does not throw; a path whose state cannot be determined counts
    // as not existing and is left off the list.
    if (std::filesystem::exists(FsPath(out.path), ec)) existing.push_back(out.path);
  }
  return existing;
}

Status CheckReadable(const JoinPlan& plan) {
  for (const PlannedFile& read : plan.reads) {
    const std::string problem = ReadProblem(read.path);
    if (!problem.empty())
      return Status::IoError(FileNameOf(read.path) + " cannot be opened: " + problem + " (" + read.path + ")");
  }
  return Status::Ok();
}
