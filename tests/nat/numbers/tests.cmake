# The number code built at -O0 and at -O3 must write and read every value identically.
quorvane_runner(numbers_low numbers_O0)
quorvane_runner(numbers_high numbers_O3)
add_test(NAME nat_numbers_optlevels
         COMMAND ${CMAKE_COMMAND} -DLOW=${numbers_low} -DHIGH=${numbers_high}
                 -DOUT=${CMAKE_BINARY_DIR}/test-output -P ${CMAKE_CURRENT_LIST_DIR}/optlevels.cmake)
set_tests_properties(nat_numbers_optlevels PROPERTIES TIMEOUT 120)
