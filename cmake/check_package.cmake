# Installs the build under a scratch prefix, makes the Debian package, and
# checks that both hold the programs, their manual pages, the unit template,
# the example udev rule, udev's hwdb entry and rule, SDL's mapping file, the user's documents, the copyright and the
# changelog (and the DOS program when it was built), that the changelog's
# latest entry and the manual pages' footers name the packaged version, that
# the maintainer scripts are there, that every link of the installed
# documents leads to a file beside them (and a heading in it), that they
# name no file of the build tree and no file of the package it does not
# hold, that each scenario they run is found from any folder, and that the
# packaged programs run.
# The package stays in WORK/deb for package_lintian.
cmake_minimum_required(VERSION 3.25)
if(NOT DPKG_DEB OR NOT DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "dpkg-deb or dpkg-parsechangelog is not installed (Debian package dpkg-dev)")
endif()
file(REMOVE_RECURSE ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(files bin/lptpad share/man/man1/lptpad.1.gz bin/lptpad-input share/man/man1/lptpad-input.1.gz
          lib/systemd/system/lptpad-input@.service share/doc/lptpad/examples/60-lptpad-input.rules
          share/lptpad/gamecontrollerdb.txt
          share/doc/lptpad/copyright share/doc/lptpad/changelog.gz share/doc/lptpad/README.md
          share/doc/lptpad/linux.md share/doc/lptpad/dos.md share/doc/lptpad/wiring.svg
          share/doc/lptpad/examples/machine.scn share/doc/lptpad/examples/check-swapped.scn)
if(HAS_COM)
  list(APPEND files share/lptpad/LPTPAD.COM)
endif()
# Beside /usr, where udev reads them.
set(udev_files /lib/udev/hwdb.d/60-lptpad-input.hwdb /lib/udev/rules.d/61-lptpad-input-links.rules)

# Under DESTDIR: the udev files' destinations are absolute.
run(${CMAKE_COMMAND} -E env DESTDIR=${WORK}/destdir ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr)
foreach(f IN LISTS files)
  if(NOT EXISTS ${WORK}/destdir/usr/${f})
    message(FATAL_ERROR "cmake --install did not install /usr/${f}")
  endif()
endforeach()
foreach(f IN LISTS udev_files)
  if(NOT EXISTS ${WORK}/destdir${f})
    message(FATAL_ERROR "cmake --install did not install ${f}")
  endif()
endforeach()

run(${CPACK} -G DEB -B ${WORK}/deb --config ${BUILD}/CPackConfig.cmake)
file(GLOB debs ${WORK}/deb/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${WORK}/deb, found: ${debs}")
endif()
run(${DPKG_DEB} -c ${debs})
foreach(f IN LISTS files)
  string(FIND "${out}" " ./usr/${f}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks /usr/${f}:\n${out}")
  endif()
endforeach()
foreach(f IN LISTS udev_files)
  string(FIND "${out}" " .${f}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${f}:\n${out}")
  endif()
endforeach()
run(${DPKG_DEB} -f ${debs} Package Version Depends)
string(REGEX MATCH "Version: ([^\n]+)\n" version "${out}")
set(version "${CMAKE_MATCH_1}")
if(NOT out MATCHES "Package: lptpad\n" OR NOT out MATCHES "Depends: .*libc6" OR NOT version)
  message(FATAL_ERROR "unexpected control fields:\n${out}")
endif()
# The maintainer scripts' tools: debconf for the question, setcap for the
# answer.
foreach(depends "debconf (>= 0.5) | debconf-2.0" "libcap2-bin")
  string(FIND "${out}" "${depends}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${depends}:\n${out}")
  endif()
endforeach()
# The description as written, its punctuation included: CMake takes a
# semicolon for a list's separator and drops it unless it is escaped.
run(${DPKG_DEB} -f ${debs} Description)
foreach(words "so that games and emulators see an\n ordinary joystick; the systemd unit"
              "Without the hardware both run on a simulated PC (LPTPAD_SIM=demo).")
  string(FIND "${out}" "${words}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's description lacks \"${words}\":\n${out}")
  endif()
endforeach()

run(${DPKG_DEB} -I ${debs})
foreach(script config postinst prerm postrm)
  if(NOT out MATCHES "lines +\\* +${script} +#!/bin/sh\n")
    message(FATAL_ERROR "the package has no ${script}:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES " lines +templates +\n")
  message(FATAL_ERROR "the package has no debconf templates:\n${out}")
endif()

run(${DPKG_DEB} -x ${debs} ${WORK}/root)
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
  if(NOT out MATCHES "\n\\.Os ${page} ${version}\n")
    message(FATAL_ERROR "${page}(1) does not name ${page} ${version} in its .Os line")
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
run(gzip -dc ${WORK}/root/usr/share/doc/lptpad/changelog.gz)
file(WRITE ${WORK}/changelog "${out}")
run(${DPKG_PARSECHANGELOG} -l ${WORK}/changelog -S Version)
string(STRIP "${out}" latest)
if(NOT latest STREQUAL version)
  message(FATAL_ERROR "the changelog's latest entry is for ${latest}, not for the packaged "
                      "${version}: add an entry to packaging/changelog.in")
endif()

# The packaged program on the demo machine, with a key already waiting.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LPTPAD_SIM=demo ${WORK}/root/usr/bin/lptpad 1
                INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Support for 4 button joystick detected\n")
  message(FATAL_ERROR "the packaged lptpad did not run (${rc}):\n${out}")
endif()
execute_process(COMMAND ${WORK}/root/usr/bin/lptpad-input --version RESULT_VARIABLE rc
                OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^lptpad-input [0-9]")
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
