# Run by cpack on the tree it is about to pack: every ELF file loses its
# symbols, its debugging sections and the compiler's .comment and .note
# sections, as Debian's dh_strip does.  The build's own program keeps them
# for the debugger.
if(NOT CPACK_LPTPAD_STRIP)
  message(FATAL_ERROR "no strip program was found when the build was configured (Debian package binutils)")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(f IN LISTS files)
  if(IS_SYMLINK ${f})
    continue()
  endif()
  file(READ ${f} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_LPTPAD_STRIP} --remove-section=.comment
                            --remove-section=.note ${f} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${CPACK_LPTPAD_STRIP} ${f} failed (${rc}): ${err}")
    endif()
  endif()
endforeach()
