// Telling a join's kind of file from the files themselves.
#ifndef SPLICER_JOIN_DETECT_H
#define SPLICER_JOIN_DETECT_H

#include <string>

#include "join/request.h"

// The kind of file by its first bytes: a RINEX observation file's first line
// (plain, or under compression or compact RINEX) carries "RINEX VERSION /
// TYPE"; a B-file starts with "Version" in any letter case. kAuto when
// neither, when the file cannot be read, and for a folder, device or FIFO
// (never opened: a FIFO would block).
FileKind DetectKind(const std::string& path);

#endif  // SPLICER_JOIN_DETECT_H
