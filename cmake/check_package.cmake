# Installs the build under a scratch prefix, makes the Debian package, and
# checks that both hold the programs, their manual pages, the unit template,
# the example udev rule, SDL's mapping file, the copyright and the changelog (and the DOS
# program when it was built), that the changelog's latest entry is the
# packaged version, and that the packaged programs run.
# The package stays in WORK/deb for package_lintian.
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
          share/doc/lptpad/copyright share/doc/lptpad/changelog.gz share/doc/lptpad/README.md)
if(HAS_COM)
  list(APPEND files share/lptpad/LPTPAD.COM)
endif()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
foreach(f IN LISTS files)
  if(NOT EXISTS ${WORK}/prefix/${f})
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
run(${DPKG_DEB} -f ${debs} Package Version Depends)
string(REGEX MATCH "Version: ([^\n]+)\n" version "${out}")
set(version "${CMAKE_MATCH_1}")
if(NOT out MATCHES "Package: lptpad\n" OR NOT out MATCHES "Depends: .*libc6" OR NOT version)
  message(FATAL_ERROR "unexpected control fields:\n${out}")
endif()

run(${DPKG_DEB} -x ${debs} ${WORK}/root)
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
file(REMOVE_RECURSE ${WORK}/prefix ${WORK}/root)
