# The converter's pieces are a library of the tool, not of the runtime.
if(TARGET tools_fontconv_test)
  target_link_libraries(tools_fontconv_test PRIVATE fontconv_lib)
endif()
