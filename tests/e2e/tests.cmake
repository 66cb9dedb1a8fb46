# The simulated machine's rendering that the window and the console tests compare with; the
# cross builds' real-kernel tests run it under qemu-user.
add_executable(window-reference ${CMAKE_CURRENT_LIST_DIR}/window_reference.cpp)
target_link_libraries(window-reference PRIVATE game nat nat_sim)

# The game in its desktop window under a real X server, compared with the simulated machine's
# own rendering. Skipped (status 77) only when there is no Xvfb to run it on.
if(TARGET quorvane-window)
  # With no display at all SDL would open an invisible window on its offscreen driver; the
  # player is told instead, with status 1. A cross build's window runs under its qemu-user.
  add_test(NAME window.nodisplay
           COMMAND sh -c "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \"$@\"; echo \"status $?\""
                   sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quorvane-window>)
  set_tests_properties(window.nodisplay PROPERTIES TIMEOUT 20 ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
    PASS_REGULAR_EXPRESSION "quorvane-window: no window could be opened: there is no display \\(neither DISPLAY nor WAYLAND_DISPLAY is set\\)\nstatus 1\n")
  find_package(Python3 COMPONENTS Interpreter)
  # The tests below start the program themselves, beside this machine's X server and compositor,
  # where a cross build's program cannot run without its qemu-user; what they check of the
  # picture and the input is the same code in every build, so the native build runs them alone.
  if(Python3_Interpreter_FOUND AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME e2e.window_play
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/window_play.py
                     $<TARGET_FILE:quorvane-window> $<TARGET_FILE:window-reference>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(e2e.window_play PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    # The same under a real window manager: full screen and back, and resizing.
    add_test(NAME e2e.window_wm
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/window_wm.py
                     $<TARGET_FILE:quorvane-window> $<TARGET_FILE:window-reference>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(e2e.window_wm PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    # Natively on Wayland: weston on its X11 backend inside Xvfb; the F11 and close checks.
    add_test(NAME e2e.window_wayland
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/window_wayland.py
                     $<TARGET_FILE:quorvane-window> $<TARGET_FILE:window-reference>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Alone: in a full parallel run its keys (F11, Escape) have twice never reached the game,
    # while it passes on a machine loaded with busy loops alone.
    set_tests_properties(e2e.window_wayland PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS wayland RUN_SERIAL ON)
    # One after the other: side by side at the end of a full run under the sanitizers, the
    # window test has twice lost its window (not opened in time, or gone after a resize).
    set_tests_properties(e2e.window_play e2e.window_wm e2e.window_wayland PROPERTIES RESOURCE_LOCK quorvane_x11)
    # The game keeps a saved game and statistics: the tests' go to the build folder, not to the
    # home of whoever runs them.
    set_tests_properties(e2e.window_play e2e.window_wm PROPERTIES
                         ENVIRONMENT "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-output/e2e-state")
  endif()
endif()
