# The Debian packages, built from the tree by the "package" preset and cpack, unpacked into a
# throwaway root and started from there. One native build runs it: the cross builds have no
# target dpkg database for dpkg-shlibdeps, and under the sanitizers it would only repeat it.
find_program(QUORVANE_DPKG_DEB dpkg-deb)
if(QUORVANE_DPKG_DEB AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_test(NAME package.deb COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(package.deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()

# The documents against the tree (any build: they are the same in every one).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_test(NAME docs.readme COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/docs.py ${CMAKE_SOURCE_DIR})
endif()
