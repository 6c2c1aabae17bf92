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
include(CPack)
