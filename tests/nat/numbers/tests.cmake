# The number code built at -O0 and at -O3 must write and read every value identically.
add_test(NAME nat_numbers_optlevels
         COMMAND ${CMAKE_COMMAND} -DLOW=$<TARGET_FILE:numbers_O0> -DHIGH=$<TARGET_FILE:numbers_O3>
                 -DOUT=${CMAKE_BINARY_DIR}/test-output -P ${CMAKE_CURRENT_LIST_DIR}/optlevels.cmake)
set_tests_properties(nat_numbers_optlevels PROPERTIES TIMEOUT 120)
