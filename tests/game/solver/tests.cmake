# The table program over a handful of deals: it runs, its threads finish, and it prints its
# table (the whole table of the README is made by hand, never here).
if(TARGET solvertable)
  add_test(NAME solver.table COMMAND solvertable --from=1 --count=6 --threads=3 --nodes=20000)
  set_tests_properties(solver.table PROPERTIES TIMEOUT 120
                       PASS_REGULAR_EXPRESSION "Largest table of positions: [0-9.]+ MiB")
endif()
