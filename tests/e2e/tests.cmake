# The game in its desktop window under a real X server, compared with the simulated machine's
# own rendering. Skipped (status 77) only when there is no Xvfb to run it on. Native builds only:
# the cross presets build no window.
if(TARGET quorvane-window)
  add_executable(window-reference ${CMAKE_CURRENT_LIST_DIR}/window_reference.cpp)
  target_link_libraries(window-reference PRIVATE game nat nat_sim)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME e2e.window_play
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/window_play.py
                     $<TARGET_FILE:quorvane-window> $<TARGET_FILE:window-reference>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(e2e.window_play PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endif()
endif()
