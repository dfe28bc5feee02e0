# debian/ says what the rest of the tree says, where Debian's tools want a
# copy of their own: the changelog's latest entry is for the version that
# texts/version.h gives (VERSION), the copyright file's holder and terms are
# LICENSE's, the unit that dh_installsystemd installs is input/'s, and the
# translators' template, debian/po/templates.pot, holds the debconf
# question as debian/lptpad.templates asks it.
# Usage: cmake -DSOURCE=... -DVERSION=... -DWORK=... -DDPKG_PARSECHANGELOG=...
#              -DDEBCONF_UPDATEPO=... -P check_debian_sources.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DPKG_PARSECHANGELOG OR NOT DEBCONF_UPDATEPO)
  message(FATAL_ERROR "dpkg-parsechangelog (Debian package dpkg-dev) or debconf-updatepo "
                      "(po-debconf) is not installed")
endif()
set(failures)
# failure(<text>...): one failure, its pieces joined.
function(failure)
  string(CONCAT text ${ARGN})
  set(failures ${failures} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${SOURCE}/debian/changelog -S Version
                RESULT_VARIABLE rc OUTPUT_VARIABLE latest ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  failure("dpkg-parsechangelog cannot read debian/changelog (${rc}): ${err}")
elseif(NOT latest STREQUAL VERSION)
  failure("debian/changelog's latest entry is for ${latest}, texts/version.h says "
                       "${VERSION}: add an entry with dch -v ${VERSION}")
endif()

file(READ ${SOURCE}/LICENSE license)
file(READ ${SOURCE}/debian/copyright copyright)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  failure("LICENSE has no \"Copyright (c)\" line followed by the terms")
else()
  set(holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" terms)
  if(NOT copyright MATCHES "\nCopyright: ([^\n]+)\n")
    failure("debian/copyright has no Copyright field")
  elseif(NOT CMAKE_MATCH_1 STREQUAL holder)
    failure("debian/copyright names \"${CMAKE_MATCH_1}\", LICENSE \"${holder}\"")
  endif()
  # The stand-alone paragraph's text: each line indented by one blank, a
  # blank line written as a lone ".".
  if(NOT copyright MATCHES "\n\nLicense: Expat\n((  *[^\n]*\n)+)")
    failure("debian/copyright has no paragraph with the terms of License: Expat")
  else()
    string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" text "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "(^|\n) " "\\1" text "${text}")
    string(STRIP "${text}" text)
    if(NOT text STREQUAL terms)
      failure("debian/copyright's terms of License: Expat are not LICENSE's")
    endif()
  endif()
endif()

file(REAL_PATH ${SOURCE}/debian/lptpad.lptpad-input@.service unit)
file(REAL_PATH ${SOURCE}/input/lptpad-input@.service input_unit)
if(NOT unit STREQUAL input_unit)
  failure("debian/lptpad.lptpad-input@.service is not a link to "
                       "input/lptpad-input@.service but ${unit}")
endif()

# The template made again from the templates, beside a copy of the tree's:
# the two differ only in the time they were made.
set(po ${WORK}/debian/po)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/debian/po DESTINATION ${WORK}/debian)
file(COPY ${SOURCE}/debian/lptpad.templates DESTINATION ${WORK}/debian)
file(READ ${po}/templates.pot kept)
if(NOT kept MATCHES "\"Report-Msgid-Bugs-To: ([A-Za-z0-9@._+-]+)")
  failure("debian/po/templates.pot has no Report-Msgid-Bugs-To")
endif()
file(REMOVE ${po}/templates.pot)
execute_process(COMMAND ${DEBCONF_UPDATEPO} --podir=${po} --msgid-bugs-address=${CMAKE_MATCH_1}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${po}/templates.pot)
  failure("debconf-updatepo failed (${rc}): ${out}${err}")
else()
  file(READ ${po}/templates.pot made)
  set(date "\"POT-Creation-Date: [^\n]*\n")
  string(REGEX REPLACE "${date}" "" kept "${kept}")
  string(REGEX REPLACE "${date}" "" made "${made}")
  if(NOT kept STREQUAL made)
    failure("debian/po/templates.pot does not hold debian/lptpad.templates' texts: run "
            "debconf-updatepo in debian/")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "debian/ agrees with texts/version.h (${VERSION}), LICENSE, input/ and its templates")
