# The setup status link and the two installation commands.
if(TARGET kelo_sim)
  file(GLOB KELO_STATUS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/status/*_test.cpp)
  kelo_add_test(status_tests SOURCES ${KELO_STATUS_TESTS} LIBS kelo_sim)
endif()

# The whole reset through the real libserialport and libusb bindings, against
# the controller emulated at the OS level (umockdev).
if(TARGET kelo-sim)
  add_executable(status_reset_probe status/system/reset_probe.cpp)
  target_link_libraries(status_reset_probe PRIVATE kelo_device_platform)
  add_test(NAME status_whole_reset_under_kelo_sim
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/status/system/whole_reset.sh
      $<TARGET_FILE:kelo-sim> $<TARGET_FILE:status_reset_probe> ${CMAKE_SOURCE_DIR}/resources)
  set_tests_properties(status_whole_reset_under_kelo_sim PROPERTIES LABELS system TIMEOUT 180)
endif()
