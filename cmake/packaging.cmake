# Installation into a desktop and the Debian package.
#
#   cmake --install build --prefix ~/.local   the game, its menu entry, its icons, the manuals
#   make package                              build/murgolax_<version>_<arch>.deb
#
# The icons are installed by app/CMakeLists.txt; this installs the rest and
# describes the package.

# The programs go where Debian puts games when installed under /usr (the
# package), and to bin/ under any other prefix (~/.local/bin,
# /usr/local/bin), whose PATH has no games/. Decided when installing, as the
# package and an install by hand come from one build.
install(CODE [[
  set(MURGOLAX_PROGRAM_DIR bin)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(MURGOLAX_PROGRAM_DIR games)
  endif()
]])
install(TARGETS murgolax-replay RUNTIME DESTINATION \${MURGOLAX_PROGRAM_DIR})
# The lobby goes beside the game (the package is in Debian's games
# section), with its systemd unit.
if(TARGET murgolax-lobby)
  install(TARGETS murgolax-lobby RUNTIME DESTINATION \${MURGOLAX_PROGRAM_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/murgolax-lobby.service DESTINATION lib/systemd/system)
endif()
if(TARGET murgolax)
  install(TARGETS murgolax RUNTIME DESTINATION \${MURGOLAX_PROGRAM_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/murgolax.desktop DESTINATION share/applications)
  # What software centres show: AppStream metainfo, named by its component id.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.example.murgolax.metainfo.xml
    DESTINATION share/metainfo)
endif()

# The manual pages, compressed as Debian keeps them (gzip -n: no time stamp,
# so that builds are reproducible).
set(man_pages)
if(TARGET murgolax)
  list(APPEND man_pages murgolax.6)
endif()
list(APPEND man_pages murgolax-replay.1)
if(TARGET murgolax-lobby)
  list(APPEND man_pages murgolax-lobby.1)
endif()
set(man_files)
foreach(page IN LISTS man_pages)
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${compressed} DESTINATION share/man/man${section})
  list(APPEND man_files ${compressed})
endforeach()
add_custom_target(murgolax_man_pages ALL DEPENDS ${man_files})

# The package's changelog (compressed, as for the manuals) and copyright.
set(changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(murgolax_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/murgolax)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME murgolax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(MURGOLAX_MAINTAINER "MURGOLAX developers <murgolax@example.org>")
set(CPACK_PACKAGE_VENDOR "MURGOLAX developers")
set(CPACK_PACKAGE_CONTACT ${MURGOLAX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player tank duel for one keyboard")
# One line per description line: the package tools indent them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two tanks face each other across a brown battlefield with two grey"
  "barriers and fire straight beams at each other. Each hit costs one of ten"
  "armour points and starts a new field; a match is five rounds. Player 1"
  "drives with the comma, full stop and space keys, player 2 with keypad 4,"
  "6 and 0.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MURGOLAX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library packages (SDL2, libpng, the C++ runtime) come from
# dpkg-shlibdeps, which reads what the installed executables link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# And GStreamer's plug-ins, which play by code loads at run time: webrtcbin,
# DTLS and SCTP (plugins-bad), libnice's ICE.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-bad, gstreamer1.0-nice")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
