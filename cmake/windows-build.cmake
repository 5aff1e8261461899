# Windows: the executable's own resources and the system libraries that the
# driver operations use. Included at the end of the top-level CMakeLists.
target_link_libraries(kelo_platform PUBLIC ole32 shell32 uuid)
# kelo-reset --diagnose: the drivers bound to the controller's device nodes
# (SetupAPI; its CM_ functions come from setupapi.dll too, a known DLL).
target_link_libraries(kelo_platform PUBLIC setupapi)

set(KELO_WINDOWS_RESOURCES ${CMAKE_SOURCE_DIR}/resources/windows)
target_sources(kelo-factory-reset PRIVATE ${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.rc)
# windres finds the icon and the manifest named in the .rc through -I.
target_include_directories(kelo-factory-reset PRIVATE ${KELO_WINDOWS_RESOURCES})
# (Source properties belong to the folder of the target that compiles the file.)
set_source_files_properties(${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.rc DIRECTORY ${CMAKE_SOURCE_DIR}/host PROPERTIES
  OBJECT_DEPENDS "${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.ico;${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.manifest")

# A windowed program: no console (standard output reaches something only
# when it is redirected).
target_link_options(kelo-factory-reset PRIVATE -mwindows)

# WebView2Loader.dll ships beside the executable, which loads it from there.
set(webview2_loader_copy ${CMAKE_BINARY_DIR}/bin/WebView2Loader.dll)
add_custom_command(OUTPUT ${webview2_loader_copy}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELO_WEBVIEW2_LOADER} ${webview2_loader_copy}
  DEPENDS ${KELO_WEBVIEW2_LOADER}
  VERBATIM)
add_custom_target(kelo-webview2-loader-beside-executable ALL DEPENDS ${webview2_loader_copy})
add_dependencies(kelo-factory-reset kelo-webview2-loader-beside-executable)
