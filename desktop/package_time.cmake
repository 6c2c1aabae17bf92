# Read by cpack before it packs: the package's time stamps (the members of the .deb and every
# file in it) are those of SOURCE_DATE_EPOCH when the caller sets one, else midnight UTC of
# the release date, so that the same sources give the same package at any hour.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_RINGHUNT_RELEASE_EPOCH})
endif()
