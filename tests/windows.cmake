# Windows-only tests, run under Wine: the driver operations against fake
# pnputil and dpinst programs, the drivers bound to device nodes, the executable, its resources and what ships
# beside it, the locale, and the WebView2 window host on a double of the runtime.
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
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/program_folder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/usb_driver_bindings_test.cpp
  LIBS kelo_host version)
add_dependencies(windows_tests fake_pnputil fake_dpinst kelo-factory-reset)
# It starts many programs; run alone, it cannot be taken along by Wine
# trouble of another test program.
set_tests_properties(windows_tests PROPERTIES RUN_SERIAL TRUE)

kelo_add_test(windows_locale_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/windows/user_locale_test.cpp
  LIBS kelo_host)
set_tests_properties(windows_locale_tests PROPERTIES ENVIRONMENT "LC_ALL=it_IT.UTF-8")

# The WebView2 window host on a double of the runtime. The double's stub
# bases are written from the pinned SDK's WebView2.h when the build runs,
# so it implements exactly the SDK's interfaces.
set(webview2_double_dir ${CMAKE_CURRENT_BINARY_DIR}/webview2_double)
set(webview2_stubs ${webview2_double_dir}/webview2_stubs.h)
set(webview2_stub_interfaces
  ICoreWebView2Environment10 ICoreWebView2ControllerOptions ICoreWebView2Controller ICoreWebView2_4
  ICoreWebView2Settings4 ICoreWebView2WebResourceRequestedEventArgs ICoreWebView2WebResourceRequest
  ICoreWebView2WebResourceResponse ICoreWebView2NavigationStartingEventArgs ICoreWebView2NewWindowRequestedEventArgs
  ICoreWebView2DownloadStartingEventArgs ICoreWebView2PermissionRequestedEventArgs
  ICoreWebView2WebMessageReceivedEventArgs ICoreWebView2DevToolsProtocolEventReceiver
  ICoreWebView2DevToolsProtocolEventReceivedEventArgs)
add_custom_command(OUTPUT ${webview2_stubs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${webview2_double_dir}
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_double/make_stubs.py
          ${KELO_WEBVIEW2_SDK}/include/WebView2.h ${webview2_stubs} ${webview2_stub_interfaces}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_double/make_stubs.py ${KELO_WEBVIEW2_SDK}/include/WebView2.h
  VERBATIM)
# Not through kelo_add_test: it runs on a Wine desktop of its own, with
# the null display driver, to make real windows.
add_executable(windows_webview2_host_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_host_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_placement_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/com_object_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/devtools_console_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_double/webview2_double.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/common_controls.rc
  ${webview2_stubs})
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/windows/common_controls.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/common_controls.manifest)
target_include_directories(windows_webview2_host_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(windows_webview2_host_tests PRIVATE
  kelo_window_host kelo_test_asset_table kelo_test_build_paths GTest::gtest GTest::gtest_main GTest::gmock)
set_property(GLOBAL APPEND PROPERTY KELO_UNIT_TEST_PROGRAMS windows_webview2_host_tests)
add_test(NAME windows_webview2_host_tests
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_on_window_desktop.sh ${CMAKE_BINARY_DIR}/wine-run.sh
          $<TARGET_FILE:windows_webview2_host_tests> ${CMAKE_BINARY_DIR}/test-reports/windows_webview2_host_tests.xml)
set_tests_properties(windows_webview2_host_tests PROPERTIES LABELS unit)
target_include_directories(windows_webview2_host_tests PRIVATE ${webview2_double_dir})
target_compile_definitions(windows_webview2_host_tests PRIVATE KELO_WEBVIEW2_TARGET_VERSION="${KELO_WEBVIEW2_TARGET_VERSION}")

# The application itself starts under Windows (its manifest and static run
# time load) and, with no WebView2 Runtime under Wine, stops with status 1
# and a line naming the missing runtime; without its loader, naming that.
add_test(NAME windows_fatal_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/fatal_start_test.sh $<TARGET_FILE:kelo-factory-reset>
          ${CMAKE_BINARY_DIR}/wine-run.sh)
set_tests_properties(windows_fatal_start PROPERTIES LABELS unit)

# kelo-reset.exe starts as a console program and answers its usage cases;
# its driver check runs the fake pnputil put into the prefix's system folder.
# --diagnose says what it sees there; one case registers a WebView2 Runtime
# for the user, so it runs alone: the window's start test must not see it.
add_test(NAME windows_kelo_reset_start
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/kelo_reset_start_test.sh $<TARGET_FILE:kelo-reset>
          ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:fake_pnputil> ${KELO_WINE_PREFIX})
set_tests_properties(windows_kelo_reset_start PROPERTIES LABELS unit RUN_SERIAL TRUE)

# The programs that ship import only DLLs the system takes from its own
# folder, never one a copy beside the program could stand in for.
add_test(NAME windows_import_tables
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/import_tables_test.sh ${CMAKE_OBJDUMP}
          $<TARGET_FILE:kelo-factory-reset> $<TARGET_FILE:kelo-reset>)
set_tests_properties(windows_import_tables PROPERTIES LABELS unit)
