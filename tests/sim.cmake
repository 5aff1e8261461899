# kelo-sim itself: the model on the virtual clock, the pieces of the kelo-sim
# program, and kelo-sim under unmodified libserialport and libusb clients.
if(NOT TARGET kelo_sim OR WIN32)  # the Windows build uses the model for kelo-reset's tests only
  return()
endif()
file(GLOB KELO_SIM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sim/model/*.cpp)
kelo_add_test(sim_tests SOURCES ${KELO_SIM_TESTS} LIBS kelo_sim)

# kelo-gadget's plain parts: the model's descriptors as FunctionFS functions,
# the wire's line rules (its OS face runs in the kernel-usb suite).
file(GLOB KELO_GADGET_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sim/gadget/*.cpp)
kelo_add_test(gadget_tests SOURCES ${KELO_GADGET_TESTS} LIBS kelo_sim_gadget_rules)

if(NOT TARGET kelo-sim)
  return()
endif()
file(GLOB KELO_SIM_PROGRAM_TESTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/sim/kelo_sim/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sim/umockdev/*.cpp)
kelo_add_test(kelo_sim_tests SOURCES ${KELO_SIM_PROGRAM_TESTS} LIBS kelo_sim_text)

set(clients ${CMAKE_CURRENT_SOURCE_DIR}/sim/umockdev/clients)
add_executable(kelo_sim_serial_probe ${clients}/serial_probe.cpp)
target_link_libraries(kelo_sim_serial_probe PRIVATE PkgConfig::LIBSERIALPORT)
add_executable(kelo_sim_usb_probe ${clients}/usb_probe.cpp)
target_link_libraries(kelo_sim_usb_probe PRIVATE PkgConfig::LIBUSB)
add_executable(kelo_sim_backend_probe ${clients}/backend_probe.cpp)
target_link_libraries(kelo_sim_backend_probe PRIVATE kelo_device_platform)

# The bus mirror on a real umockdev testbed in the test's own process. Not
# among the in-process `unit` tests: umockdev's worker thread runs GLib,
# which ThreadSanitizer cannot see into.
add_executable(kelo_sim_testbed_tests ${CMAKE_CURRENT_SOURCE_DIR}/sim/umockdev/testbed/bus_mirror_test.cpp)
target_include_directories(kelo_sim_testbed_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(kelo_sim_testbed_tests PRIVATE kelo_sim_umockdev GTest::gtest GTest::gtest_main)
gtest_discover_tests(kelo_sim_testbed_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS bindings TIMEOUT 60)

add_executable(kelo_sim_system_tests ${CMAKE_CURRENT_SOURCE_DIR}/sim/umockdev/system/kelo_sim_test.cpp)
target_include_directories(kelo_sim_system_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(kelo_sim_system_tests PRIVATE kelo_test_build_paths GTest::gtest GTest::gtest_main GTest::gmock)
add_dependencies(kelo_sim_system_tests kelo-sim kelo_sim_serial_probe kelo_sim_usb_probe kelo_sim_backend_probe)
# One label: a list of labels does not survive test discovery (it is written
# out unquoted, and only its first item stays a label).
gtest_discover_tests(kelo_sim_system_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS bindings TIMEOUT 120)
