# The two programs themselves on a pseudo-terminal: --help, --version and a refused option are
# answered before the terminal or the screen is touched.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND TARGET quorvane)
  set(quorvane_programs $<TARGET_FILE:quorvane>)
  if(TARGET quorvane-window)
    list(APPEND quorvane_programs $<TARGET_FILE:quorvane-window>)
  endif()
  # The interpreter by its path: a cross build would start an imported target under the
  # emulator too.
  add_test(NAME game.commandline
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/commandline.py ${quorvane_version}
                   "${CMAKE_CROSSCOMPILING_EMULATOR}" ${quorvane_programs})
  set_tests_properties(game.commandline PROPERTIES TIMEOUT 120)
endif()
