# The application host: commands, driver operations, platform layer and the
# window's portable pieces; the real window under Xvfb. And the asset table.
file(GLOB_RECURSE KELO_HOST_TESTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/host/commands/*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/log/*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/platform/*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/window/*_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/host/drivers/*_test.cpp)
if(WIN32)
  # The Windows build tests its platform code in tests/windows/.
  list(FILTER KELO_HOST_TESTS EXCLUDE REGEX "/linux/|user_locale_test")
endif()
kelo_pack_assets(kelo_test_asset_table FUNCTION test_asset_table INPUT ${CMAKE_CURRENT_SOURCE_DIR}/assets/asset_fixture)
set(host_test_sources ${KELO_HOST_TESTS}
  assets/asset_lookup_test.cpp assets/embedded_assets_test.cpp)
set(host_test_libs kelo_window kelo_device_platform kelo_test_asset_table kelo_embedded_assets)
if(TARGET kelo_asset_packing)
  list(APPEND host_test_sources assets/asset_packing_test.cpp)
  list(APPEND host_test_libs kelo_asset_packing)
endif()
kelo_add_test(host_tests SOURCES ${host_test_sources} LIBS ${host_test_libs})
target_compile_definitions(host_tests PRIVATE KELO_ASSETS_ARE_PLACEHOLDER=$<BOOL:${KELO_ASSETS_ARE_PLACEHOLDER}>)
if(NOT WIN32)
  # The rules' text compiled into the program, and the file it comes from.
  add_dependencies(host_tests kelo_udev_rules)
endif()

if(TARGET kelo-page-bridge)
  set(window_tests ${CMAKE_CURRENT_SOURCE_DIR}/host/window)
  kelo_pack_assets(kelo_probe_page_table FUNCTION probe_page_table INPUT ${window_tests}/probe_page)
  add_executable(host_bridge_probe ${window_tests}/bridge_probe_main.cpp)
  target_link_libraries(host_bridge_probe PRIVATE kelo_application kelo_probe_page_table)
  add_dependencies(host_bridge_probe kelo-page-bridge)

  set(window_test ${window_tests}/window_program_test.sh)
  set(artifacts ${CMAKE_BINARY_DIR}/artifacts)
  # A small screen: the window is fitted to 800 x 640.
  add_test(NAME host_window_smoke
    COMMAND xvfb-run -a -n 140 -s "-screen 0 1366x768x24" bash ${window_test} smoke $<TARGET_FILE:kelo-factory-reset>
            ${artifacts} 800x640)
  add_test(NAME host_bridge_probe
    COMMAND xvfb-run -a -n 160 -s "-screen 0 1920x1080x24" bash ${window_test} probe $<TARGET_FILE:host_bridge_probe>
            ${artifacts} 800x800)
  add_test(NAME host_fatal_start
    COMMAND bash ${window_tests}/fatal_start_test.sh $<TARGET_FILE:kelo-factory-reset>)
  # A locale name that is not text: get_language still answers.
  add_test(NAME host_invalid_locale
    COMMAND xvfb-run -a -n 200 -s "-screen 0 1366x768x24" bash ${window_tests}/invalid_locale_test.sh
            $<TARGET_FILE:kelo-factory-reset>)
  set_tests_properties(host_window_smoke host_bridge_probe host_fatal_start host_invalid_locale PROPERTIES
    LABELS system
    TIMEOUT 180
    # xvfb-run -a can pick the same display twice when started at the same
    # moment: each test searches from its own number, one at a time.
    RESOURCE_LOCK kelo_host_xvfb
    ENVIRONMENT "NO_AT_BRIDGE=1;WEBKIT_DISABLE_COMPOSITING_MODE=1;LC_ALL=it_IT.UTF-8")
endif()
