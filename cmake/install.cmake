# Installing in Debian's layout for games: the programs in <prefix>/games, the sheets in
# <prefix>/share/games/quorvane, the man page in section 6, and for the window build a desktop
# entry with an icon cut from the generated sheet. Components: "console" (the console game, the
# sheets and the man page) and "window" (quorvane-window and its desktop entry); the Debian
# packages (cmake/package.cmake) are made one per component.
include(GNUInstallDirs)
set(QUORVANE_INSTALL_GAMES games)
set(QUORVANE_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/games/quorvane)

# The man page with this build's version and data folder, compressed as Debian keeps them.
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(QUORVANE_MAN_VERSION ${PROJECT_VERSION})
set(QUORVANE_MAN_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/games/quorvane)
configure_file(${CMAKE_SOURCE_DIR}/dist/quorvane.6 ${man_dir}/quorvane.6 @ONLY)
file(WRITE ${man_dir}/quorvane-window.6 ".so man6/quorvane.6\n")
add_custom_command(OUTPUT ${man_dir}/quorvane.6.gz ${man_dir}/quorvane-window.6.gz
                   COMMAND gzip -9nkf quorvane.6 quorvane-window.6
                   DEPENDS ${man_dir}/quorvane.6 ${man_dir}/quorvane-window.6
                   WORKING_DIRECTORY ${man_dir}
                   COMMENT "Compressing the man page"
                   VERBATIM)
add_custom_target(quorvane_man ALL DEPENDS ${man_dir}/quorvane.6.gz ${man_dir}/quorvane-window.6.gz)

function(quorvane_install)
  if(TARGET quorvane)
    install(TARGETS quorvane RUNTIME DESTINATION ${QUORVANE_INSTALL_GAMES} COMPONENT console)
  endif()
  if(TARGET quorvane_sheets)
    install(FILES ${CMAKE_BINARY_DIR}/quorvane.bmp ${CMAKE_BINARY_DIR}/quorvane-classic.bmp
            DESTINATION ${QUORVANE_INSTALL_DATA} COMPONENT console)
  endif()
  install(FILES ${man_dir}/quorvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT console)

  if(TARGET quorvane-window AND TARGET sheetview)
    install(TARGETS quorvane-window RUNTIME DESTINATION ${QUORVANE_INSTALL_GAMES} COMPONENT window)
    install(FILES ${man_dir}/quorvane-window.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT window)
    install(FILES ${CMAKE_SOURCE_DIR}/dist/quorvane.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
    # The icon: a king and an ace from the sheet the build painted, on its felt.
    set(icon_dir ${CMAKE_BINARY_DIR}/icon)
    add_custom_command(OUTPUT ${icon_dir}/icon.png
                       COMMAND sheetview ${CMAKE_BINARY_DIR}/quorvane.bmp ${icon_dir}
                       DEPENDS sheetview ${CMAKE_BINARY_DIR}/quorvane.bmp
                       COMMENT "Cutting the desktop icon from the sheet"
                       VERBATIM)
    add_custom_target(quorvane_icon ALL DEPENDS ${icon_dir}/icon.png)
    # The sheet is painted by a rule of the art folder: a file rule alone does not reach there,
    # so a build with few jobs could cut the icon before the sheet exists.
    add_dependencies(quorvane_icon quorvane_sheets)
    install(FILES ${icon_dir}/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/96x96/apps
            RENAME quorvane.png COMPONENT window)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvane_install)
