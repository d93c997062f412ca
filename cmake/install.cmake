# Installation and the Debian package: the two programs in bin/, the desktop entry and icons where
# desktop environments look for them, and the manual page of pylorak-cli. `cmake --install` uses
# these rules; `cpack -G DEB` in the build folder turns them into pylorak_<version>_<arch>.deb.
include(GNUInstallDirs)

set(PYLORAK_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set(PYLORAK_GENERATED_DIR "${CMAKE_BINARY_DIR}/packaging")

install(TARGETS pylorak-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pylorak)
  install(TARGETS pylorak RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${PYLORAK_PACKAGING_DIR}/pylorak.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES "${PYLORAK_PACKAGING_DIR}/pylorak.svg"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # Bitmaps of the icon (48 to 256 pixels) for desktops and menus that do not draw SVG. ImageMagick
  # renders SVG through rsvg-convert; without both the bitmaps are left out and the scalable icon
  # is all there is.
  find_program(PYLORAK_CONVERT convert)
  find_program(PYLORAK_RSVG_CONVERT rsvg-convert)
  if(PYLORAK_CONVERT AND PYLORAK_RSVG_CONVERT)
    set(PYLORAK_ICON_PNGS)
    foreach(size 48 64 128 256)
      if(size EQUAL 256)
        set(png "${PYLORAK_GENERATED_DIR}/pylorak.png")  # the name the tests and packages know
      else()
        set(png "${PYLORAK_GENERATED_DIR}/pylorak-${size}.png")
      endif()
      add_custom_command(
        OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PYLORAK_GENERATED_DIR}"
        COMMAND "${PYLORAK_CONVERT}" -background none -density 384 "${PYLORAK_PACKAGING_DIR}/pylorak.svg"
                -resize ${size}x${size} "PNG32:${png}"
        DEPENDS "${PYLORAK_PACKAGING_DIR}/pylorak.svg"
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
      list(APPEND PYLORAK_ICON_PNGS "${png}")
      install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
              RENAME pylorak.png)
    endforeach()
    add_custom_target(pylorak_icon_png ALL DEPENDS ${PYLORAK_ICON_PNGS})
  else()
    message(STATUS "convert or rsvg-convert not found: the bitmap icons are not built")
  endif()
endif()

# The manual page, compressed as Debian keeps them (-n: no time stamp, so builds are repeatable).
find_program(PYLORAK_GZIP gzip)
if(PYLORAK_GZIP)
  set(PYLORAK_MAN_PAGE "${PYLORAK_GENERATED_DIR}/pylorak-cli.1.gz")
  add_custom_command(
    OUTPUT "${PYLORAK_MAN_PAGE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PYLORAK_GENERATED_DIR}"
    COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" "${PYLORAK_GZIP}"
            "${CMAKE_SOURCE_DIR}/man/pylorak-cli.1" "${PYLORAK_MAN_PAGE}"
    DEPENDS "${CMAKE_SOURCE_DIR}/man/pylorak-cli.1"
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(pylorak_man_page ALL DEPENDS "${PYLORAK_MAN_PAGE}")
else()
  set(PYLORAK_MAN_PAGE "${CMAKE_SOURCE_DIR}/man/pylorak-cli.1")
endif()
install(FILES "${PYLORAK_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pylorak")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts antenna-structure register exports into Access (Jet 4) databases")
set(CPACK_PACKAGE_DESCRIPTION
    "Pylorak reads the six pipe-delimited files of an antenna-structure register export and writes
Jet 4 (Access 2000 format) .mdb files: the registration database, a database of structure owners
and antenna sites, and five tower site databases. It has a window program (pylorak) and a command
line (pylorak-cli) for scripts.")
set(CPACK_PACKAGE_CONTACT "Pylorak maintainers <maintainers@pylorak.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# dpkg-shlibdeps names the packages of the libraries the programs link (Qt 6 Widgets, Gui and Core,
# libzip, the C++ runtime); libqt6gui6 also holds the X11 platform plugin. Without it, the same by hand.
find_program(PYLORAK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PYLORAK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TARGET pylorak)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, libqt6gui6, libqt6core6, libzip4, libstdc++6, libc6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libzip4, libstdc++6, libc6")
endif()
include(CPack)
