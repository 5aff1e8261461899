# Windows-only tests, run under Wine: the driver operations against fake
# pnputil and dpinst programs, the executable's resources, the locale.
if(NOT WIN32)
  return()
endif()

# The fakes land in bin/test-fakes/; the tests copy them where each case
# needs them and leave their answers beside them.
set(KELO_TEST_FAKES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/test-fakes)
add_executable(fake_pnputil ${CMAKE_CURRENT_SOURCE_DIR}/windows/fakes/fake_pnputil.cpp)
add_executable(fake_dpinst ${CMAKE_CURRENT_SOURCE_DIR}/windows/fakes/fake_dpinst.cpp)
set_target_properties(fake_pnputil PROPERTIES OUTPUT_NAME pnputil RUNTIME_OUTPUT_DIRECTORY ${KELO_TEST_FAKES})
set_target_properties(fake_dpinst PROPERTIES OUTPUT_NAME dpinst-x64 RUNTIME_OUTPUT_DIRECTORY ${KELO_TEST_FAKES})
foreach(fake fake_pnputil fake_dpinst)
  target_link_options(${fake} PRIVATE -municode)  # wmain
endforeach()

kelo_add_test(windows_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/driver_check_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/driver_installer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/executable_resources_test.cpp
  LIBS kelo_host version)
add_dependencies(windows_tests fake_pnputil fake_dpinst kelo-factory-reset)
# It starts many programs; run alone, it cannot be taken along by Wine
# trouble of another test program.
set_tests_properties(windows_tests PROPERTIES RUN_SERIAL TRUE)

kelo_add_test(windows_locale_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windows/user_locale_test.cpp
  LIBS kelo_host)
set_tests_properties(windows_locale_tests PROPERTIES ENVIRONMENT "LC_ALL=it_IT.UTF-8")

# The application itself starts under Windows (its manifest and static run
# time load) and, with no WebView2 Runtime under Wine, stops with status 1
# and a line naming the missing runtime; without its loader, naming that.
add_test(NAME windows_fatal_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/fatal_start_test.sh $<TARGET_FILE:kelo-factory-reset>
          ${CMAKE_BINARY_DIR}/wine-run.sh)
set_tests_properties(windows_fatal_start PROPERTIES LABELS unit)
