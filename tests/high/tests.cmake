# Every test program once more, whole, with the heap arena and the frames placed between 2 and
# 4 GiB: their addresses are then negative words, as on a 32-bit ARM kernel that maps high, and
# any address compared or offset as a signed number shows. Not under the address sanitizer,
# whose shadow memory occupies that range on x86-64.
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  foreach(src ${test_sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    string(REGEX REPLACE "\\.cpp$" "" name ${rel})
    string(REPLACE "/" "_" name ${name})
    add_test(NAME high.${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(high.${name} PROPERTIES ENVIRONMENT QUORVANE_TEST_HIGH=1 TIMEOUT 300)
  endforeach()
endif()
