# What Windows sees of the programs: the icon (an .ico drawn by ringhunt-make-icons at build
# time), the version resource from the project's one version, and the manifest; the game is
# a windowed program (no console opens with it), the replay a console one.
if(CMAKE_CROSSCOMPILING)
  # The icon maker must run on the build machine: a native build's ringhunt-make-icons.
  set(RINGHUNT_HOST_ICON_MAKER "" CACHE FILEPATH
    "ringhunt-make-icons of a native build, to draw the .ico in a cross build")
  if(NOT RINGHUNT_HOST_ICON_MAKER)
    message(FATAL_ERROR "a cross build for Windows needs -DRINGHUNT_HOST_ICON_MAKER=PATH, the "
      "ringhunt-make-icons of a native build (./dev windows passes it)")
  endif()
  set(icon_maker ${RINGHUNT_HOST_ICON_MAKER})
else()
  set(icon_maker ringhunt-make-icons)
endif()

set(windows_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(RINGHUNT_ICO ${windows_dir}/ringhunt.ico)
add_custom_command(OUTPUT ${RINGHUNT_ICO}
  COMMAND ${icon_maker} --ico ${RINGHUNT_ICO}
  DEPENDS ${icon_maker}
  COMMENT "Drawing the Windows icon")
add_custom_target(ringhunt_windows_icon DEPENDS ${RINGHUNT_ICO})

set(RINGHUNT_FILE_VERSION ${PROJECT_VERSION}.0)
string(REPLACE "." "," RINGHUNT_VERSION_COMMAS ${RINGHUNT_FILE_VERSION})
set(RINGHUNT_MANIFEST ${windows_dir}/ringhunt.manifest)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/ringhunt.manifest ${RINGHUNT_MANIFEST} @ONLY)

foreach(program ringhunt ringhunt-replay)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(RINGHUNT_PROGRAM ${program})
  if(program STREQUAL "ringhunt")
    set(RINGHUNT_DESCRIPTION "ringhunt, the game in a window")
    set_target_properties(${program} PROPERTIES WIN32_EXECUTABLE ON)
  else()
    set(RINGHUNT_DESCRIPTION "ringhunt-replay, a key script played in virtual time")
  endif()
  set(rc ${windows_dir}/${program}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${RINGHUNT_ICO};${RINGHUNT_MANIFEST}")
  target_sources(${program} PRIVATE ${rc})
  add_dependencies(${program} ringhunt_windows_icon)
endforeach()
