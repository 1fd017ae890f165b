// splicer-cli batch: the files of many stations, found in files and folders,
// joined into one file per station and period (batch/batch_plan.h), several
// joins at a time; or, with --plan, the single joins as command lines.
#ifndef SPLICER_CLI_CLI_BATCH_H
#define SPLICER_CLI_CLI_BATCH_H

// argv[0] is "batch", the rest its options and paths; program is how
// splicer-cli was called (the planned command lines start with it). Prints
// a line per group and a summary on standard output, progress and notices
// on standard error. Returns 0 when every group was joined or skipped (its
// output exists, or it has one input only), 1 when any was refused or
// failed or an input could not be read, 64 for wrong usage, 128 + n when
// signal n stopped it.
int RunBatchCommand(int argc, char** argv, const char* program);

#endif  // SPLICER_CLI_CLI_BATCH_H
