// JoinBFiles: the B-file join worker of a JoinJob.
#ifndef SPLICER_BFILE_BFILE_JOIN_H
#define SPLICER_BFILE_BFILE_JOIN_H

// job: the JoinJob (m_pFiles, m_strOutput, m_nMaxGap are read, without the
// lock, and must not change until the status leaves 0).
//
// Joins the input B-files (and their E-files) into the output B-file
// m_strOutput and its E-file (OutputEFilePath): the earliest input's 90-byte
// header, then every complete epoch of every input in order of their first
// epochs, byte for byte as stored (an "L1" header corrected to "CODEPHASE" is
// the one difference); the E-file gets every complete record of every input's
// E-file in the same order. Before anything is written, outputs that would be
// one of the files read are refused, an input B-file or E-file that exists
// but cannot be opened for reading (held by another program, no permission)
// refuses the join with JOIN_IO_ERROR naming it and the system's reason, and
// each pair of neighbours is tested (CheckNeighbours). Both outputs are
// staged (StagedOutput: unnamed where the system allows) and put in place
// only when everything succeeded, so a refused, failed or cancelled join
// leaves no output and an existing file at the output path as it was.
//
// Progress (64-bit byte counts, stored as a fraction) is set after every
// epoch; a cancel request stops the join there with JOIN_IO_ERROR and a
// detail saying it was cancelled. The detail names the files and what is wrong for every status but
// JOIN_DONE; notices tell of bytes dropped (a partial last epoch or E-file
// record) and of a kept copy of an old output that could not be removed.
// Sets exactly one final status, as its last act on the job, after
// every file it opened is closed and every temporary file removed. Returns 1
// after JOIN_DONE, else 0.
unsigned JoinBFiles(void* job);

#endif  // SPLICER_BFILE_BFILE_JOIN_H
