# The Debian package of the install tree, `cpack -G DEB` in the build directory; its
# dependencies are the shared libraries the programs link, found by dpkg-shlibdeps. The tree
# is laid out as Debian wants it (desktop/debian_files.cmake), so the package is that tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ringhunt)
set(CPACK_PACKAGE_VENDOR "the ringhunt developers")
set(CPACK_PACKAGE_CONTACT ${RINGHUNT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${RINGHUNT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "steer a ring of four dots and lead the hunters into one another")
# Lines of at most 79 characters, as dpkg shows them on an 80-column terminal.
set(CPACK_PACKAGE_DESCRIPTION
  "A small arcade game of the 16-colour PC screen in a window: a ring of four\n\
dots, up to 101 one-pixel hunters, and the score of those led into one\n\
another. With ringhunt-replay, which plays a recorded game again without a\n\
window, tick for tick.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The release date as seconds since 1970 (days from the civil date, proleptic Gregorian),
# for desktop/package_time.cmake.
string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" _release_date ${RINGHUNT_RELEASE_DATE})
set(_year ${CMAKE_MATCH_1})
set(_month ${CMAKE_MATCH_2})
set(_day ${CMAKE_MATCH_3})
if(_month LESS_EQUAL 2)
  math(EXPR _year "${_year} - 1")
endif()
math(EXPR _era "${_year} / 400")
math(EXPR _year_of_era "${_year} - ${_era} * 400")
math(EXPR _month_from_march "(${_month} + 9) % 12")
math(EXPR _day_of_year "(153 * ${_month_from_march} + 2) / 5 + ${_day} - 1")
math(EXPR _day_of_era
  "${_year_of_era} * 365 + ${_year_of_era} / 4 - ${_year_of_era} / 100 + ${_day_of_year}")
math(EXPR CPACK_RINGHUNT_RELEASE_EPOCH "(${_era} * 146097 + ${_day_of_era} - 719468) * 86400")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/desktop/package_time.cmake)
include(CPack)
