# The runtime reaches devices, the terminal, files, the clock, ALSA and child processes only
# through its host: no such call appears in nat/ outside nat/host/.
add_test(NAME layout.platform_calls_stay_behind_the_host
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/platform_calls.sh ${CMAKE_SOURCE_DIR})
