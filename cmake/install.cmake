# Installing in Debian's layout for games: the programs in <prefix>/games, the sheets in
# <prefix>/share/games/quorvane, a man page for each program in section 6, and for the window
# build a desktop entry, AppStream metainfo and the icon, in the sizes desktops ask for, cut
# from the generated sheet. Each package's own folder in <prefix>/share/doc holds its copyright
# file and changelog. Components: "console" (the console game, the sheets, its man page) and
# "window" (quorvane-window and what a desktop needs); the Debian packages
# (cmake/package.cmake) are made one per component.
include(GNUInstallDirs)
set(QUORVANE_INSTALL_GAMES games)
set(QUORVANE_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/games/quorvane)
# The day this version was released: the man pages' date and the changelog's.
set(QUORVANE_RELEASE_DATE 2026-12-25)
set(QUORVANE_RELEASE_STAMP "Fri, 25 Dec 2026 12:00:00 +0000")
# Who answers for the packages: the Maintainer of both and the changelog's signature. A builder
# who ships them sets their own (-DQUORVANE_MAINTAINER="Name <mail>").
set(QUORVANE_MAINTAINER "Quorvane Solitaire packagers <packagers@quorvane.example.org>"
    CACHE STRING "the Debian packages' Maintainer: a name and a mail address in <>")

# The two man pages from one source (dist/quorvane.6): each keeps the lines marked for it, with
# this build's version, date and data folder; compressed as Debian keeps them.
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(QUORVANE_MAN_VERSION ${PROJECT_VERSION})
set(QUORVANE_MAN_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/games/quorvane)
configure_file(${CMAKE_SOURCE_DIR}/dist/quorvane.6 ${man_dir}/both.6 @ONLY)
add_custom_command(OUTPUT ${man_dir}/quorvane.6 ${man_dir}/quorvane-window.6
                   COMMAND ${CMAKE_COMMAND} -E copy both.6 quorvane.6
                   COMMAND ${CMAKE_COMMAND} -E copy both.6 quorvane-window.6
                   COMMAND sed -i "/^\\.\\\\\" {window/,/^\\.\\\\\" }window/d" quorvane.6
                   COMMAND sed -i "/^\\.\\\\\" {console/,/^\\.\\\\\" }console/d" quorvane-window.6
                   DEPENDS ${man_dir}/both.6
                   WORKING_DIRECTORY ${man_dir}
                   COMMENT "Writing the man pages"
                   VERBATIM)
add_custom_command(OUTPUT ${man_dir}/quorvane.6.gz ${man_dir}/quorvane-window.6.gz
                   COMMAND gzip -9nkf quorvane.6 quorvane-window.6
                   DEPENDS ${man_dir}/quorvane.6 ${man_dir}/quorvane-window.6
                   WORKING_DIRECTORY ${man_dir}
                   COMMENT "Compressing the man pages"
                   VERBATIM)
add_custom_target(quorvane_man ALL DEPENDS ${man_dir}/quorvane.6.gz ${man_dir}/quorvane-window.6.gz)

# The Debian changelog (this is a native package: the tree is its own upstream), compressed.
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog ${doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
                   COMMAND gzip -9nkf changelog
                   DEPENDS ${doc_dir}/changelog
                   WORKING_DIRECTORY ${doc_dir}
                   VERBATIM)
add_custom_target(quorvane_changelog ALL DEPENDS ${doc_dir}/changelog.gz)
configure_file(${CMAKE_SOURCE_DIR}/dist/quorvane.metainfo.xml ${doc_dir}/quorvane.metainfo.xml @ONLY)

# A stripped install is one made to be shipped (cpack, cmake --install --strip): there the
# programs also lose the compiler's .comment and .note sections, as Debian's own tools strip
# them. A plain install keeps everything for the debugger.
function(quorvane_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${QUORVANE_INSTALL_GAMES} COMPONENT ${component})
  if(CMAKE_OBJCOPY)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUORVANE_INSTALL_GAMES}/${target}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
  endif()
endfunction()

function(quorvane_install_doc package component)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${doc_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

function(quorvane_install)
  if(TARGET quorvane)
    quorvane_install_program(quorvane console)
  endif()
  if(TARGET quorvane_sheets)
    install(FILES ${CMAKE_BINARY_DIR}/quorvane.bmp ${CMAKE_BINARY_DIR}/quorvane-classic.bmp
            DESTINATION ${QUORVANE_INSTALL_DATA} COMPONENT console)
  endif()
  install(FILES ${man_dir}/quorvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT console)
  quorvane_install_doc(quorvane console)

  if(TARGET quorvane-window AND TARGET sheetview)
    quorvane_install_program(quorvane-window window)
    install(FILES ${man_dir}/quorvane-window.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT window)
    quorvane_install_doc(quorvane-window window)
    install(FILES ${CMAKE_SOURCE_DIR}/dist/quorvane.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
    # Named after the component's id, as software centres look it up.
    install(FILES ${doc_dir}/quorvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
            RENAME org.example.quorvane.metainfo.xml COMPONENT window)
    # The icon: a king and an ace from the sheet the build painted, on its felt, drawn at 96 x 96
    # and resampled to the other sizes.
    set(icon_dir ${CMAKE_BINARY_DIR}/icon)
    set(icon_sizes 16 22 24 32 48 64 128 256)
    set(icon_files ${icon_dir}/icon.png)
    foreach(n ${icon_sizes})
      list(APPEND icon_files ${icon_dir}/icon-${n}.png)
    endforeach()
    add_custom_command(OUTPUT ${icon_files}
                       COMMAND sheetview ${CMAKE_BINARY_DIR}/quorvane.bmp ${icon_dir}
                       DEPENDS sheetview ${CMAKE_BINARY_DIR}/quorvane.bmp
                       COMMENT "Cutting the desktop icon from the sheet"
                       VERBATIM)
    add_custom_target(quorvane_icon ALL DEPENDS ${icon_files})
    # The sheet is painted by a rule of the art folder: a file rule alone does not reach there,
    # so a build with few jobs could cut the icon before the sheet exists.
    add_dependencies(quorvane_icon quorvane_sheets)
    install(FILES ${icon_dir}/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/96x96/apps
            RENAME quorvane.png COMPONENT window)
    foreach(n ${icon_sizes})
      install(FILES ${icon_dir}/icon-${n}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps
              RENAME quorvane.png COMPONENT window)
    endforeach()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvane_install)
