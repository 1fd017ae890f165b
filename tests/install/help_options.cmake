# What `PROGRAM --help' shows, for the tests that keep the manual page and the
# bash completion in step with it (included by man_options.cmake and
# completion_options.cmake).

# The options, the values of options that take one of a set, and the
# subcommands in a CLI11 help text:
#   -t,--type TEXT:{rinex,b,auto}   -> options -t --type, values rinex b auto,
#                                      choices -t=rinex,b,auto --type=rinex,b,auto
#   --crx Excludes: --no-crx        -> option --crx
#   Subcommands: / batch  ...       -> subcommand batch
# The choices (out_choices, optional) tell which option takes which values.
function(splicer_parse_help help out_options out_values out_subcommands)
  set(options "")
  set(values "")
  set(choices "")
  set(subcommands "")
  set(section "")
  string(REPLACE ";" "\\;" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z]+):[ ]*$")
      string(TOLOWER "${CMAKE_MATCH_1}" section)
    elseif(line MATCHES "^[ ]+(-.*)$")
      set(rest "${CMAKE_MATCH_1}")
      set(names "")
      while(rest MATCHES "^(-[-A-Za-z0-9_]+)(.*)$")
        list(APPEND names "${CMAKE_MATCH_1}")
        set(rest "${CMAKE_MATCH_2}")
        if(rest MATCHES "^,[ ]*(.*)$")
          set(rest "${CMAKE_MATCH_1}")
        else()
          break()
        endif()
      endwhile()
      list(APPEND options ${names})
      if(line MATCHES ":{([^}]*)}")
        set(set "${CMAKE_MATCH_1}")
        foreach(name IN LISTS names)
          list(APPEND choices "${name}=${set}")
        endforeach()
        string(REPLACE "," ";" set "${set}")
        list(APPEND values ${set})
      endif()
    elseif(section STREQUAL "subcommands" AND line MATCHES "^[ ]+([A-Za-z][-A-Za-z0-9_]*)")
      list(APPEND subcommands "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES options)
  list(REMOVE_DUPLICATES values)
  set(${out_options} "${options}" PARENT_SCOPE)
  set(${out_values} "${values}" PARENT_SCOPE)
  set(${out_subcommands} "${subcommands}" PARENT_SCOPE)
  if(ARGC GREATER 4)
    set(${ARGV4} "${choices}" PARENT_SCOPE)
  endif()
endfunction()

# The help text of PROGRAM with arguments (--help, or a subcommand and --help).
function(splicer_help_text program out)
  execute_process(COMMAND ${program} ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${program} ${ARGN} failed (${failed}): ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Everything that PROGRAM --help shows, and PROGRAM SUBCOMMAND --help for
# each subcommand: options and values in out_words, subcommands in
# out_subcommands.
function(splicer_program_words program out_words out_subcommands)
  splicer_help_text(${program} text --help)
  splicer_parse_help("${text}" words values subcommands)
  list(APPEND words ${values})
  foreach(sub IN LISTS subcommands)
    splicer_help_text(${program} text ${sub} --help)
    splicer_parse_help("${text}" sub_options sub_values sub_subcommands)
    list(APPEND words ${sub_options} ${sub_values})
  endforeach()
  list(REMOVE_DUPLICATES words)
  set(${out_words} "${words}" PARENT_SCOPE)
  set(${out_subcommands} "${subcommands}" PARENT_SCOPE)
endfunction()
