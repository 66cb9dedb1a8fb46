# Debian packages from the tree with CPack: "quorvane" (the console game, its sheets and man
# page; no SDL) and "quorvane-window" (the window build and its desktop entry, on top of the
# first for the sheets). dpkg-shlibdeps finds the libraries each one needs. The packages are
# built from the "package" preset (prefix /usr), where the game's data folder is Debian's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvane Solitaire developers <quorvane@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patience card game for the Linux console, played with the mouse")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME quorvane)
# The summary above is both packages' synopsis; these are their long descriptions.
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
    "Quorvane Solitaire deals all 52 cards into eight columns, face-down and face-up
cards alternating. Cards move by suit, one rank up or down, with every card
below them; four home stacks take each suit from the ace upward. The game draws
straight into the framebuffer (/dev/fb0) and reads the mouse (/dev/input/mice):
it needs no window system.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorvane-window)
set(CPACK_COMPONENT_WINDOW_DEPENDS console)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "The patience game of the quorvane package, with the same rules and pictures, in
an SDL2 window, for machines with a desktop instead of a framebuffer console.")

function(quorvane_package)
  if(TARGET quorvane-window AND TARGET sheetview)
    set(CPACK_COMPONENTS_ALL console window)
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvane_package)
