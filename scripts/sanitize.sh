#!/usr/bin/env bash
# scripts/sanitize.sh: builds the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report ends the test that made it) and runs
# it with ctest; then builds the tests of the join job, the two join workers,
# the fault tests, the threaded streams and the text reader and writer (with
# the job thread they share) and the compressed joins (their stand-ins made
# two at a time) with ThreadSanitizer and runs them. Fails on any
# test failure or sanitizer report. The Qt application is left out.
#
# Build folders: build-rel-asan and build-rel-tsan (SPLICER_ASAN_BUILD_DIR,
# SPLICER_TSAN_BUILD_DIR to change them).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
asan="${SPLICER_ASAN_BUILD_DIR:-$top/build-rel-asan}"
tsan="${SPLICER_TSAN_BUILD_DIR:-$top/build-rel-tsan}"
jobs="$(nproc)"

"$top/scripts/setup.sh"

configure() {  # folder, sanitizer flags
  cmake -S "$top" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLICER_BUILD_APP=OFF \
    -DCMAKE_CXX_FLAGS="$2 -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" >/dev/null
}

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
configure "$asan" "-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake --build "$asan" -j"$jobs" >/dev/null
ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$asan" --output-on-failure -j"$jobs"

echo "== ThreadSanitizer: the join job, the workers, the fault tests, the threaded streams, text reading and writing, stand-ins, the block pool"
configure "$tsan" "-fsanitize=thread"
tsan_targets=(batch_batch_run_test job_join_job_test job_join_messages_test rinex_rinex_join_test bfile_bfile_join_test
  faults_rinex_faults_test faults_bfile_faults_test io_compression_test io_pipe_stream_test io_text_reader_test
  io_text_writer_test io_job_thread_test io_open_stream_test rinex_compressed_join_test io_byte_buffer_test
  io_ordered_work_test)
cmake --build "$tsan" -j"$jobs" --target "${tsan_targets[@]}" >/dev/null
# Tests of targets not built here are listed as <target>_NOT_BUILT: leave them
# out, and the tests of the installed files (Install...), which need them all.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  ctest --test-dir "$tsan" --output-on-failure -j"$jobs" -E '_NOT_BUILT$|^Install'
