# The runtime reaches devices, the terminal, files, the clock, ALSA and child processes only
# through its host: no such call appears in nat/ outside nat/host/.
add_test(NAME layout.platform_calls_stay_behind_the_host
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/platform_calls.sh ${CMAKE_SOURCE_DIR})

# The game sees the runtime only through nat/nat.h: never its state record or internals.
add_test(NAME layout.game_sees_only_nat_h
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/game_sees_nat_h.sh ${CMAKE_SOURCE_DIR})
