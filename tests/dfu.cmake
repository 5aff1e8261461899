# The boot-mode entry and the DFU download engine: the parsers of what a
# device says (dfu/), and the engine against the in-process emulator on its
# virtual clock (dfu/emulated/, where the emulator is built).
file(GLOB KELO_DFU_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dfu/*_test.cpp)
set(KELO_DFU_TEST_LIBS kelo_device)
if(TARGET kelo_sim)
  file(GLOB KELO_DFU_EMULATED_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dfu/emulated/*.cpp)
  list(APPEND KELO_DFU_UNIT_TESTS ${KELO_DFU_EMULATED_TESTS})
  list(APPEND KELO_DFU_TEST_LIBS kelo_sim)
endif()
kelo_add_test(dfu_tests SOURCES ${KELO_DFU_UNIT_TESTS} LIBS ${KELO_DFU_TEST_LIBS})
target_compile_definitions(dfu_tests PRIVATE KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Production bindings against the OS-level emulator (run under kelo-sim by dfu_system_tests).
add_executable(dfu_probe ${CMAKE_CURRENT_SOURCE_DIR}/dfu/system/dfu_probe.cpp)
target_link_libraries(dfu_probe PRIVATE kelo_device_platform)

# simos_serial_probe comes from tests/simos.cmake, under the same condition.
if(TARGET kelo-sim)
  add_executable(dfu_system_tests ${CMAKE_CURRENT_SOURCE_DIR}/dfu/system/dfu_system_test.cpp)
  target_link_libraries(dfu_system_tests PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(dfu_system_tests PRIVATE KELO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(dfu_system_tests kelo-sim dfu_probe simos_serial_probe)
  gtest_discover_tests(dfu_system_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS system TIMEOUT 150)
endif()
