# gzip -9n INPUT > OUTPUT
#   cmake -DGZIP=/usr/bin/gzip -DINPUT=... -DOUTPUT=... -P gzip.cmake
cmake_policy(VERSION 3.16)
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip of ${INPUT} failed: ${failed}")
endif()
