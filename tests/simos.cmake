# The emulator at the operating-system level: parsing, scenarios and sysfs
# text (unit), and kelo-sim under unmodified programs (system: umockdev,
# dfu-util, and two small clients of our own that know nothing of it).
if(TARGET kelo_sim_testbed_text)
  file(GLOB KELO_SIMOS_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/simos/unit/*.cpp)
  kelo_add_test(simos_unit_tests SOURCES ${KELO_SIMOS_UNIT_TESTS} LIBS kelo_sim_testbed_text)
endif()

if(TARGET kelo-sim)
  add_executable(simos_serial_probe simos/clients/serial_probe.cpp)
  target_link_libraries(simos_serial_probe PRIVATE PkgConfig::LIBSERIALPORT)
  add_executable(simos_usb_probe simos/clients/usb_probe.cpp)
  target_link_libraries(simos_usb_probe PRIVATE PkgConfig::LIBUSB)

  file(GLOB KELO_SIMOS_SYSTEM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/simos/system/*.cpp)
  if(KELO_SIMOS_SYSTEM_TESTS)
    add_executable(simos_system_tests ${KELO_SIMOS_SYSTEM_TESTS})
    target_include_directories(simos_system_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(simos_system_tests PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(simos_system_tests PRIVATE KELO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
      KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(simos_system_tests kelo-sim simos_serial_probe simos_usb_probe)
    gtest_discover_tests(simos_system_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS system TIMEOUT 120)
  endif()
endif()
