# The files a Debian maintainer expects beside the programs, made from what the project
# already holds: the copyright file in Debian's machine-readable form from LICENSE, the
# changelog from the one version and its release date, and the man pages gzip -9n'ed.
find_program(RINGHUNT_GZIP gzip REQUIRED)

# A Debian changelog's date (RFC 2822) for a YYYY-MM-DD day, at midnight UTC; the weekday is
# Sakamoto's, so that the date needs no clock and no tool of the build machine.
function(ringhunt_rfc2822_date day out)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "RINGHUNT_RELEASE_DATE '${day}' is not YYYY-MM-DD")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR date "${CMAKE_MATCH_3}")
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  list(GET months ${index} month_name)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${date}) % 7")
  list(GET weekdays ${weekday} weekday_name)
  set(${out} "${weekday_name}, ${date} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The holder from LICENSE's "Copyright (c) ..." line, and the licence's text after it as a
# copyright file's paragraph: each line indented by one space, a blank line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) ...' line followed by the licence")
endif()
set(copyright_holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text " ${licence_text}")
configure_file(copyright.in copyright @ONLY)

ringhunt_rfc2822_date(${RINGHUNT_RELEASE_DATE} release_date_rfc2822)
configure_file(changelog.in changelog @ONLY)

# ringhunt_gzip(NAME...): NAME of this folder's build tree as gz/NAME.gz, compressed as
# Debian's tools do (-9, and -n for no name or time stamp, so that builds compare equal).
set(gzipped)
function(ringhunt_gzip)
  foreach(name ${ARGN})
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/gz/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/${name} ${copy}
      COMMAND ${RINGHUNT_GZIP} -9nf ${copy}
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}
      COMMENT "Compressing ${name}")
    list(APPEND gzipped ${copy}.gz)
  endforeach()
  set(gzipped ${gzipped} PARENT_SCOPE)
endfunction()
ringhunt_gzip(changelog ringhunt-replay.6)
if(RINGHUNT_WINDOW)
  ringhunt_gzip(ringhunt.6)
endif()
add_custom_target(ringhunt_gzipped ALL DEPENDS ${gzipped})
