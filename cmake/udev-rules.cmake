# Linux: the udev rules file that gives the user at the seat access to the
# controller. It ships beside the executable (udev/ in its folder), where
# the driver installation finds it, and a system install puts it into
# udev's rules folder as well.
include(GNUInstallDirs)

set(KELO_UDEV_RULES_SOURCE ${CMAKE_SOURCE_DIR}/resources/udev/60-kelo-vostrel.rules)
set(KELO_UDEV_RULES_BUILT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/udev/60-kelo-vostrel.rules)
set(KELO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Where cmake --install puts the udev rules (relative to the prefix, or absolute)")

add_custom_command(OUTPUT ${KELO_UDEV_RULES_BUILT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELO_UDEV_RULES_SOURCE} ${KELO_UDEV_RULES_BUILT}
  DEPENDS ${KELO_UDEV_RULES_SOURCE}
  COMMENT "Placing the udev rules beside the executable")
add_custom_target(kelo_udev_rules ALL DEPENDS ${KELO_UDEV_RULES_BUILT})
if(TARGET kelo-factory-reset)
  add_dependencies(kelo-factory-reset kelo_udev_rules)
endif()

# The program's own folder of an installation (resources/linux/CMakeLists.txt).
if(NOT KELO_INSTALL_APPDIR)
  set(KELO_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/kelo-factory-reset)
endif()
install(FILES ${KELO_UDEV_RULES_SOURCE} DESTINATION ${KELO_INSTALL_APPDIR}/udev)
install(FILES ${KELO_UDEV_RULES_SOURCE} DESTINATION ${KELO_UDEV_RULES_DIR})
