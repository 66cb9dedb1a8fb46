# The desktop window: the simulated machine shown through SDL2, and quorvane-window on it.
# Nothing here is built when SDL2 is missing or the window is switched off.
if(QUORVANE_WINDOW)
  find_package(SDL2 QUIET)
endif()

if(TARGET SDL2::SDL2)
  file(GLOB nat_window_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/nat/host/window/*.cpp)
  add_library(nat_window STATIC ${nat_window_sources})
  target_link_libraries(nat_window PUBLIC nat_sim nat_hostkit SDL2::SDL2)
  target_include_directories(nat_window PUBLIC ${CMAKE_SOURCE_DIR})

  # The game has to exist before its window does.
  get_target_property(game_kind game TYPE)
  if(NOT game_kind STREQUAL "INTERFACE_LIBRARY")
    add_executable(quorvane-window ${CMAKE_SOURCE_DIR}/game/main/quorvane-window.cpp)
    target_link_libraries(quorvane-window PRIVATE game nat nat_window nat_sim)
  endif()
endif()

# The window's own tests (tests/nat/host/window_*_test.cpp) need its library; their targets are
# made after this file runs, so the link is added once the whole tree is read.
function(quorvane_link_window_tests)
  file(GLOB window_tests ${CMAKE_SOURCE_DIR}/tests/nat/host/window_*_test.cpp)
  foreach(src ${window_tests})
    get_filename_component(stem ${src} NAME_WE)
    if(TARGET nat_host_${stem} AND TARGET nat_window)
      target_link_libraries(nat_host_${stem} PRIVATE nat_window)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorvane_link_window_tests)
