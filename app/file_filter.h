// The open-file dialog's filters: the text of each file type, its conversion
// from the two-bar form to the form of Qt's file dialogs, and the test of a
// file name against a type's first filter (for files and folders dropped on
// the list).
#ifndef SPLICER_APP_FILE_FILTER_H
#define SPLICER_APP_FILE_FILTER_H

#include <string>

// The filter of the open-file dialog for a file type (IDC_BFILES or
// IDC_RINEX; any other value gets the B-file filter), in the two-bar form:
// description and patterns alternate, separated by "|", ended by "||". The
// first filter shows every input form of the type, the specific ones follow,
// "All files" last. Each description names its patterns once, in short;
// patterns are written in lower case and meant in any letter case.
const char* FilterForFileType(int fileType);

// filter turned into Qt's form: one "description (patterns)" per pair,
// patterns separated by blanks, pairs separated by ";;". Descriptions keep
// their text (blanks around them trimmed); patterns are split at ";" and
// blanks. A pair whose patterns are empty is dropped; an empty or
// pattern-less filter gives "". anyLetterCase writes each letter of a
// pattern as a set of both its cases ("*.obs" -> "*.[oO][bB][sS]"), for file
// dialogs that compare names with their letter case; the dialog then hides
// the patterns (they are named in the description already).
std::string QtFilterFromBars(const std::string& filter, bool anyLetterCase = false);

// True when the file name of path (its folder left aside) matches a pattern
// of the first filter of fileType, in any letter case: a file the open
// dialog shows by default.
bool MatchesFileType(const std::string& path, int fileType);

// MatchesFileType, less the RINEX navigation files that the first RINEX
// filter shows with the observation files (long names of type "N",
// "..._MN.rnx", "..._GN.rnx.gz"): the files of a folder that are inputs of
// fileType.
bool IsInputOfType(const std::string& path, int fileType);

#endif  // SPLICER_APP_FILE_FILTER_H
