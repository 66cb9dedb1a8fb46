# Release builds link with link-time optimisation: the game plots every pixel of its pictures
# through the runtime's point routines, and only across units can those calls be inlined into
# the game's drawing loops. Targets made so far get the property here, later ones from the
# variable. Other build types skip the check, which costs a trial build at every configure.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT quorvane_ipo OUTPUT quorvane_ipo_why LANGUAGES CXX)
  if(quorvane_ipo)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    get_property(quorvane_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${quorvane_targets})
      get_target_property(kind ${t} TYPE)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY" AND NOT kind STREQUAL "UTILITY")
        set_target_properties(${t} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
      endif()
      if(kind STREQUAL "EXECUTABLE" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_link_options(${t} PRIVATE -flto-partition=one)
      endif()
    endforeach()
    # One partition: GCC sees that nothing but the mode switch writes the point routine's
    # copy of the frame only inside the partition that holds it, and a drawing loop of the
    # game in another partition read that copy again after every point. The programs are
    # small enough to link as one in seconds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_link_options(-flto-partition=one)
    endif()
  else()
    message(STATUS "No link-time optimisation: ${quorvane_ipo_why}")
  endif()
endif()
