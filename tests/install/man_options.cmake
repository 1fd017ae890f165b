# Keeps a manual page in step with the program's help: every option, every
# value of an option that takes one of a set, and every subcommand that
# PROGRAM --help (and PROGRAM SUBCOMMAND --help) shows must be named in PAGE.
#   cmake -DPROGRAM=.../splicer-cli -DPAGE=docs/splicer-cli.1 -P man_options.cmake
# With -DMODE=self-test it shows instead that the check finds each of them
# missing: for each word of the help, a copy of the page without that word
# must fail naming exactly that word; and a help text with an option and a
# subcommand the page does not know must fail naming both.
cmake_policy(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/help_options.cmake)

# The page's text as a reader sees it: without comment lines, font changes
# and escapes, "\-" as "-". Framed by newlines so that every word has a
# character either side.
function(splicer_page_text page out)
  file(STRINGS ${page} lines)
  set(text "\n")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.\\\\\"")
      continue()
    endif()
    string(APPEND text "${line}\n")
  endforeach()
  string(REPLACE "\\-" "-" text "${text}")
  string(REGEX REPLACE "\\\\f[BIRP]" "" text "${text}")
  string(REGEX REPLACE "\\\\\\((dq|lq|rq)" "\"" text "${text}")
  string(REPLACE "\\&" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# word as a regular expression that matches it alone, not inside a longer
# option or word ("-t" is not found in "--type", "b" not in "bz2").
function(splicer_word_regex word out)
  string(REGEX REPLACE "([][.+*?^$()|\\\\])" "\\\\\\1" quoted "${word}")
  set(${out} "([^-A-Za-z0-9_])${quoted}([^-A-Za-z0-9_])" PARENT_SCOPE)
endfunction()

function(splicer_missing_words text words out)
  set(missing "")
  foreach(word IN LISTS words)
    splicer_word_regex("${word}" regex)
    if(NOT text MATCHES "${regex}")
      list(APPEND missing "${word}")
    endif()
  endforeach()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# text without any mention of word.
function(splicer_without_word text word out)
  splicer_word_regex("${word}" regex)
  while(text MATCHES "${regex}")
    string(REGEX REPLACE "${regex}" "\\1\\2" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(required PROGRAM PAGE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "usage: cmake -DPROGRAM=... -DPAGE=... [-DMODE=self-test] -P man_options.cmake")
  endif()
endforeach()
get_filename_component(page_name ${PAGE} NAME)
splicer_page_text(${PAGE} page)
splicer_program_words(${PROGRAM} words subcommands)
list(APPEND words ${subcommands})
list(LENGTH words count)
if(count LESS 4)
  message(FATAL_ERROR "${PROGRAM} --help shows ${count} options: not a help text this test reads (${words})")
endif()

if(NOT MODE STREQUAL "self-test")
  splicer_missing_words("${page}" "${words}" missing)
  if(missing)
    string(REPLACE ";" " " missing "${missing}")
    message(FATAL_ERROR "${page_name} does not name what ${PROGRAM} --help shows: ${missing}\n"
                        "Describe them in ${PAGE}.")
  endif()
  message(STATUS "${page_name} names all ${count} options, values and subcommands of the help")
  return()
endif()

set(failures "")
foreach(word IN LISTS words)
  splicer_without_word("${page}" "${word}" cut)
  splicer_missing_words("${cut}" "${words}" missing)
  if(NOT missing STREQUAL word)
    list(APPEND failures "without ${word} the check finds missing: '${missing}'")
  endif()
endforeach()
set(help "Usage: splicer-cli [OPTIONS] inputs... [SUBCOMMAND]

Options:
  -h,--help                   Print this help message and exit
  -s,     --strict            Refuse any notice
  --mode TEXT:{fast,slow-and-sure}
                              Mode
Subcommands:
  batch                       Joins the sets a list names
")
splicer_parse_help("${help}" options values subs)
splicer_missing_words("\n-h --help\n" "${options};${values};${subs}" missing)
string(REPLACE ";" " " missing_text "${missing}")
if(NOT missing STREQUAL "-s;--strict;--mode;fast;slow-and-sure;batch")
  list(APPEND failures "a help text with --strict, --mode and batch: the check finds missing '${missing_text}'")
endif()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "each of the ${count} words of the help, left out of ${page_name}, fails the check")
