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

# Every section heading the source names, wherever in a line it stands,
# must be a heading of the rendered page: ".Sh" that does not begin its
# line is only text, which the lint above does not see, and the section is
# lost in the running text before it.
execute_process(COMMAND ${MANDOC} -Tascii ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE shown
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mandoc -Tascii ${PAGE} (exit ${rc}):\n${err}")
endif()
# Bold and underline are overstruck with backspaces.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" shown "${shown}")
file(READ ${PAGE} source)
string(REGEX MATCHALL "\\.Sh [^\n]+" named "${source}")
if(NOT named)
  message(FATAL_ERROR "${PAGE} names no section heading")
endif()
foreach(heading IN LISTS named)
  string(REGEX REPLACE "^\\.Sh +" "" heading "${heading}")
  string(STRIP "${heading}" heading)
  string(FIND "${shown}" "\n${heading}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} names the section ${heading}, which the rendered page lacks "
                        "as a heading: its .Sh must begin a line")
  endif()
endforeach()

# Every quoted phrase must render with its words: a word on a macro line
# that is the name of an mdoc macro is taken for the macro and lost, which
# the lint above accepts as good mdoc.  Rendered as wide as mandoc allows,
# so that few phrases are broken across lines.
find_program(AWK awk)
if(NOT AWK)
  message(FATAL_ERROR "awk is not installed (Debian package mawk)")
endif()
get_filename_component(page_name ${PAGE} NAME)
set(wide ${WORK}/${page_name}.wide.txt)
execute_process(COMMAND ${MANDOC} -Tascii -Owidth=1000 ${PAGE} RESULT_VARIABLE rc OUTPUT_FILE ${wide}
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mandoc -Tascii -Owidth=1000 ${PAGE} (exit ${rc}):\n${err}")
endif()
execute_process(COMMAND ${AWK} -f ${CMAKE_CURRENT_LIST_DIR}/check_manual_quotes.awk
                        ${wide} ${PAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PAGE}: quoted phrases that do not render as written:\n${out}${err}")
endif()
