# Writes OUTPUT, a header defining SPLICER_REVISION: the abbreviated commit of
# the git checkout SOURCE_DIR ("1a2b3c4d5e", with "-dirty" when tracked files
# differ from it), or "" when SOURCE_DIR is not the top of a git checkout or
# git is missing. OUTPUT is left untouched when its text would not change.
#   cmake -DSOURCE_DIR=... -DOUTPUT=.../splicer_revision.h -P revision.cmake
cmake_policy(VERSION 3.16)
set(revision "")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  get_filename_component(top "${top}" REALPATH)
  get_filename_component(source "${SOURCE_DIR}" REALPATH)
  # Sources unpacked inside some other checkout are not a checkout of theirs.
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse --short=10 HEAD
                    OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND commit MATCHES "^[0-9a-f]+$")
      set(revision ${commit})
      execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND NOT changes STREQUAL "")
        string(APPEND revision "-dirty")
      endif()
    endif()
  endif()
endif()

set(text "// The git revision of the sources, written at every build by cmake/revision.cmake.
#ifndef SPLICER_REVISION_H
#define SPLICER_REVISION_H

#define SPLICER_REVISION \"${revision}\"

#endif  // SPLICER_REVISION_H
")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
