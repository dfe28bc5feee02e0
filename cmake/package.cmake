# Installation and the Debian package: the program, its manual page, the
# copyright and changelog that Debian's policy asks of every package and,
# when it was built, the DOS program.
include(GNUInstallDirs)

# Who answers for the package.  Debian's own tools (dch, dh_make) take the
# packager from DEBFULLNAME and DEBEMAIL.  Without them the address is in
# the .invalid domain, which can never be delivered: a package built by
# nobody in particular says so, instead of sending mail to a mailbox that
# someone else may own.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(contact "lptpad authors <lptpad@lptpad.invalid>")
endif()
set(LPTPAD_PACKAGE_CONTACT "${contact}" CACHE STRING "Maintainer of the Debian package, Name <address>")
if(NOT LPTPAD_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "LPTPAD_PACKAGE_CONTACT must read \"Name <address>\", not "
                      "\"${LPTPAD_PACKAGE_CONTACT}\"")
endif()

# Debian's policy wants manual pages and changelogs compressed with gzip -9n:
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

# The copyright file in Debian's machine-readable format, from LICENSE: its
# copyright line and its terms, indented as a field's continuation lines,
# with a lone "." for each blank line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line followed by the terms")
endif()
set(LPTPAD_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " LPTPAD_LICENSE_TERMS "${terms}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${LPTPAD_PACKAGE_DATA_DIR}/copyright
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${LPTPAD_PACKAGE_DATA_DIR}/changelog
               @ONLY)
lptpad_gzip(${LPTPAD_PACKAGE_DATA_DIR}/changelog ${LPTPAD_PACKAGE_DATA_DIR}/changelog.gz)

install(TARGETS lptpad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
lptpad_install_manual_page(man/lptpad.1)
install(FILES ${LPTPAD_PACKAGE_DATA_DIR}/copyright ${LPTPAD_PACKAGE_DATA_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lptpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Digital joystick on the PC printer port: its test, and an input device")
# The text is a list of lines, so a semicolon in it is escaped.
set(description
    "lptpad checks a digital joystick interface plugged into a PC printer\n"
    "(parallel) port. It surveys the printer ports of the BIOS table, checks\n"
    "that the interface answers as an idle joystick should, finds out whether\n"
    "one or four fire buttons can be read, and shows the directions and the\n"
    "buttons live until a key is pressed. At exit it puts the port back as it\n"
    "found it.\n"
    "\n"
    "lptpad-input runs the same driver and presents the joystick to the\n"
    "kernel's input layer through uinput, so that games and emulators see an\n"
    "ordinary joystick\; the systemd unit lptpad-input@.service, installed but\n"
    "not enabled, runs it at boot with the port number as its instance.\n"
    "\n"
    "Without the hardware both run on a simulated PC (LPTPAD_SIM=demo).")
if(LPTPAD_PACKAGE_HAS_COM)
  list(APPEND description "\n\nThe package also holds LPTPAD.COM, the same test as a real-mode DOS\n"
       "program.")
endif()
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${description})
set(CPACK_PACKAGE_CONTACT "${LPTPAD_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The udev files' absolute destinations land in the package's tree, not in
# the build machine's /lib; the prefix is then CPACK_INSTALL_PREFIX.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# Stripped as Debian's dh_strip strips a program, which CPACK_STRIP_FILES
# does only in part: it leaves the compiler's .comment section.
set(CPACK_LPTPAD_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_package.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Debian's systemd helper does for a template unit that is not enabled
# by default: systemd reloads after install, upgrade and removal, running
# instances stop on removal, and purging forgets the enabled ones.  The
# debconf question whether users who are not root may use the real ports
# is asked by config and applied by postinst at every configure, with
# setcap (libcap2-bin); the shared libraries' packages are added to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "debconf (>= 0.5) | debconf-2.0, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/config ${PROJECT_SOURCE_DIR}/packaging/templates
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/prerm
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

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

  find_program(LPTPAD_DPKG_DEB dpkg-deb)
  find_program(LPTPAD_DPKG_PARSECHANGELOG dpkg-parsechangelog)
  add_test(NAME package_install_and_deb
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DDPKG_DEB=${LPTPAD_DPKG_DEB}
                   -DDPKG_PARSECHANGELOG=${LPTPAD_DPKG_PARSECHANGELOG}
                   -DCPACK=${CMAKE_CPACK_COMMAND} -DHAS_COM=${LPTPAD_PACKAGE_HAS_COM}
                   -DWORK=${PROJECT_BINARY_DIR}/package-test
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(package_install_and_deb PROPERTIES TIMEOUT 300 RUN_SERIAL ON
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

  # Debian's checker on the package that package_install_and_deb made.
  add_test(NAME package_lintian
           COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check_lintian.sh
                   ${PROJECT_BINARY_DIR}/package-test/deb)
  set_tests_properties(package_lintian PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                       FIXTURES_REQUIRED lptpad_deb)

  # The maintainer scripts run by dpkg on a throwaway root: the debconf
  # question, and nothing touched outside that root.
  add_test(NAME package_maintainer_scripts
           COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check_maintainer_scripts.sh
                   ${PROJECT_BINARY_DIR}/package-test/deb)
  set_tests_properties(package_maintainer_scripts PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                       FIXTURES_REQUIRED lptpad_deb)
endif()
