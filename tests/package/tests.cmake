# The Debian packages, built from the tree by a "package" preset and cpack, checked as a Debian
# maintainer would, and started: the native build makes and checks this machine's two
# packages, each cross build the two of its own target (started under its qemu-user). Under
# the sanitizers it would only repeat the native run.
find_program(QUORVANE_DPKG_DEB dpkg-deb)
if(QUORVANE_DPKG_DEB AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  if(NOT CMAKE_CROSSCOMPILING)
    add_test(NAME package.deb COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb.sh ${CMAKE_SOURCE_DIR} package)
  elseif(QUORVANE_DEBARCH)
    add_test(NAME package.deb COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb.sh ${CMAKE_SOURCE_DIR}
                                      package-${QUORVANE_DEBARCH} "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  if(TEST package.deb)
    set_tests_properties(package.deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS package)
  endif()
endif()

# The documents against the tree (the same in every build, so checked in the native one).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_test(NAME docs.readme COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/docs.py ${CMAKE_SOURCE_DIR})
endif()
