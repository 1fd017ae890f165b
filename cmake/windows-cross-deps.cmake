# What a Windows cross build takes from the Debian build machine: the
# header-only CLI11 (only its own folder is put on the include path, never
# /usr/include, whose C library headers are Linux's) and GoogleTest, built
# from Debian's sources with the cross compiler.
set(SPLICER_CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's header folder")
if(NOT EXISTS ${SPLICER_CLI11_HEADERS}/CLI.hpp)
  message(FATAL_ERROR "CLI11 not found in ${SPLICER_CLI11_HEADERS} (scripts/setup.sh installs libcli11-dev)")
endif()
set(cli11_include ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${cli11_include})
file(CREATE_LINK ${SPLICER_CLI11_HEADERS} ${cli11_include}/CLI SYMBOLIC)
add_library(splicer_cli11 INTERFACE)
target_include_directories(splicer_cli11 SYSTEM INTERFACE ${cli11_include})
add_library(CLI11::CLI11 ALIAS splicer_cli11)

if(SPLICER_BUILD_TESTS)
  set(SPLICER_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${SPLICER_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${SPLICER_GOOGLETEST_SOURCE} (scripts/setup.sh installs googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SPLICER_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
