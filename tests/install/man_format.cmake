# A manual page that groff formats without a warning (what `man --warnings'
# and lintian report).
#   cmake -DPAGE=docs/splicer-cli.1 -P man_format.cmake
cmake_policy(VERSION 3.16)
find_program(groff groff)
if(NOT groff)
  message(FATAL_ERROR "groff is missing (scripts/setup.sh installs groff-base)")
endif()
execute_process(COMMAND ${groff} -man -ww -z -Tutf8 ${PAGE}
                OUTPUT_VARIABLE out ERROR_VARIABLE warnings RESULT_VARIABLE failed)
if(failed OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${failed}):\n${warnings}")
endif()
