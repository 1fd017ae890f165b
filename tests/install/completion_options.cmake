# Runs completion_test.sh with what PROGRAM --help shows: its options, and
# each option that takes one of a set of values with that set.
#   cmake -DPROGRAM=.../splicer-cli -DCOMPLETION=packaging/splicer-cli.bash-completion -P completion_options.cmake
cmake_policy(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/help_options.cmake)
splicer_help_text(${PROGRAM} help --help)
splicer_parse_help("${help}" options values subcommands choices)
list(LENGTH options count)
if(count LESS 4)
  message(FATAL_ERROR "${PROGRAM} --help shows ${count} options: not a help text this test reads (${options})")
endif()
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completion_test.sh ${COMPLETION} ${options} -- ${choices}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the bash completion is not in step with ${PROGRAM} --help")
endif()
