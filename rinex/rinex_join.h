// JoinRinexFiles: the worker that joins RINEX 2 observation files, recorded
// one after another by one receiver, into one observation file and their
// navigation files into one navigation file.
#ifndef SPLICER_RINEX_RINEX_JOIN_H
#define SPLICER_RINEX_RINEX_JOIN_H

// job: the JoinJob. Reads its m_pFiles, m_strOutput and m_nMaxGap (seconds),
// reports progress (input bytes read / observation bytes in all) and notices,
// and sets exactly one final status, its detail set before it. Returns 1
// after a completed join (JOIN_DONE), 0 otherwise.
//
// In order:
// 1. The output and its navigation file (NavFileName) are compared with every
//    listed input and every input's navigation file; the same file, however
//    spelled, refuses the join: JOIN_IO_ERROR; so does an output whose place
//    is taken by a folder or another file that is not a regular file.
//    An input or an input's navigation file that exists but cannot be opened
//    for reading (held by another program, no permission) refuses the join
//    as well, the detail naming it and the system's reason.
// 2. Each input's header is read. An input whose header is not accepted is
//    passed over with a notice naming it and the reason; if none is left:
//    JOIN_IO_ERROR. The rest are put in time order.
// 3. Neighbour pairs are checked (overlap, gap, receiver type, capability,
//    observation types, receiver version): the first failure is the status.
// 4. The observation output gets a header rebuilt from the earliest input
//    (with the latest input's time of last observation) and then the data
//    lines of every input (all lines after its "END OF HEADER"), in order,
//    unchanged but for line ends (CR LF). The navigation output gets the
//    inputs' navigation files in the same order (see JoinNavFiles).
// Both outputs are staged (StagedOutput: unnamed where the system allows)
// and put in place only when everything succeeded, right before JOIN_DONE: a
// refused, failed or cancelled join leaves no output and leaves files
// already at the output paths as they were. A cancel request is seen after
// the headers are read and after every block copied; it ends the join with
// JOIN_IO_ERROR and a detail saying it was cancelled. An input that cannot be opened or read for copying, and an output
// that cannot be created, written, closed or put in place, end the join with
// JOIN_IO_ERROR (the detail with the system's reason when an output cannot
// be put in place; a kept copy of an old output that cannot be removed after
// a completed join is a notice). Inputs are only read, and opened one at a
// time.
unsigned JoinRinexFiles(void* job);

#endif  // SPLICER_RINEX_RINEX_JOIN_H
