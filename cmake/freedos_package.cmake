# The FreeDOS package, LPTPAD.ZIP, in FreeDOS's layout:
#   APPINFO/LPTPAD.LSM      what FreeDOS's package tools list
#   BIN/LPTPAD.COM          the program as built
#   DOC/LPTPAD/             the README, the DOS guide and the manual page
#                           as text, and the licence
#   SOURCE/LPTPAD/SOURCES.ZIP  the tree of the commit built
# Every name is 8.3 and upper case, and every text is in code page 437
# with CR LF line ends, as DOS's own tools read it.
#
# Two builds of one commit give the same bytes: every file and folder
# takes the commit's time, the names go to zip sorted instead of in the
# order the file system lists them, zip and git archive write their DOS
# times in UTC, and -X leaves out the owner and the Unix times.  So the
# sources are git archive's of HEAD: the commit alone decides them, where
# the files on disk would bring whatever else lies in the tree.  A tree
# with changes not committed still makes the package, saying that its
# sources are HEAD's and not the ones built; outside a git checkout
# nothing says which files make the tree, and it is refused.
#
# Usage: cmake -DCONFIG=<freedos_config.cmake> -DOUTPUT=<LPTPAD.ZIP> -DSTAGE=<folder>
#              -P freedos_package.cmake
# CONFIG sets SOURCE_DIR, COM, VERSION, DESCRIPTION, SITE and the tools'
# paths, GIT, ZIP, MANDOC, COL and ICONV.
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})

foreach(tool "GIT;git" "ZIP;zip" "MANDOC;mandoc" "COL;bsdextrautils" "ICONV;libc-bin")
  list(GET tool 0 var)
  list(GET tool 1 package)
  if(NOT ${var})
    string(TOLOWER ${var} name)
    message(FATAL_ERROR "freedos-package: ${name} is not installed (Debian package ${package})")
  endif()
endforeach()
if(NOT EXISTS ${COM})
  message(FATAL_ERROR "freedos-package: ${COM} was not built")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "freedos-package: ${command} failed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-prefix RESULT_VARIABLE rc
                OUTPUT_VARIABLE prefix ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT prefix STREQUAL "")
  message(FATAL_ERROR "freedos-package: ${SOURCE_DIR} is not the top of a git checkout, so "
                      "nothing says which files make the sources; build the package from a clone")
endif()
run(${GIT} -C ${SOURCE_DIR} log -1 --format=%ct HEAD)
string(STRIP "${out}" epoch)
run(${CMAKE_COMMAND} -E env TZ=UTC ${GIT} -C ${SOURCE_DIR} log -1 --date=format-local:%Y-%m-%d
    --format=%cd HEAD)
string(STRIP "${out}" LPTPAD_LSM_DATE)
run(${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no)
if(NOT out STREQUAL "")
  message(NOTICE "freedos-package: the tree has changes not committed; "
                 "SOURCE/LPTPAD/SOURCES.ZIP holds HEAD's sources, not the ones built")
endif()

file(REMOVE_RECURSE ${STAGE})
set(work ${STAGE}/work)
set(tree ${STAGE}/tree)
file(MAKE_DIRECTORY ${work} ${tree}/APPINFO ${tree}/BIN ${tree}/DOC/LPTPAD ${tree}/SOURCE/LPTPAD)

# dos_text(<UTF-8 text file> <output>): code page 437, what it lacks
# transliterated as iconv does it (a dash for an en dash), and CR LF.
function(dos_text input output)
  execute_process(COMMAND ${ICONV} -f UTF-8 -t CP437//TRANSLIT ${input} COMMAND sed -e "s/$/\r/"
                  OUTPUT_FILE ${output} RESULTS_VARIABLE results ERROR_VARIABLE err)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "freedos-package: ${input} did not convert to code page 437 (${results}):"
                        "\n${err}")
  endif()
endfunction()

# What FreeDOS lists, from the one place of each fact: the version and the
# description are the project's, the author and the licence LICENSE's.
file(STRINGS ${SOURCE_DIR}/LICENSE license_lines)
list(GET license_lines 0 LPTPAD_LSM_LICENSE)
set(LPTPAD_LSM_AUTHOR)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) [0-9]+ (.+)$")
    set(LPTPAD_LSM_AUTHOR "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT LPTPAD_LSM_AUTHOR)
  message(FATAL_ERROR "freedos-package: LICENSE has no \"Copyright (c) YEAR NAME\" line")
endif()
string(REGEX REPLACE " License$" "" LPTPAD_LSM_LICENSE "${LPTPAD_LSM_LICENSE}")
set(LPTPAD_LSM_TITLE lptpad)
set(PROJECT_VERSION ${VERSION})
set(PROJECT_DESCRIPTION ${DESCRIPTION})
set(LPTPAD_LSM_SITE ${SITE})
configure_file(${SOURCE_DIR}/platform/dos/lptpad.lsm.in ${work}/LPTPAD.LSM @ONLY)
dos_text(${work}/LPTPAD.LSM ${tree}/APPINFO/LPTPAD.LSM)

file(COPY_FILE ${COM} ${tree}/BIN/LPTPAD.COM)

foreach(doc "README.md;README.TXT" "docs/dos.md;DOS.TXT")
  list(GET doc 0 source)
  list(GET doc 1 name)
  run(${CMAKE_COMMAND} -DSOURCE=${SOURCE_DIR}/${source} -DOUTPUT=${work}/${name} -DFOR=freedos -P
      ${SOURCE_DIR}/cmake/user_docs.cmake)
  dos_text(${work}/${name} ${tree}/DOC/LPTPAD/${name})
endforeach()
# The manual page as man shows it, bold and underline taken out.
configure_file(${SOURCE_DIR}/man/lptpad.1 ${work}/lptpad.1 @ONLY)
execute_process(COMMAND ${MANDOC} -T ascii ${work}/lptpad.1 COMMAND ${COL} -bx
                OUTPUT_FILE ${work}/LPTPAD.TXT RESULTS_VARIABLE results ERROR_VARIABLE err)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "freedos-package: mandoc -T ascii | col -bx failed (${results}):\n${err}")
endif()
dos_text(${work}/LPTPAD.TXT ${tree}/DOC/LPTPAD/LPTPAD.TXT)
dos_text(${SOURCE_DIR}/LICENSE ${tree}/DOC/LPTPAD/LICENSE.TXT)

run(${CMAKE_COMMAND} -E env TZ=UTC ${GIT} -C ${SOURCE_DIR} archive --format=zip -9
    -o ${tree}/SOURCE/LPTPAD/SOURCES.ZIP HEAD)

file(GLOB_RECURSE names LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
list(SORT names)
foreach(name IN LISTS names)
  get_filename_component(leaf ${name} NAME)
  if(NOT leaf MATCHES "^[A-Z0-9_-]+(\\.[A-Z0-9_-]+)?$" OR leaf MATCHES "^[^.]{9}"
     OR leaf MATCHES "\\.[^.]{4}")
    message(FATAL_ERROR "freedos-package: ${name} is no upper-case 8.3 name")
  endif()
endforeach()
list(TRANSFORM names PREPEND ${tree}/ OUTPUT_VARIABLE paths)
run(touch -h -d @${epoch} ${paths})
string(JOIN "\n" list ${names})
file(WRITE ${work}/names "${list}\n")
file(REMOVE ${OUTPUT}.new)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -9 -k -X -q ${OUTPUT}.new -@
                WORKING_DIRECTORY ${tree} INPUT_FILE ${work}/names RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "freedos-package: zip failed (${rc}):\n${err}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
file(SIZE ${OUTPUT} size)
message(STATUS "freedos-package: ${OUTPUT}, ${size} bytes")
