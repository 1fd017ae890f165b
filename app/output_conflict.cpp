/*
 * Collects the companion paths on both sides of a join, then compares each path to be written with
 * each path to be read. It returns at the first clash, so the message depends on the order of the
 * inputs.
 */
#include "app/output_conflict.h"

#include "bfile/efile.h"
#include "gps/gps_path.h"
#include "rinex/nav_file.h"

std::string FindOutputConflict(const std::string& output, const std::vector<std::string>& inputs,
                               bool rinex) {
  const std::string kind = rinex ? "navigation file" : "E-file";
  // The companions written beside the output, and those read beside each
  // input (as found on disk, whatever the letter case of their names).
  std::vector<std::string> outCompanions;
  std::vector<std::vector<std::string>> inCompanions(inputs.size());
  if (rinex) {
    for (const NavJoinPlan& plan : PlanNavJoins(inputs, output)) {
      outCompanions.push_back(plan.output);
      // Relies on plan.sources having an entry for each input, in the order of inputs. With three
      // inputs and two plans, each input gets two companions.
      for (size_t i = 0; i < inputs.size(); ++i) inCompanions[i].push_back(plan.sources[i].m_strNavPath);
    }
  } else {
    outCompanions.push_back(OutputEFilePath(output));
    for (size_t i = 0; i < inputs.size(); ++i) inCompanions[i].push_back(InputEFilePath(inputs[i]));
  }

  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    if (IsSameFile(output, input)) return output + " is one of the files to be joined.";
    for (const std::string& inCompanion : inCompanions[i]) {
      if (IsSameFile(output, inCompanion)) return output + " is the " + kind + " of " + input + ".";
    }
    for (const std::string& outCompanion : outCompanions) {
      if (IsSameFile(outCompanion, input))
        return "The output's " + kind + " " + outCompanion + " is one of the files to be joined.";
      // Companions are compared across plans too, so one plan's output cannot replace a file that
      // another plan reads.
      for (const std::string& inCompanion : inCompanions[i]) {
        if (IsSameFile(outCompanion, inCompanion))
          return "The output's " + kind + " " + outCompanion + " is the " + kind + " of " + input + ".";
      }
    }
  }
  return std::string();
}
