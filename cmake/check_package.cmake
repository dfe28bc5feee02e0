# Makes the Debian source and binary packages as a packager does, with
# dpkg-buildpackage on a copy of the tree (it writes beside the tree it
# builds, so the copy keeps all of it under WORK), without the build's own
# tests (nocheck: this build ran them), and checks
#  - that the .changes lists the source and the binary package;
#  - that the package holds exactly the programs, their manual pages, the
#    unit template, the example udev rule, udev's hwdb entry and rule, SDL's
#    mapping file, the user's documents, the copyright and the changelog
#    (and the DOS program when it was built), and that cmake --install of
#    this build holds the same but Debian's copyright and changelog, with
#    the unit under the prefix;
#  - its control fields, its maintainer scripts and debconf templates, and
#    that its programs have Debian's hardening;
#  - that the manual pages' footers name the packaged version, that every
#    link of the installed documents leads to a file beside them (and a
#    heading in it), that they name no file of the build tree and no file
#    of the package it does not hold, that each scenario they run is found
#    from any folder, and that the packaged programs run.
# The results stay in WORK/out (for package_lintian) and the binary package
# alone in WORK/deb (for the tests that install it).
cmake_minimum_required(VERSION 3.25)
foreach(tool DPKG_BUILDPACKAGE DPKG_DEB HARDENING_CHECK)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} is missing: dpkg-buildpackage and dpkg-deb come with Debian's "
                        "package dpkg-dev, hardening-check with devscripts")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/tree/lptpad)
file(MAKE_DIRECTORY ${tree} ${WORK}/out ${WORK}/deb)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The tree as a clone of it would have it, with the edits not yet
# committed: git's own files and what .gitignore names (the builds) stay
# behind.  A tree that is no git checkout is copied whole but for this
# build.
execute_process(COMMAND git -C ${SOURCE} rev-parse --show-toplevel RESULT_VARIABLE rc
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(rc EQUAL 0 AND top STREQUAL SOURCE)
  # One name a line, as it is: a name git would still quote is none of
  # this tree's.
  run(git -C ${SOURCE} -c core.quotePath=off ls-files --cached --others --exclude-standard)
  string(REGEX REPLACE "\n$" "" listed "${out}")
  string(REPLACE "\n" ";" listed "${listed}")
  set(files)
  foreach(f IN LISTS listed)
    # A file deleted but not yet committed is listed still.
    if(EXISTS ${SOURCE}/${f} OR IS_SYMLINK ${SOURCE}/${f})
      string(APPEND files "${f}\n")
    endif()
  endforeach()
  file(WRITE ${WORK}/files "${files}")
  set(select -T ${WORK}/files)
else()
  file(RELATIVE_PATH build_in_tree ${SOURCE} ${BUILD})
  set(select --exclude-vcs --exclude=./${build_in_tree} .)
endif()
execute_process(COMMAND tar -C ${SOURCE} -cf - ${select} COMMAND tar -C ${tree} -xf -
                RESULTS_VARIABLE rcs ERROR_VARIABLE err)
if(NOT rcs STREQUAL "0;0")
  message(FATAL_ERROR "copying ${SOURCE} to ${tree} failed (${rcs}): ${err}")
endif()

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 8)
  set(cores 8)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_OPTIONS=nocheck parallel=${cores}"
          DEB_BUILD_PROFILES=nocheck ${DPKG_BUILDPACKAGE} -us -uc
  WORKING_DIRECTORY ${tree} RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/build.log ERROR_FILE
  ${WORK}/build.log)
if(NOT rc EQUAL 0)
  file(STRINGS ${WORK}/build.log lines)
  list(LENGTH lines count)
  math(EXPR first "${count} - 40")
  if(first LESS 0)
    set(first 0)
  endif()
  list(SUBLIST lines ${first} 40 tail)
  list(JOIN tail "\n" tail)
  message(FATAL_ERROR "dpkg-buildpackage -us -uc failed (${rc}); the end of ${WORK}/build.log:\n"
                      "${tail}")
endif()
file(GLOB made ${WORK}/tree/*.*)
file(COPY ${made} DESTINATION ${WORK}/out)
file(REMOVE_RECURSE ${WORK}/tree)

file(GLOB changes ${WORK}/out/*.changes)
list(LENGTH changes count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .changes in ${WORK}/out, found: ${changes}")
endif()
file(READ ${changes} text)
file(GLOB debs ${WORK}/out/lptpad_${VERSION}_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one lptpad_${VERSION}_*.deb in ${WORK}/out, found: ${debs}")
endif()
get_filename_component(deb_name ${debs} NAME)
foreach(listed lptpad_${VERSION}.dsc lptpad_${VERSION}.tar.xz ${deb_name})
  string(FIND "${text}" " ${listed}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${changes} does not list ${listed}:\n${text}")
  endif()
endforeach()
file(COPY ${debs} DESTINATION ${WORK}/deb)
set(deb ${WORK}/deb/${deb_name})

# What the package holds, as dpkg-deb lists it.
set(files /usr/bin/lptpad /usr/bin/lptpad-input /usr/share/man/man1/lptpad.1.gz
          /usr/share/man/man1/lptpad-input.1.gz /lib/systemd/system/lptpad-input@.service
          /usr/share/doc/lptpad/examples/60-lptpad-input.rules
          /usr/share/lptpad/gamecontrollerdb.txt /usr/share/doc/lptpad/copyright
          /usr/share/doc/lptpad/changelog.gz /usr/share/doc/lptpad/README.md
          /usr/share/doc/lptpad/linux.md /usr/share/doc/lptpad/dos.md
          /usr/share/doc/lptpad/wiring.svg /usr/share/doc/lptpad/examples/machine.scn
          /usr/share/doc/lptpad/examples/check-swapped.scn
          /lib/udev/hwdb.d/60-lptpad-input.hwdb /lib/udev/rules.d/61-lptpad-input-links.rules)
if(HAS_COM)
  list(APPEND files /usr/share/lptpad/LPTPAD.COM)
endif()
list(SORT files)
# The files of a listing (dpkg-deb -c, or find) against the expected ones,
# both ways: a file too many is as wrong as one missing.
function(expect_files what got want)
  list(SORT got)
  if(NOT got STREQUAL want)
    set(extra ${got})
    list(REMOVE_ITEM extra ${want})
    set(missing ${want})
    list(REMOVE_ITEM missing ${got})
    message(FATAL_ERROR "${what} holds files it should not: [${extra}]; lacks: [${missing}]")
  endif()
endfunction()
run(${DPKG_DEB} -c ${deb})
string(REGEX MATCHALL "\n-[^\n]* \\.(/[^\n]+)" entries "\n${out}")
set(got)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".* \\./" "/" path "${entry}")
  list(APPEND got ${path})
endforeach()
expect_files("the package" "${got}" "${files}")

# The same install as cmake --install makes it, under DESTDIR as the udev
# files' destinations are absolute: Debian's own copyright and changelog
# are the package's, and the unit goes under the prefix, which systemd
# reads too.
run(${CMAKE_COMMAND} -E env DESTDIR=${WORK}/destdir ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${WORK}/destdir ${WORK}/destdir/*)
list(TRANSFORM installed PREPEND /)
set(want ${files})
list(REMOVE_ITEM want /usr/share/doc/lptpad/copyright /usr/share/doc/lptpad/changelog.gz)
list(TRANSFORM want REPLACE "^/lib/systemd/" "/usr/lib/systemd/")
list(SORT want)
expect_files("cmake --install" "${installed}" "${want}")

run(${DPKG_DEB} -f ${deb} Package Version Architecture Depends)
if(NOT out MATCHES "Package: lptpad\n" OR NOT out MATCHES "Version: ${VERSION}\n")
  message(FATAL_ERROR "not lptpad ${VERSION}:\n${out}")
endif()
# The maintainer scripts' tools, debconf for the question and setcap for
# the answer, and the programs' libraries.
foreach(depends "debconf (>= 0.5) | debconf-2.0" "libcap2-bin" "libc6 (")
  string(FIND "${out}" "${depends}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${depends}:\n${out}")
  endif()
endforeach()

run(${DPKG_DEB} -I ${deb})
foreach(script config postinst prerm postrm)
  if(NOT out MATCHES "lines +\\* +${script} +#!/bin/sh\n")
    message(FATAL_ERROR "the package has no ${script}:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES " lines +templates +\n")
  message(FATAL_ERROR "the package has no debconf templates:\n${out}")
endif()
# Purging forgets the answer once: debhelper's part of postrm does it.
run(${DPKG_DEB} -I ${deb} postrm)
string(REGEX MATCHALL "db_purge" purges "${out}")
list(LENGTH purges count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "postrm calls db_purge ${count} times, not once:\n${out}")
endif()

run(${DPKG_DEB} -x ${deb} ${WORK}/root)
# What Debian 12's build flags give, checked on the programs as they ship;
# control flow protection is not among them.
run(${HARDENING_CHECK} --quiet --nocfprotection ${WORK}/root/usr/bin/lptpad
    ${WORK}/root/usr/bin/lptpad-input)

# A scenario that a command runs is "demo", a placeholder, or a file the
# package holds, named by its full path: then the command works from any
# folder.
function(check_scenarios where text)
  string(REGEX MATCHALL "LPTPAD_SIM=[^ `\n]+" runs "${text}")
  foreach(run IN LISTS runs)
    string(REPLACE "LPTPAD_SIM=" "" scenario "${run}")
    string(REPLACE "\\-" "-" scenario "${scenario}")
    if(NOT scenario MATCHES "^(demo|FILE)$" AND NOT EXISTS ${WORK}/root${scenario})
      message(FATAL_ERROR "${where} runs ${run}, which works only in one folder or names a "
                          "file the package does not hold")
    endif()
  endforeach()
endfunction()
foreach(page lptpad lptpad-input)
  run(gzip -dc ${WORK}/root/usr/share/man/man1/${page}.1.gz)
  if(NOT out MATCHES "\n\\.Os ${page} ${VERSION}\n")
    message(FATAL_ERROR "${page}(1) does not name ${page} ${VERSION} in its .Os line")
  endif()
  check_scenarios("${page}(1)" "${out}")
endforeach()

# A heading's anchor as the renderers of Markdown make it: lower case,
# blanks to hyphens, other punctuation dropped.
function(anchors file result)
  file(STRINGS ${file} headings REGEX "^#+ ")
  set(list)
  foreach(h IN LISTS headings)
    string(REGEX REPLACE "^#+ +" "" h "${h}")
    string(TOLOWER "${h}" h)
    string(REGEX REPLACE "[^a-z0-9 _-]" "" h "${h}")
    string(REPLACE " " "-" h "${h}")
    list(APPEND list "${h}")
  endforeach()
  set(${result} "${list}" PARENT_SCOPE)
endfunction()
set(docdir ${WORK}/root/usr/share/doc/lptpad)
file(GLOB docs ${docdir}/*.md)
foreach(doc IN LISTS docs)
  file(READ ${doc} text)
  foreach(word build/ tools/ cmake ctest .ci/ "for developers")
    string(FIND "${text}" "${word}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${doc} as installed names '${word}', which is not in the package")
    endif()
  endforeach()
  # The package's own files that a command or a sentence names by path.
  string(REGEX MATCHALL "/usr/(bin|share/lptpad|share/doc/lptpad)/[A-Za-z0-9._@/-]*[A-Za-z0-9]"
         named "${text}")
  foreach(path IN LISTS named)
    if(NOT EXISTS ${WORK}/root${path})
      message(FATAL_ERROR "${doc} as installed names ${path}, which the package does not hold")
    endif()
  endforeach()
  check_scenarios("${doc} as installed" "${text}")
  # Each "](target)", its bracket first taken out of the way: a CMake list
  # does not split inside square brackets.
  string(REPLACE "](" "<link>" text "${text}")
  string(REGEX MATCHALL "<link>[^)]+" links "${text}")
  foreach(link IN LISTS links)
    string(REPLACE "<link>" "" target "${link}")
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    string(REGEX REPLACE "#.*" "" path "${target}")
    set(anchor "")
    if(target MATCHES "#(.*)$")
      set(anchor "${CMAKE_MATCH_1}")
    endif()
    if(path STREQUAL "")
      set(path ${doc})
    else()
      get_filename_component(path ${path} ABSOLUTE BASE_DIR ${docdir})
    endif()
    string(FIND "${path}" "${docdir}/" inside)
    if(NOT EXISTS ${path} OR (NOT inside EQUAL 0 AND NOT path STREQUAL doc))
      message(FATAL_ERROR "${doc}: the link to ${target} leads to no file of the package")
    endif()
    if(NOT anchor STREQUAL "")
      anchors(${path} known)
      if(NOT anchor IN_LIST known)
        message(FATAL_ERROR "${doc}: ${target} names no heading of ${path}")
      endif()
    endif()
  endforeach()
endforeach()

# The packaged program on the demo machine, with a key already waiting.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LPTPAD_SIM=demo ${WORK}/root/usr/bin/lptpad 1
                INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Support for 4 button joystick detected\n")
  message(FATAL_ERROR "the packaged lptpad did not run (${rc}):\n${out}")
endif()
execute_process(COMMAND ${WORK}/root/usr/bin/lptpad-input --version RESULT_VARIABLE rc
                OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^lptpad-input ${VERSION}\n")
  message(FATAL_ERROR "the packaged lptpad-input did not run (${rc}):\n${out}")
endif()
# The shipped mappings are the packaged program's own, both button counts.
execute_process(COMMAND ${WORK}/root/usr/bin/lptpad-input --sdl-mapping RESULT_VARIABLE rc
                OUTPUT_VARIABLE out)
file(READ ${WORK}/root/usr/share/lptpad/gamecontrollerdb.txt shipped)
string(REGEX MATCHALL "\n" lines "${shipped}")
list(LENGTH lines count)
if(NOT rc EQUAL 0 OR NOT shipped STREQUAL out OR NOT count EQUAL 2)
  message(FATAL_ERROR "the shipped gamecontrollerdb.txt is not the two lines that "
                      "lptpad-input --sdl-mapping prints (${rc}):\n${shipped}---\n${out}")
endif()
file(REMOVE_RECURSE ${WORK}/destdir ${WORK}/root)
