# "games": what playing needs and nothing more, the programs and their sheets (tools/play builds
# this in the play preset, which has no tests, so GoogleTest is not needed to play).
function(quorvane_games)
  add_custom_target(games)
  foreach(t quorvane quorvane-window quorvane_sheets)
    if(TARGET ${t})
      add_dependencies(games ${t})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvane_games)
