# The solver: a library of its own that knows neither the runtime nor the host, so the tests,
# the benchmarks and the table program use it alone. The game links it for its hints, which
# run it on a worker thread.
find_package(Threads REQUIRED)
file(GLOB solver_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/solver/*.cpp)
add_library(solver STATIC ${solver_sources})
target_include_directories(solver PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(solver PUBLIC Threads::Threads)
target_link_libraries(game PUBLIC solver)
# What the player gets from it: the hint key, --tell-lost and --winnable.
file(GLOB hints_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/hints/*.cpp)
target_sources(game PRIVATE ${hints_sources})
