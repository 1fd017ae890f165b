# The version of every program comes from one place: project(Splicer VERSION)
# in the top CMakeLists.txt. Programs include
#   splicer_version.h   SPLICER_VERSION, "4.0" (written when configuring)
#   splicer_revision.h  SPLICER_REVISION, the git revision of the sources, or
#                       "" outside a git checkout (written at every build, by
#                       cmake/revision.cmake, so that a new commit shows
#                       without configuring again; rewritten only when it
#                       changes, so that nothing else is rebuilt)
# by linking splicer_version.
set(SPLICER_VERSION_DIR ${CMAKE_BINARY_DIR}/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/splicer_version.h.in ${SPLICER_VERSION_DIR}/splicer_version.h @ONLY)
add_custom_target(splicer_revision
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${SPLICER_VERSION_DIR}/splicer_revision.h
          -P ${CMAKE_CURRENT_LIST_DIR}/revision.cmake
  BYPRODUCTS ${SPLICER_VERSION_DIR}/splicer_revision.h
  VERBATIM)
add_library(splicer_version INTERFACE)
target_include_directories(splicer_version INTERFACE ${SPLICER_VERSION_DIR})
