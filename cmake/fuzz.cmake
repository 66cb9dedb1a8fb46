# The libFuzzer harnesses of fuzz/ (the fuzz preset: clang with its fuzzer, address and
# undefined-behaviour sanitizers over the whole tree).
option(QUORVANE_FUZZ "Build the libFuzzer harnesses" OFF)
if(QUORVANE_FUZZ)
  enable_testing()
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
# The point routines and the image loops run for every pixel of every picture; comparisons
# traced there would cost most of a game's run and tell the fuzzer nothing about its input.
if(QUORVANE_FUZZ)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/nat/screen/pixels.cpp ${CMAKE_SOURCE_DIR}/game/presentation/images.cpp
               APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
endif()
