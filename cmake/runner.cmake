# quorvane_runner(VAR TARGET): a command that starts TARGET's program on the build machine, for
# tests and scripts that start programs themselves. Natively that is the program; in a cross
# build it is a small script that starts it under CMAKE_CROSSCOMPILING_EMULATOR (CMake adds the
# emulator by itself only where a target is a command's first word).
function(quorvane_runner var target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(script ${CMAKE_BINARY_DIR}/run/${target})
  get_property(made GLOBAL PROPERTY quorvane_runner_${target})
  if(NOT made)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" emulator)
    file(GENERATE OUTPUT ${script}
         CONTENT "#!/bin/sh\nexec '${emulator}' '$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY quorvane_runner_${target} TRUE)
  endif()
  set(${var} ${script} PARENT_SCOPE)
endfunction()
