# The boot-mode entry and the DFU download engine: pure parsers, and the
# engine against the in-process emulator on its virtual clock.
file(GLOB KELO_DFU_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dfu/*_test.cpp)
kelo_add_test(dfu_tests SOURCES ${KELO_DFU_UNIT_TESTS} ${CMAKE_CURRENT_SOURCE_DIR}/dfu/interposed_usb.cpp
  LIBS kelo_device kelo_sim)
target_compile_definitions(dfu_tests PRIVATE KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Production bindings against the OS-level emulator (run by dfu_system_test.sh).
add_executable(dfu_probe ${CMAKE_CURRENT_SOURCE_DIR}/dfu/system/dfu_probe.cpp)
target_link_libraries(dfu_probe PRIVATE kelo_device_platform)
