# The device link: the DFU engine, the serial side and the installation
# commands on the in-process emulator; the real bindings under kelo-sim.
if(TARGET kelo_sim AND NOT WIN32)
  file(GLOB_RECURSE KELO_DEVICE_TESTS CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/device/*_test.cpp)
  list(FILTER KELO_DEVICE_TESTS EXCLUDE REGEX "/system/")
  kelo_add_test(device_tests SOURCES ${KELO_DEVICE_TESTS} LIBS kelo_sim kelo_host kelo_device_platform)
else()
  # Without the kelo-sim program (the Windows cross build): the parsers, the
  # listing, the device tree walk of the port paths, and SHA-256 through CNG.
  kelo_add_test(device_tests
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/device/dfu/descriptor_reading_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/dfu/memory_layout_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/images/file_sha256_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/images/sha256_sums_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/os/sha256_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/serial/discovery_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/os/precise_sleep_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/os/serial_listing_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/printable_text_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/usb_location_path_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/device/usb_port_path_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/windows/usb_device_nodes_test.cpp
    LIBS kelo_host kelo_device_platform)
endif()

if(NOT TARGET kelo-sim)
  return()
endif()

add_executable(dfu_probe ${CMAKE_CURRENT_SOURCE_DIR}/device/dfu/system/dfu_probe.cpp)
target_link_libraries(dfu_probe PRIVATE kelo_device_platform)

add_executable(dfu_system_tests ${CMAKE_CURRENT_SOURCE_DIR}/device/dfu/system/dfu_system_test.cpp)
target_link_libraries(dfu_system_tests PRIVATE kelo_test_build_paths GTest::gtest GTest::gtest_main GTest::gmock)
add_dependencies(dfu_system_tests kelo-sim dfu_probe kelo_sim_serial_probe)
# One label: a list of labels does not survive test discovery (it is written
# out unquoted, and only its first item stays a label).
gtest_discover_tests(dfu_system_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS bindings TIMEOUT 150)

# The whole reset takes the images beside the executables, with the
# SHA256SUMS the build writes.
add_executable(status_reset_probe ${CMAKE_CURRENT_SOURCE_DIR}/device/system/reset_probe.cpp)
target_link_libraries(status_reset_probe PRIVATE kelo_device_platform kelo_host)
add_dependencies(status_reset_probe kelo-firmware-beside-executable)
add_test(NAME status_whole_reset_under_kelo_sim
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/device/system/whole_reset.sh
    $<TARGET_FILE:kelo-sim> $<TARGET_FILE:status_reset_probe> $<TARGET_FILE_DIR:status_reset_probe>)
set_tests_properties(status_whole_reset_under_kelo_sim PROPERTIES LABELS "system;bindings" TIMEOUT 180)
add_test(NAME status_replug_under_kelo_sim
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/device/system/replug_reset.sh
    $<TARGET_FILE:kelo-sim> $<TARGET_FILE:status_reset_probe> $<TARGET_FILE_DIR:status_reset_probe>)
set_tests_properties(status_replug_under_kelo_sim PROPERTIES LABELS "system;bindings" TIMEOUT 180)
