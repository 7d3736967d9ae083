# Settings records, spin record, velocity-space integration, frames and units.
add_library(engine_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/orlixdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orlixmoments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/int_trig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sc2gse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gse2bfa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gsm.cpp)
target_include_directories(engine_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(engine_core PUBLIC datafiles_base Qt6::Core)

vz_add_gtest(test_engine_core
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_core.cpp
  LIBS engine_core)
vz_add_gtest(test_engine_integration
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_integration.cpp
  LIBS engine_core)
vz_add_gtest(test_engine_frames
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_frames.cpp
  LIBS engine_core)
vz_add_gtest(test_engine_physics
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_physics.cpp
  LIBS engine_core vz_sampling)
