# The runtime's three code page 437 fonts, converted at build time from the VGA console fonts
# of Debian's console-setup-linux. Nothing converted is kept in the tree.
set(QUORVANE_FONTDIR /usr/share/consolefonts CACHE PATH "where the Uni2-VGA console fonts are")
set(font_inputs ${QUORVANE_FONTDIR}/Uni2-VGA8.psf.gz ${QUORVANE_FONTDIR}/Uni2-VGA14.psf.gz
                ${QUORVANE_FONTDIR}/Uni2-VGA16.psf.gz)
foreach(f ${font_inputs})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: install console-setup-linux (tools/packages.txt)")
  endif()
endforeach()

set(font_source ${CMAKE_BINARY_DIR}/generated/fonts.cpp)
add_custom_command(
  OUTPUT ${font_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND fontconv ${font_source}
          font8 ${QUORVANE_FONTDIR}/Uni2-VGA8.psf.gz
          font14 ${QUORVANE_FONTDIR}/Uni2-VGA14.psf.gz
          font16 ${QUORVANE_FONTDIR}/Uni2-VGA16.psf.gz
  DEPENDS fontconv ${font_inputs}
  COMMENT "Converting the console fonts"
  VERBATIM)
target_sources(nat PRIVATE ${font_source})
