// RTKLIB's convbin as a reader of the files the joins write: found on the
// PATH, run with its console caught, its summary read.
#ifndef SPLICER_TESTS_SUPPORT_CONVBIN_H
#define SPLICER_TESTS_SUPPORT_CONVBIN_H

#include <string>

#include "support/test_files.h"

namespace testing_support {

// convbin is on the PATH.
bool HaveConvbin();
// Runs convbin with args (a command line's text, paths quoted by the
// caller); returns its console text. A failing run fails the test.
std::string Convbin(const std::string& args, const TempDir& dir);
// The epoch count of convbin's last summary ("... O=N"); -1 for none.
int EpochsRead(const std::string& console);

}  // namespace testing_support

#endif  // SPLICER_TESTS_SUPPORT_CONVBIN_H
