# The Debian package of the install tree, `cpack -G DEB` in the build directory; its
# dependencies are the shared libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ringhunt)
set(CPACK_PACKAGE_VENDOR "the ringhunt developers")
set(CPACK_PACKAGE_CONTACT "the ringhunt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "steer a ring of four dots and lead the hunters into one another")
set(CPACK_PACKAGE_DESCRIPTION
  "A small arcade game of the 16-colour PC screen in a window: a ring of four dots, up to 101\n\
one-pixel hunters, and the score of those led into one another. With ringhunt-replay,\n\
which plays a recorded game again without a window, tick for tick.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
