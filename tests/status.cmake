# The setup status link and the two installation commands.
file(GLOB KELO_STATUS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/status/*_test.cpp)
kelo_add_test(status_tests SOURCES ${KELO_STATUS_TESTS} LIBS kelo_sim)
