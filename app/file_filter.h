// The open-file dialog's filters: the text of each file type, and its
// conversion from the two-bar form to the form of Qt's file dialogs.
#ifndef SPLICER_APP_FILE_FILTER_H
#define SPLICER_APP_FILE_FILTER_H

#include <string>

// The filter of the open-file dialog for a file type (IDC_BFILES or
// IDC_RINEX; any other value gets the B-file filter), in the two-bar form:
// description and patterns alternate, separated by "|", ended by "||".
const char* FilterForFileType(int fileType);

// filter turned into Qt's form: one "description (patterns)" per pair,
// patterns separated by blanks, pairs separated by ";;". Descriptions keep
// their text (blanks around them trimmed); patterns are split at ";" and
// blanks. A pair whose patterns are empty is dropped; an empty or
// pattern-less filter gives "".
std::string QtFilterFromBars(const std::string& filter);

#endif  // SPLICER_APP_FILE_FILTER_H
