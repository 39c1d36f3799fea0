# Checks a configured manual page: it carries the program's name and the project version and
# renders without a single groff warning, both through groff directly and through man(1) as a
# reader sees it.
# Usage: cmake -DPAGE=path/NAME.1 -DNAME=NAME -DVERSION=x.y.z -P CheckManPage.cmake
# Prints "SKIPPED: ..." (the test counts as skipped) when groff is not installed.

string(TOUPPER "${NAME}" title)
file(STRINGS ${PAGE} title_lines REGEX "^\\.TH ")
if(NOT title_lines MATCHES "^\\.TH ${title} 1 \"[0-9]+-[0-9]+-[0-9]+\" \"certlist ${VERSION}\" ")
  message(FATAL_ERROR "${PAGE}: title line lacks \"${title} 1\", the date or \"certlist ${VERSION}\": ${title_lines}")
endif()

find_program(GROFF groff)
if(NOT GROFF)
  message("SKIPPED: groff is not installed (Debian: groff-base)")
  return()
endif()

# -ww enables every warning; -z formats without writing the output.
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE}: status ${status}\n${warnings}")
endif()

find_program(MAN man)
if(NOT MAN)
  message("man is not installed (Debian: man-db): only groff checked")
  return()
endif()
# man-db passes --warnings on to groff; a fixed width keeps the layout the same everywhere.
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} --warnings=w -l ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man --warnings=w -l ${PAGE}: status ${status}\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS FILES EXAMPLES "SEE ALSO")
  if(NOT page MATCHES "\n${section}\n")
    message(FATAL_ERROR "man -l ${PAGE}: no section ${section} in\n${page}")
  endif()
endforeach()
