# The driver check and installation: the portable parts on every build, the
# udev operations on Linux. (Windows-only tests: windows.cmake.)
set(KELO_DRIVER_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/drivers/driver_listing_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/drivers/unicode_text_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/drivers/installer_exit_test.cpp)
if(NOT WIN32)
  list(APPEND KELO_DRIVER_TESTS
    ${CMAKE_CURRENT_SOURCE_DIR}/drivers/udev_driver_operations_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/drivers/udev_rules_file_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/drivers/posix_process_test.cpp)
endif()
kelo_add_test(drivers_tests SOURCES ${KELO_DRIVER_TESTS} LIBS kelo_host)
if(NOT WIN32)
  # The copy beside the executable is what the installation uses.
  add_dependencies(drivers_tests kelo_udev_rules)
  target_compile_definitions(drivers_tests PRIVATE
    KELO_SHIPPED_UDEV_RULES="${KELO_UDEV_RULES_BUILT}")
endif()
