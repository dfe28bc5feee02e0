# mandoc -Tlint on the manual page: its exit status is 0 only when there is
# no style suggestion, warning or error.  Notes about the host's own manual
# database (a cross-reference it has not indexed) are not about the page;
# any message naming the page fails the check.
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc is not installed")
endif()
execute_process(COMMAND ${MANDOC} -Tlint ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(FIND "${out}${err}" "${PAGE}" named)
if(NOT rc EQUAL 0 OR NOT named EQUAL -1)
  message(FATAL_ERROR "mandoc -Tlint ${PAGE} (exit ${rc}):\n${out}${err}")
endif()
