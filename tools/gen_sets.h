// Whole sets of consecutive files, as the sample join and the benchmarks use
// them: hourly-style file names, each file continuing the one before at the
// set's interval.
#ifndef SPLICER_TOOLS_GEN_SETS_H
#define SPLICER_TOOLS_GEN_SETS_H

#include <string>
#include <vector>

struct RinexSetOptions {
  int files = 24;
  int epochsPerFile = 3600;
  double interval = 1.0;  // s
  int satellites = 11;
  std::vector<std::string> types = {"L1", "L2", "C1", "P2", "S1", "S2"};
  bool noTimeOfLastObs = false;
  std::string site = "SITE";
  // RINEX 3 (version 3.00 to 3.05): satellites and types above are not
  // used; each file is named SITE00ZZZ_R_YYYYDDDHHMM_PPP_FFF_MO.rnx, its
  // mixed navigation file ..._PPP_MN.rnx.
  double version = 2.11;
  std::string systems = "GREC";
  int satellitesPerSystem = 10;
  int signalsPerSystem = 4;
};

struct BFileSetOptions {
  int files = 24;
  int epochsPerFile = 3600;
  double interval = 1.0;  // s
  int satellites = 12;    // every epoch, capability L1CPL2P (3 records each)
  std::string site = "SITE";
};

// Write the sets into folder (which must exist). The observation files are
// named <site><day of year><hour letter>.<yy>o with their ...n navigation
// files (RINEX 3: long names, see RinexSetOptions); the B-files B<site><letter>.<day>, E-files E<site><letter>.<day>.
// *written receives the input files of a join (observation files, or
// B-files), in time order. False with *error set on a write failure.
bool WriteRinexSet(const std::string& folder, const RinexSetOptions& options,
                   std::vector<std::string>* written, std::string* error);
bool WriteBFileSet(const std::string& folder, const BFileSetOptions& options,
                   std::vector<std::string>* written, std::string* error);

// The README's samples: folder/rinex (3 pieces of 20 minutes at 30 s) and
// folder/bfile (3 pieces of 20 minutes at 30 s).
bool WriteSampleSets(const std::string& folder, std::vector<std::string>* written, std::string* error);

#endif  // SPLICER_TOOLS_GEN_SETS_H
