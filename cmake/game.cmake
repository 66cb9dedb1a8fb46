# What the game is told at build time: the folder its sheets are installed in (looked in when
# the working folder has none) and the version --version prints. The command line is read by
# one file that both programs share, so it is built with the game.
include(GNUInstallDirs)
get_target_property(quorvane_game_kind game TYPE)
if(NOT quorvane_game_kind STREQUAL "INTERFACE_LIBRARY")
  if(PROJECT_VERSION)
    set(quorvane_version ${PROJECT_VERSION})
  else()
    set(quorvane_version "unversioned")
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/game/main/options.cpp)
    target_sources(game PRIVATE ${CMAKE_SOURCE_DIR}/game/main/options.cpp)
  endif()
  target_compile_definitions(game PRIVATE QUORVANE_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}/games/quorvane"
                                          QUORVANE_VERSION="${quorvane_version}")
endif()
