# The emulator at the operating-system level: parsing and sysfs text (unit),
# and kelo-sim under unmodified programs (system: umockdev, dfu-util).
if(TARGET kelo_sim_testbed_text)
  file(GLOB KELO_SIMOS_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/simos/unit/*.cpp)
  kelo_add_test(simos_unit_tests SOURCES ${KELO_SIMOS_UNIT_TESTS} LIBS kelo_sim_testbed_text)
endif()
