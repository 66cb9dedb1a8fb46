# Runs the two builds of the number code and compares what they wrote, byte for byte.
file(MAKE_DIRECTORY ${OUT})
foreach(run LOW HIGH)
  execute_process(COMMAND ${${run}} OUTPUT_FILE ${OUT}/numbers-${run}.txt RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${${run}} failed: ${status}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/numbers-LOW.txt ${OUT}/numbers-HIGH.txt
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the -O0 and -O3 builds disagree: diff ${OUT}/numbers-LOW.txt ${OUT}/numbers-HIGH.txt")
endif()
