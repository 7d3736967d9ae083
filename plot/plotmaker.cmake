# Moments plot and the calculation worker (target plot_moments).
add_library(plot_moments STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmaker.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmaker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/threadmoments.h
  ${CMAKE_CURRENT_SOURCE_DIR}/threadmoments.cpp)
target_include_directories(plot_moments PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(plot_moments PUBLIC plot engine_driver datafiles Qt6::Core Qt6::Gui)

set(_vz_moments_tests ${CMAKE_SOURCE_DIR}/tests/plot)
vz_add_gtest(test_plotmaker
  SOURCES ${_vz_moments_tests}/gui_environment.cpp
          ${_vz_moments_tests}/test_plotmaker.cpp
  LIBS plot_moments vz_generator)
vz_add_gtest(test_threadmoments
  SOURCES ${_vz_moments_tests}/gui_environment.cpp
          ${_vz_moments_tests}/test_threadmoments.cpp
  LIBS plot_moments vz_generator Qt6::Test)
foreach(_t test_plotmaker test_threadmoments)
  if(TARGET ${_t})
    target_include_directories(${_t} PRIVATE ${_vz_moments_tests} ${CMAKE_SOURCE_DIR}/tests/engine)
    target_compile_definitions(${_t} PRIVATE VZ_PLOT_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/artefacts")
  endif()
endforeach()
# The moments plot of files that the batch run writes.
vz_test_runs_program(test_plotmaker)
