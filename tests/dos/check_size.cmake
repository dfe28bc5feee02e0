# cmake -DFILE=<file> -DLIMIT=<bytes> -P check_size.cmake: fails unless the
# file exists and is smaller than LIMIT bytes.
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE} does not exist")
endif()
file(SIZE "${FILE}" size)
if(NOT size LESS LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, the limit is below ${LIMIT}")
endif()
message(STATUS "${FILE}: ${size} bytes, limit below ${LIMIT}")
