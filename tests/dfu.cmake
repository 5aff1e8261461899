# The boot-mode entry and the DFU download engine.
file(GLOB KELO_DFU_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dfu/*_test.cpp)
kelo_add_test(dfu_tests SOURCES ${KELO_DFU_UNIT_TESTS} LIBS kelo_device)

# Production bindings against the OS-level emulator (run by dfu_system_test.sh).
add_executable(dfu_probe ${CMAKE_CURRENT_SOURCE_DIR}/dfu/system/dfu_probe.cpp)
target_link_libraries(dfu_probe PRIVATE kelo_device_platform)
