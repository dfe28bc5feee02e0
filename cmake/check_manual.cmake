# mandoc -Tlint on a manual page, at the style level.  At that level mandoc
# also looks up each page named by .Xr in the manual database, which would
# make the check depend on what the machine has installed; it is pointed at
# an empty manual tree instead, where every such lookup fails the same way
# everywhere, and those lines alone are let through.  Any other message, a
# style suggestion, a warning or an error, fails the check.
# Usage: cmake -DMANDOC=... -DPAGE=... -DWORK=<scratch folder> -P check_manual.cmake
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed (Debian package mandoc)")
endif()
set(empty ${WORK}/no-manuals)
file(MAKE_DIRECTORY ${empty})
execute_process(COMMAND ${MANDOC} -Tlint -Wstyle -M ${empty} ${PAGE} RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[^\n]*: STYLE: referenced manual not found: [^\n]*\n?" "" rest "${out}${err}")
string(STRIP "${rest}" rest)
# 0: nothing to say; 1: style suggestions only.
if(rc GREATER 1 OR NOT rest STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint -Wstyle ${PAGE} (exit ${rc}):\n${out}${err}")
endif()
