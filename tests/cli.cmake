# kelo-reset: its pieces as unit tests (the road on the in-process
# emulator), and the program itself under kelo-sim.
if(NOT TARGET kelo_cli OR NOT TARGET kelo_sim)
  return()
endif()
file(GLOB KELO_CLI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*_test.cpp)
kelo_add_test(cli_tests SOURCES ${KELO_CLI_TESTS} LIBS kelo_cli kelo_sim)

if(NOT TARGET kelo-sim)
  return()
endif()
# Run by root (as in CI), as an ordinary user: the user a bench has. The
# resources are those beside the executable, with the SHA256SUMS the build
# writes.
foreach(scenario normal boot stranded stranded-beside-two no-upload silent-write-fault write-error touch-fails memory-error no-return interrupt
    list-and-usage all-three setup-cut-short watch watch-stranded diagnose board-on-a-terminal)
  add_test(NAME cli_${scenario}_under_kelo_sim
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/ci/as-ordinary-user.sh --
      ${CMAKE_CURRENT_SOURCE_DIR}/cli/system/kelo_reset_system.sh ${scenario}
      $<TARGET_FILE:kelo-sim> $<TARGET_FILE:kelo-reset> $<TARGET_FILE_DIR:kelo-reset>)
  set_tests_properties(cli_${scenario}_under_kelo_sim PROPERTIES LABELS system TIMEOUT 240)
endforeach()
