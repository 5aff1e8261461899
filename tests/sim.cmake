# The controller emulator: its model and in-process face.
if(TARGET kelo_sim)
  file(GLOB KELO_SIM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sim/*.cpp)
  kelo_add_test(sim_tests SOURCES ${KELO_SIM_TESTS} LIBS kelo_sim)
  target_compile_definitions(sim_tests PRIVATE KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
