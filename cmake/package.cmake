# Debian packages from the tree with CPack: "quorvane" (the console game, its sheets and man
# page; no SDL) and "quorvane-window" (the window build and what a desktop needs, on top of the
# first for the sheets). They are built from the "package" presets (prefix /usr, where the
# game's data folder is Debian's; the hardening flags of Debian's own builds): "package" for
# this machine, "package-arm64" and "package-armhf" for the Raspberry Pi (SDL and the libraries
# it loads come from the sysroot there). The Maintainer is QUORVANE_MAINTAINER
# (cmake/install.cmake), set at configure time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVANE_MAINTAINER}")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Each package's synopsis is the first line of its description, the rest its long description.
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME quorvane)
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
    "patience card game for the Linux console, played with the mouse
Quorvane Solitaire deals all 52 cards into eight columns, face-down and
face-up cards alternating. Cards move by suit, one rank up or down, with every
card below them; four home stacks take each suit from the ace upward.
.
This package holds the console game, for a Raspberry Pi or any Linux machine
with a text console: it draws straight onto the screen (KMS or /dev/fb0) and
reads the mouse (/dev/input/mice), and needs no window system. The user
playing must be in the groups video and input.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorvane-window)
set(CPACK_COMPONENT_WINDOW_DEPENDS console)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "patience card game in a desktop window, played with the mouse
Quorvane Solitaire deals all 52 cards into eight columns, face-down and
face-up cards alternating. Cards move by suit, one rank up or down, with every
card below them; four home stacks take each suit from the ace upward.
.
This package holds the same game in a resizable SDL2 window, for an X11 or
Wayland desktop, with a menu entry. Its card pictures come from the quorvane
package.")
# Without a decoration plugin libdecor draws no title bar on a Wayland desktop that leaves that
# to the program (Raspberry Pi OS's own).
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")

# A cross build's dependencies come from the target's own libraries: dpkg-shlibdeps reads them
# for the target architecture, finds them in the sysroot and the cross compiler's C library,
# and takes the package that provides each from the shlibs files of the sysroot's packages
# (tools/sysroot keeps them), since this machine's package database knows only its own.
if(CMAKE_CROSSCOMPILING AND QUORVANE_SYSROOT AND QUORVANE_DEBARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVANE_DEBARCH})
  set(shlibs_local ${CMAKE_BINARY_DIR}/shlibs.local)
  file(GLOB shlibs_files ${QUORVANE_SYSROOT}/.control/*/shlibs)
  if(NOT shlibs_files)
    message(WARNING "${QUORVANE_SYSROOT} keeps no shlibs files: run tools/sysroot ${QUORVANE_DEBARCH} again")
  endif()
  set(shlibs "")
  foreach(f ${shlibs_files})
    file(STRINGS ${f} lines)
    list(FILTER lines EXCLUDE REGEX "^(#|udeb:)")  # the Debian packages' lines, not the installer's
    foreach(l ${lines})
      string(APPEND shlibs "${l}\n")
    endforeach()
  endforeach()
  file(WRITE ${shlibs_local} "${shlibs}")
  find_program(QUORVANE_SHLIBDEPS dpkg-shlibdeps)
  if(QUORVANE_SHLIBDEPS)
    set(SHLIBDEPS_EXECUTABLE env DEB_HOST_ARCH=${QUORVANE_DEBARCH} ${QUORVANE_SHLIBDEPS} -L${shlibs_local})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${QUORVANE_SYSROOT}/usr/lib/${QUORVANE_TRIPLET}
        ${QUORVANE_SYSROOT}/lib/${QUORVANE_TRIPLET} /usr/${QUORVANE_TRIPLET}/lib)
    set(cpack_project ${CMAKE_BINARY_DIR}/CPackProject.cmake)
    file(WRITE ${cpack_project} "set(SHLIBDEPS_EXECUTABLE [[${SHLIBDEPS_EXECUTABLE}]])\n")
    set(CPACK_PROJECT_CONFIG_FILE ${cpack_project})
  endif()
endif()

function(quorvane_package)
  if(TARGET quorvane-window AND TARGET sheetview)
    set(CPACK_COMPONENTS_ALL console window)
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvane_package)
