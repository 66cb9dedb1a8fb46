# The sprite sheet's tests: the C++ one looks at the picture the generator paints, so it links
# the painting library; the Python one opens the built files with Pillow, a decoder we did not
# write. Debian's Pillow belongs to Debian's interpreter, so that one is preferred.
target_link_libraries(art_sheet_test PRIVATE quorvane_artlib)

find_program(QUORVANE_PIL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QUORVANE_PIL_PYTHON)
  find_program(QUORVANE_PIL_PYTHON python3 REQUIRED)
endif()
quorvane_runner(art_generator quorvane-art)
add_test(NAME art_decode
         COMMAND ${QUORVANE_PIL_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/decode.py
                 ${art_generator} ${CMAKE_BINARY_DIR})

# The sheet and two boards as PNG files, to look at after a test run.
add_test(NAME art_sheetview
         COMMAND sheetview ${CMAKE_BINARY_DIR}/quorvane.bmp ${CMAKE_BINARY_DIR}/test-output)
