# The boot-mode entry and the DFU download engine.
file(GLOB KELO_DFU_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dfu/*_test.cpp)
kelo_add_test(dfu_tests SOURCES ${KELO_DFU_UNIT_TESTS} LIBS kelo_device)
