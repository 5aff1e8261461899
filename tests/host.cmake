# The host: asset table and lookup, window fitting, the page's bridge;
# and, with a display, the real program under Xvfb.
kelo_pack_assets(kelo_test_asset_table FUNCTION test_asset_table INPUT ${CMAKE_CURRENT_SOURCE_DIR}/host/asset_fixture)

set(host_test_sources
  host/asset_lookup_test.cpp host/embedded_assets_test.cpp host/window_fit_test.cpp host/app_origin_test.cpp
  host/bridge_envelope_test.cpp host/page_script_test.cpp host/page_bridge_test.cpp host/executable_dir_test.cpp
  host/window/asset_response_test.cpp host/window/devtools_console_test.cpp)
set(host_test_libs kelo_window kelo_test_asset_table kelo_embedded_assets)
# The packer is built for the build machine only (not in cross builds).
if(TARGET kelo_asset_packing)
  list(APPEND host_test_sources host/asset_packing_test.cpp)
  list(APPEND host_test_libs kelo_asset_packing)
endif()
kelo_add_test(host_tests SOURCES ${host_test_sources} LIBS ${host_test_libs})
target_compile_definitions(host_tests PRIVATE
  KELO_TEST_ASSET_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/host/asset_fixture"
  KELO_ASSETS_ARE_PLACEHOLDER=$<BOOL:${KELO_ASSETS_ARE_PLACEHOLDER}>)

# The real program and the bridge probe under Xvfb (label system).
if(KELO_BUILD_WINDOW_HOST)
  kelo_pack_assets(kelo_probe_page_table FUNCTION probe_page_table INPUT ${CMAKE_CURRENT_SOURCE_DIR}/host/probe_page)
  add_executable(host_bridge_probe host/bridge_probe_main.cpp)
  target_link_libraries(host_bridge_probe PRIVATE kelo_application kelo_probe_page_table)
  add_dependencies(host_bridge_probe kelo-page-bridge)

  set(window_test ${CMAKE_CURRENT_SOURCE_DIR}/host/window_program_test.sh)
  set(artifacts ${CMAKE_BINARY_DIR}/artifacts)
  # A small screen: the window is fitted to 800 x 640.
  add_test(NAME host_window_smoke
    COMMAND xvfb-run -a -n 140 -s "-screen 0 1366x768x24" bash ${window_test} smoke $<TARGET_FILE:kelo-factory-reset>
            ${artifacts} 800x640)
  add_test(NAME host_bridge_probe
    COMMAND xvfb-run -a -n 160 -s "-screen 0 1920x1080x24" bash ${window_test} probe $<TARGET_FILE:host_bridge_probe>
            ${artifacts} 800x800)
  add_test(NAME host_fatal_start
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/host/fatal_start_test.sh $<TARGET_FILE:kelo-factory-reset>)
  set_tests_properties(host_window_smoke host_bridge_probe host_fatal_start PROPERTIES
    LABELS system
    TIMEOUT 180
    # xvfb-run -a can pick the same display twice when started at the same
    # moment: each test searches from its own number, one at a time.
    RESOURCE_LOCK kelo_host_xvfb
    ENVIRONMENT "NO_AT_BRIDGE=1;WEBKIT_DISABLE_COMPOSITING_MODE=1;LC_ALL=it_IT.UTF-8")
endif()
