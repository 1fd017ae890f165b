// The two inputs a refused join names, found among the listed inputs, and
// the refusal's detail with each of them named so that the user can tell it
// from another listed input of the same name.
//
// The join names files by their names alone, the earlier of the two first:
// "SITE1.05O ends 2005-04-02 00:59:30, SITE2.05O begins ...", "BSITEA.001
// receiver type ..., BSITEB.001 receiver type ...". Two listed inputs may
// carry one name in different folders; the times the dialog has read then
// tell which two were meant.
//
// Standard C++ only.
#ifndef SPLICER_APP_REFUSAL_NAMES_H
#define SPLICER_APP_REFUSAL_NAMES_H

#include <string>
#include <vector>

// One listed input: its path and, where known, its first and last
// observation as the join's messages write them ("" when not known).
struct ListedInput {
  std::string path;
  std::string firstText;
  std::string lastText;
};

// List indices of the two inputs a refusal names, the one named first in
// first; -1 where none could be told.
struct RefusedPair {
  int first = -1;
  int second = -1;
};

// The two inputs detail names: its first two mentions of a listed input's
// file name (letter case as listed; a name counts only where it stands
// alone, not inside a longer name). Where several inputs carry a mentioned
// name, the pair is chosen whose first's last observation and second's
// first observation both stand in detail, else the pair that follow each
// other in time order, else the first listed candidates. Both -1 when
// detail names fewer than two listed inputs.
RefusedPair FindRefusedPair(const std::string& detail, const std::vector<ListedInput>& inputs);

// detail with the two mentions FindRefusedPair used written as the inputs'
// full paths where another listed input has the same file name; detail
// unchanged when no name is shared or the pair is not known.
std::string NameRefusedFiles(const std::string& detail, const std::vector<ListedInput>& inputs,
                             const RefusedPair& pair);

#endif  // SPLICER_APP_REFUSAL_NAMES_H
