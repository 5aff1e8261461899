# Windows: the executable's own resources and the system libraries that the
# driver operations use. Included at the end of the top-level CMakeLists.
target_link_libraries(kelo_host PUBLIC ole32 shell32 uuid)

set(KELO_WINDOWS_RESOURCES ${CMAKE_SOURCE_DIR}/resources/windows)
target_sources(kelo-factory-reset PRIVATE ${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.rc)
# windres finds the icon and the manifest named in the .rc through -I.
target_include_directories(kelo-factory-reset PRIVATE ${KELO_WINDOWS_RESOURCES})
set_source_files_properties(${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.rc PROPERTIES
  OBJECT_DEPENDS "${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.ico;${KELO_WINDOWS_RESOURCES}/kelo-factory-reset.manifest")
