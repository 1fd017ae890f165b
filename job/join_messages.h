// The messages the user sees for the final status of a join, shared by the
// dialog and the command line.
#ifndef SPLICER_JOB_JOIN_MESSAGES_H
#define SPLICER_JOB_JOIN_MESSAGES_H

#include <string>
#include <vector>

// The message for status, with maxGap (seconds) in the gap message. Empty for
// JOIN_DONE and for any value that has no message (the list is cleared then).
std::string JoinStatusMessage(int status, unsigned maxGap);

// Texts of the join command besides the status messages.
extern const char* const kMsgFewerThanTwo;    // fewer than two files listed
extern const char* const kMsgAlreadyInList;   // a duplicate input
extern const char* const kMsgChangeTypeQuestion;

#endif  // SPLICER_JOB_JOIN_MESSAGES_H
