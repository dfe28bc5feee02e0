# The documents the package installs in /usr/share/doc/lptpad, made from the
# ones in the tree, so that each fact stays in one place: SOURCE (README.md,
# docs/linux.md or docs/dos.md) becomes OUTPUT for a user of the installed
# programs.  What only a developer needs (building, the tests, the
# benchmarks, the layout) is marked in the source between
#   <!-- for developers: not installed with the package -->
#   <!-- end for developers -->
# and left out; links are pointed at the files as installed beside it, and
# the build tree's programs at the installed ones.
# With -DFOR=freedos the documents are the FreeDOS package's instead, as
# text files beside each other in DOC\LPTPAD: the links between them name
# those files, and the rest is as for Debian's.
# Usage: cmake -DSOURCE=... -DOUTPUT=... [-DFOR=freedos] -P user_docs.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE} text)
set(begin "<!-- for developers: not installed with the package -->\n")
set(end "<!-- end for developers -->\n")
set(kept "")
while(TRUE)
  string(FIND "${text}" "${begin}" at)
  if(at EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${at} before)
  string(APPEND kept "${before}")
  string(SUBSTRING "${text}" ${at} -1 text)
  string(FIND "${text}" "${end}" stop)
  if(stop EQUAL -1)
    message(FATAL_ERROR "${SOURCE}: a block for developers does not end")
  endif()
  string(LENGTH "${end}" end_length)
  math(EXPR stop "${stop} + ${end_length}")
  string(SUBSTRING "${text}" ${stop} -1 text)
endwhile()
string(APPEND kept "${text}")
string(FIND "${kept}" "<!-- end for developers" stray)
if(NOT stray EQUAL -1)
  message(FATAL_ERROR "${SOURCE}: a block for developers ends that did not begin")
endif()
# The blank line a block leaves on each side becomes one.
string(REGEX REPLACE "\n\n\n+" "\n\n" kept "${kept}")

# Where the files that the text names are installed, relative to it; the
# first pair that names a file is the one that applies.
set(pairs)
if(FOR STREQUAL "freedos")
  set(pairs "../README.md=README.TXT" "docs/dos.md=DOS.TXT")
elseif(DEFINED FOR)
  message(FATAL_ERROR "FOR=${FOR}: only freedos, or nothing for Debian's package")
endif()
foreach(pair ${pairs} "../README.md=README.md" "docs/linux.md=linux.md" "docs/dos.md=dos.md"
             "docs/wiring.svg=wiring.svg"
             # A command runs from anywhere, so it names the file by its full path.
             "tests/program/scenarios/check-swapped.scn build/lptpad=/usr/share/doc/lptpad/examples/check-swapped.scn lptpad"
             "tests/program/scenarios/machine.scn=examples/machine.scn"
             "tests/program/scenarios/check-swapped.scn=examples/check-swapped.scn"
             "input/60-lptpad-input.rules=examples/60-lptpad-input.rules"
             # The DOS program is copied from where the package has it; the rest
             # finds the programs on the PATH.
             "build/LPTPAD.COM=/usr/share/lptpad/LPTPAD.COM"
             "build/lptpad=lptpad")
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} from)
  math(EXPR eq "${eq} + 1")
  string(SUBSTRING "${pair}" ${eq} -1 to)
  string(REPLACE "${from}" "${to}" kept "${kept}")
endforeach()
file(WRITE ${OUTPUT} "${kept}")
