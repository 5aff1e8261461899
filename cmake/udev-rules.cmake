# Linux: the udev rules that give the user at the seat access to the
# controller. resources/udev/60-kelo-vostrel.rules is the one source: the
# program carries its text (the driver installation writes exactly that
# text as root, never a file a user could change), and a system install
# puts the same file into udev's rules folder.
include(GNUInstallDirs)

set(KELO_UDEV_RULES_SOURCE ${CMAKE_SOURCE_DIR}/resources/udev/60-kelo-vostrel.rules)
set(KELO_UDEV_RULES_HEADER ${CMAKE_BINARY_DIR}/generated/host/drivers/linux/udev_rules_text.h)
set(KELO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Where cmake --install puts the udev rules (relative to the prefix, or absolute)")

add_custom_command(OUTPUT ${KELO_UDEV_RULES_HEADER}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${KELO_UDEV_RULES_SOURCE} -DOUTPUT=${KELO_UDEV_RULES_HEADER}
          -DNAME=kUdevRulesText -DNAMESPACE=kelo::host -P ${CMAKE_SOURCE_DIR}/cmake/embed-text.cmake
  DEPENDS ${KELO_UDEV_RULES_SOURCE} ${CMAKE_SOURCE_DIR}/cmake/embed-text.cmake
  COMMENT "Compiling the udev rules' text into the program"
  VERBATIM)
add_custom_target(kelo_udev_rules DEPENDS ${KELO_UDEV_RULES_HEADER})
add_dependencies(kelo_platform kelo_udev_rules)
target_include_directories(kelo_platform PUBLIC ${CMAKE_BINARY_DIR}/generated)

install(FILES ${KELO_UDEV_RULES_SOURCE} DESTINATION ${KELO_UDEV_RULES_DIR})
