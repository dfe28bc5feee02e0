# Installation and the Debian package: the program, its manual page and,
# when it was built, the DOS program.
include(GNUInstallDirs)

install(TARGETS lptpad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/lptpad.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# lptpad-input, its unit template (installed, never enabled here) and the
# udev rule, which is only an example: it widens who may make input devices.
install(TARGETS lptpad-input RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/lptpad-input.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/input/lptpad-input@.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/input/60-lptpad-input.rules
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(TARGET lptpad_com)
  install(FILES ${PROJECT_BINARY_DIR}/LPTPAD.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/lptpad)
  set(LPTPAD_PACKAGE_HAS_COM ON)
else()
  set(LPTPAD_PACKAGE_HAS_COM OFF)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lptpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Checks a digital joystick interface plugged into a PC printer port and shows its directions and fire buttons live; runs on a simulated PC without one.")
set(CPACK_PACKAGE_CONTACT "lptpad maintainers <lptpad@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(LPTPAD_TESTS)
  find_program(LPTPAD_MANDOC mandoc)
  add_test(NAME manual_page_lint
           COMMAND ${CMAKE_COMMAND} -DMANDOC=${LPTPAD_MANDOC}
                   -DPAGE=${PROJECT_SOURCE_DIR}/man/lptpad.1
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_manual.cmake)
  add_test(NAME input_manual_page_lint
           COMMAND ${CMAKE_COMMAND} -DMANDOC=${LPTPAD_MANDOC}
                   -DPAGE=${PROJECT_SOURCE_DIR}/man/lptpad-input.1
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_manual.cmake)

  find_program(LPTPAD_DPKG_DEB dpkg-deb)
  add_test(NAME package_install_and_deb
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DDPKG_DEB=${LPTPAD_DPKG_DEB}
                   -DCPACK=${CMAKE_CPACK_COMMAND} -DHAS_COM=${LPTPAD_PACKAGE_HAS_COM}
                   -DWORK=${PROJECT_BINARY_DIR}/package-test
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(package_install_and_deb PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
endif()
