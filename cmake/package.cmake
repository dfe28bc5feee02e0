# Installation: the programs, their manual pages, the user's documents,
# the unit template, udev's files, SDL's mappings and, when it was built,
# the DOS program.  debian/ makes the Debian package of this installation
# (README.md, section Installing).
include(GNUInstallDirs)

# Debian's policy wants manual pages compressed with gzip -9n:
# the highest compression, and no file name or time stamp in the header, so
# that two builds of the same tree make the same package.
find_program(LPTPAD_GZIP gzip REQUIRED)
set(LPTPAD_PACKAGE_DATA_DIR ${PROJECT_BINARY_DIR}/packaging)
set(LPTPAD_GZIPPED)
function(lptpad_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${LPTPAD_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
  set(LPTPAD_GZIPPED ${LPTPAD_GZIPPED} ${output} PARENT_SCOPE)
endfunction()

# lptpad_install_manual_page(<page>): a page of man/ with the version in its
# footer (@PROJECT_VERSION@ in its .Os line), compressed, in its section.
# The page as installed is the one the lint test reads.
function(lptpad_install_manual_page page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  configure_file(${PROJECT_SOURCE_DIR}/${page} ${LPTPAD_PACKAGE_DATA_DIR}/${name} @ONLY)
  set(output ${LPTPAD_PACKAGE_DATA_DIR}/${name}.gz)
  lptpad_gzip(${LPTPAD_PACKAGE_DATA_DIR}/${name} ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  set(LPTPAD_GZIPPED ${LPTPAD_GZIPPED} PARENT_SCOPE)
endfunction()

install(TARGETS lptpad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
lptpad_install_manual_page(man/lptpad.1)
# The user's part of the README, docs/linux.md and docs/dos.md, to which the
# manual pages point for troubleshooting, with the files they link to.
set(LPTPAD_USER_DOCS)
foreach(doc README.md docs/linux.md docs/dos.md)
  get_filename_component(name ${doc} NAME)
  set(output ${LPTPAD_PACKAGE_DATA_DIR}/doc/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${doc} -DOUTPUT=${output} -P
            ${PROJECT_SOURCE_DIR}/cmake/user_docs.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc} ${PROJECT_SOURCE_DIR}/cmake/user_docs.cmake
    COMMENT "Making ${name} for the package"
    VERBATIM)
  list(APPEND LPTPAD_USER_DOCS ${output})
endforeach()
install(FILES ${LPTPAD_USER_DOCS} ${PROJECT_SOURCE_DIR}/docs/wiring.svg
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/tests/program/scenarios/machine.scn
              ${PROJECT_SOURCE_DIR}/tests/program/scenarios/check-swapped.scn
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# lptpad-input, its unit template (installed, never enabled here) and the
# udev rule, which is only an example: it widens who may make input devices.
install(TARGETS lptpad-input RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
lptpad_install_manual_page(man/lptpad-input.1)
install(FILES ${PROJECT_SOURCE_DIR}/input/lptpad-input@.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/input/60-lptpad-input.rules
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# udev's own files, where Debian 12's udev reads a package's: the hwdb entry
# that makes the one-button device a joystick, whose directory udev's dpkg
# trigger watches and so rebuilds the database, and the rule for the
# devices' links.  Outside the prefix, as udev does not look in /usr/local.
install(FILES ${PROJECT_SOURCE_DIR}/input/60-lptpad-input.hwdb DESTINATION /lib/udev/hwdb.d)
install(FILES ${PROJECT_SOURCE_DIR}/input/61-lptpad-input-links.rules
        DESTINATION /lib/udev/rules.d)
# SDL's game controller mappings for the devices lptpad-input makes, in the
# format of SDL's gamecontrollerdb.txt: what the built program prints, so
# that the lines live in one place.
set(LPTPAD_SDL_MAPPINGS ${LPTPAD_PACKAGE_DATA_DIR}/gamecontrollerdb.txt)
add_custom_command(
  OUTPUT ${LPTPAD_SDL_MAPPINGS}
  COMMAND lptpad-input --sdl-mapping > ${LPTPAD_SDL_MAPPINGS}
  DEPENDS lptpad-input
  COMMENT "Writing ${LPTPAD_SDL_MAPPINGS}"
  VERBATIM)
install(FILES ${LPTPAD_SDL_MAPPINGS} DESTINATION ${CMAKE_INSTALL_DATADIR}/lptpad)
if(TARGET lptpad_com)
  install(FILES ${PROJECT_BINARY_DIR}/LPTPAD.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/lptpad)
  set(LPTPAD_PACKAGE_HAS_COM ON)
else()
  set(LPTPAD_PACKAGE_HAS_COM OFF)
endif()
add_custom_target(lptpad_package_data ALL DEPENDS ${LPTPAD_GZIPPED} ${LPTPAD_SDL_MAPPINGS}
                                                    ${LPTPAD_USER_DOCS})

if(LPTPAD_TESTS)
  find_program(LPTPAD_MANDOC mandoc)
  add_test(NAME manual_page_lint
           COMMAND ${CMAKE_COMMAND} -DMANDOC=${LPTPAD_MANDOC}
                   -DPAGE=${LPTPAD_PACKAGE_DATA_DIR}/lptpad.1 -DWORK=${PROJECT_BINARY_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_manual.cmake)
  add_test(NAME input_manual_page_lint
           COMMAND ${CMAKE_COMMAND} -DMANDOC=${LPTPAD_MANDOC}
                   -DPAGE=${LPTPAD_PACKAGE_DATA_DIR}/lptpad-input.1 -DWORK=${PROJECT_BINARY_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_manual.cmake)

  # What debian/ copies from the rest of the tree.
  find_program(LPTPAD_DPKG_PARSECHANGELOG dpkg-parsechangelog)
  find_program(LPTPAD_DEBCONF_UPDATEPO debconf-updatepo)
  add_test(NAME package_sources_agree
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
                   -DWORK=${PROJECT_BINARY_DIR}/package-sources
                   -DDPKG_PARSECHANGELOG=${LPTPAD_DPKG_PARSECHANGELOG}
                   -DDEBCONF_UPDATEPO=${LPTPAD_DEBCONF_UPDATEPO}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_debian_sources.cmake)

  # The tests labelled package make the Debian package or install it, which
  # the package's own build does not run (debian/rules).  package_build
  # makes it once for the others.
  find_program(LPTPAD_DPKG_BUILDPACKAGE dpkg-buildpackage)
  find_program(LPTPAD_DPKG_DEB dpkg-deb)
  find_program(LPTPAD_HARDENING_CHECK hardening-check)
  add_test(NAME package_build
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${PROJECT_BINARY_DIR}
                   -DVERSION=${PROJECT_VERSION} -DHAS_COM=${LPTPAD_PACKAGE_HAS_COM}
                   -DDPKG_BUILDPACKAGE=${LPTPAD_DPKG_BUILDPACKAGE} -DDPKG_DEB=${LPTPAD_DPKG_DEB}
                   -DHARDENING_CHECK=${LPTPAD_HARDENING_CHECK} -DWORK=${LPTPAD_PACKAGE_TEST_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(package_build PROPERTIES LABELS package TIMEOUT 600
                       FIXTURES_SETUP lptpad_deb)

  # The unit's exposure as systemd rates it, at most 2.5 (25 on the scale
  # of --threshold), read from the file as it ships.
  find_program(LPTPAD_SYSTEMD_ANALYZE systemd-analyze)
  if(LPTPAD_SYSTEMD_ANALYZE)
    add_test(NAME unit_security
             COMMAND ${LPTPAD_SYSTEMD_ANALYZE} security --offline=true --threshold=25
                     ${PROJECT_SOURCE_DIR}/input/lptpad-input@.service)
  else()
    add_test(NAME unit_security
             COMMAND sh -c "echo 'systemd-analyze is not installed (Debian package systemd)'; exit 77")
    set_tests_properties(unit_security PROPERTIES SKIP_RETURN_CODE 77)
  endif()

  # Debian's checker on all that package_build made: the source package,
  # the binary package and its debugging symbols.
  add_test(NAME package_lintian
           COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check_lintian.sh ${LPTPAD_PACKAGE_TEST_DIR}/out)
  set_tests_properties(package_lintian PROPERTIES LABELS package TIMEOUT 300 SKIP_RETURN_CODE 77
                       FIXTURES_REQUIRED lptpad_deb)

  # The maintainer scripts run by dpkg on a throwaway root and as on the
  # running system, in a namespace where the system's /etc, /run and
  # systemd are stand-ins: the debconf question, systemd's reloads and
  # stops, the purge of enabled instances.
  add_test(NAME package_maintainer_scripts
           COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check_maintainer_scripts.sh
                   ${LPTPAD_PACKAGE_TEST_DIR}/deb)
  set_tests_properties(package_maintainer_scripts PROPERTIES LABELS "package;root" TIMEOUT 300
                       SKIP_RETURN_CODE 77 FIXTURES_REQUIRED lptpad_deb)

  # piuparts: install, removal and purge in a Debian 12 chroot, and nothing
  # left behind.  The chroot's base is made once with debootstrap and kept
  # with the QEMU boots' downloads; the time allows for that.
  add_test(NAME package_piuparts
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check_piuparts.sh ${LPTPAD_PACKAGE_TEST_DIR}/deb
                   ${LPTPAD_CACHE_DIR} ${LPTPAD_PACKAGE_TEST_DIR}/piuparts ${PROJECT_SOURCE_DIR})
  set_tests_properties(package_piuparts PROPERTIES LABELS "package;root" TIMEOUT 900
                       SKIP_RETURN_CODE 77 FIXTURES_REQUIRED lptpad_deb)
endif()
