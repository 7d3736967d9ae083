# Variable locators, record loaders, spacecraft potential per azimuth bin and the calculation
# driver VodozIrizora.
add_library(engine_driver STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/getlocations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/loaders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/interpolate_linear.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/potential.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/outputcleanup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/outputtarget.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/faultinjection.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/workerpool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/instrumentfeed.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/spinjob.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vodozirizora.h
  ${CMAKE_CURRENT_SOURCE_DIR}/vodozirizora.cpp)
target_include_directories(engine_driver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                           PRIVATE ${FAST_FLOAT_INCLUDE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(engine_driver PUBLIC engine_core datafiles Qt6::Core Threads::Threads)

vz_add_gtest(test_locators
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_locators.cpp
  LIBS engine_driver)
vz_add_gtest(test_potential
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_potential.cpp
  LIBS engine_driver)
# The spin loop on generated sets (the generator is built under tools/).
vz_add_gtest(test_driver_loop
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_driver_loop.cpp
  LIBS engine_driver vz_generator)
# The same runs on one and on several threads.
vz_add_gtest(test_driver_threads
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_driver_threads.cpp
  LIBS engine_driver vz_generator)
vz_add_gtest(test_driver_faults
  SOURCES ${CMAKE_SOURCE_DIR}/tests/engine/test_driver_faults.cpp
  LIBS engine_driver vz_generator)
