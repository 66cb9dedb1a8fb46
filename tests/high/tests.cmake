# Every test once more with the heap arena and the frames placed above 2 GiB (the first mapping
# of each test process across the line): their addresses are then negative words, as on a
# 32-bit ARM kernel that maps high, and any address compared or offset as a signed number
# shows. Not under the address sanitizer, whose shadow memory occupies that range on x86-64.
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  foreach(src ${test_sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    string(REGEX REPLACE "\\.cpp$" "" name ${rel})
    string(REPLACE "/" "_" name ${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX high. WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                         PROPERTIES TIMEOUT 300 ENVIRONMENT QUORVANE_TEST_HIGH=1)
  endforeach()
endif()
