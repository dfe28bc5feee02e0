# mandoc -Tlint on a manual page, at the style level.  mandoc looks up each
# page named by .Xr in the manual database of the machine it runs on, and
# reports the ones that are not installed there: that says what the machine
# has, not what the page is, so those lines alone are let through.  Any
# other message, a warning or an error fails the check.
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed (Debian package mandoc)")
endif()
execute_process(COMMAND ${MANDOC} -Tlint -Wstyle ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(REGEX REPLACE "[^\n]*: STYLE: referenced manual not found: [^\n]*\n?" "" rest "${out}${err}")
string(STRIP "${rest}" rest)
# 0: nothing to say; 1: style suggestions only.
if(rc GREATER 1 OR NOT rest STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint -Wstyle ${PAGE} (exit ${rc}):\n${out}${err}")
endif()
