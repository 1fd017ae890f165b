#include "app/output_conflict.h"

#include "bfile/efile.h"
#include "gps/gps_path.h"
#include "rinex/nav_file.h"

std::string FindOutputConflict(const std::string& output, const std::vector<std::string>& inputs,
                               bool rinex) {
  const std::string kind = rinex ? "navigation file" : "E-file";
  const std::string outCompanion = rinex ? NavFileName(output) : OutputEFilePath(output);

  for (const std::string& input : inputs) {
    // The companion as found on disk, whatever the letter case of its name.
    const std::string inCompanion = rinex ? FindFileIgnoringCase(NavFileName(input)) : InputEFilePath(input);
    if (IsSameFile(output, input)) return output + " is one of the files to be joined.";
    if (IsSameFile(output, inCompanion)) return output + " is the " + kind + " of " + input + ".";
    if (IsSameFile(outCompanion, input))
      return "The output's " + kind + " " + outCompanion + " is one of the files to be joined.";
    if (IsSameFile(outCompanion, inCompanion))
      return "The output's " + kind + " " + outCompanion + " is the " + kind + " of " + input + ".";
  }
  return std::string();
}
