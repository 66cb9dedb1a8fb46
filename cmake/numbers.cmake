# Real numbers: every operation is rounded on its own, so no multiply-add may be fused (GCC
# fuses by default where the target has the instruction, e.g. arm64).
file(GLOB numbers_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/nat/numbers/*.cpp)
set_source_files_properties(${numbers_sources} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)

# The number code alone at two optimisation levels, for the test that compares their output
# (tests/nat/numbers/tests.cmake). The later -O wins over the build type's.
if(QUORVANE_TESTS)
  foreach(level O0 O3)
    add_executable(numbers_${level} ${CMAKE_SOURCE_DIR}/tests/nat/numbers/optlevel.cpp ${numbers_sources})
    target_include_directories(numbers_${level} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(numbers_${level} PRIVATE -${level} -ffp-contract=off)
  endforeach()
endif()
