/*
 * Holds fixed texts about the file list and turns a join's status into one line of text.
 */
#include "job/join_messages.h"

#include "io/file_env.h"
#include "io/path.h"
#include "join/status.h"

const char* const kMsgFewerThanTwo = "There are fewer than two files in the list, cannot join";
const char* const kMsgAlreadyInList = "File is already in the list.";
const char* const kMsgChangeTypeQuestion =
    "Changing the file type will clear all files selected. Proceed?";

std::string JoinStatusMessage(int status, unsigned maxGap) {
  switch (status) {
    case JOIN_OVERLAP:
      return "Files overlap, cannot join";
    case JOIN_GAP:
      // The status does not carry the limit, so the caller passes the one the join used: 120 gives
      // "more than 120 seconds apart".
      return "Files are more than " + std::to_string(maxGap) + " seconds apart, cannot join";
    case JOIN_RECEIVER_TYPE:
      return "Different receiver types in files, cannot join";
    case JOIN_CAPABILITIES:
      return "Different capabilities in files, cannot join";
    case JOIN_NAV_VERSION:
      return "Different nav versions in files, cannot join";
    case JOIN_CHAN_VERSION:
      return "Different chan versions in files, cannot join";
    case JOIN_IO_ERROR:
      return "An IO Error Occured. If Trimble-Rinex check for bad file Headers";
    case JOIN_LEFT_OUT:
      return "Nothing was joined: something would be left out (--strict)";
    default:
      // Any status without a case above ends here, so callers must take an empty string as no
      // message.
      return "";
  }
}

