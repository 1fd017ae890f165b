# The version is said the same everywhere: `PROGRAM --version' prints
# "splicer-cli VERSION", followed by " (git REVISION)" when the sources are a
# git checkout (CHECKOUT), and the newest entry of the package's changelog is
# VERSION.
#   cmake -DPROGRAM=... -DVERSION=4.0 -DCHECKOUT=ON -DCHANGELOG=packaging/debian/changelog -P version_check.cmake
cmake_policy(VERSION 3.16)
set(failures "")
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE said RESULT_VARIABLE failed)
string(REPLACE "." "\\." version_regex "${VERSION}")
set(revision_regex " \\(git [0-9a-f]+(-dirty)?\\)")
if(CHECKOUT)
  set(regex "^splicer-cli ${version_regex}${revision_regex}\n$")
else()
  set(regex "^splicer-cli ${version_regex}(${revision_regex})?\n$")
endif()
if(failed OR NOT said MATCHES "${regex}")
  list(APPEND failures "${PROGRAM} --version said '${said}' (status ${failed}), not 'splicer-cli ${VERSION}'"
                       " with the git revision when built from a checkout")
endif()
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^splicer \\(${version_regex}\\) ")
  list(APPEND failures "the newest entry of ${CHANGELOG} is '${first}', not version ${VERSION}")
endif()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "version ${VERSION}: ${said}")
