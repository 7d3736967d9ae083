# Spectrogram builder and its worker (target plot_spectro).
add_library(plot_spectro STATIC
  ${CMAKE_CURRENT_LIST_DIR}/spectromaker.cpp ${CMAKE_CURRENT_LIST_DIR}/spectromaker.h
  ${CMAKE_CURRENT_LIST_DIR}/threadspectro.cpp ${CMAKE_CURRENT_LIST_DIR}/threadspectro.h)
target_include_directories(plot_spectro PUBLIC ${CMAKE_CURRENT_LIST_DIR})
find_package(Threads REQUIRED)
target_link_libraries(plot_spectro PUBLIC plot datafiles engine_driver Qt6::Core Qt6::Gui Threads::Threads)

set(_vz_spectro_tests ${CMAKE_SOURCE_DIR}/tests/plot)
vz_add_gtest(test_spectromaker
  SOURCES ${_vz_spectro_tests}/gui_environment.cpp ${_vz_spectro_tests}/test_spectromaker.cpp
  LIBS plot_spectro vz_generator)
vz_add_gtest(test_threadspectro
  SOURCES ${_vz_spectro_tests}/gui_environment.cpp ${_vz_spectro_tests}/test_threadspectro.cpp
  LIBS plot_spectro vz_generator Qt6::Test)
foreach(_t test_spectromaker test_threadspectro)
  if(TARGET ${_t})
    target_include_directories(${_t} PRIVATE ${_vz_spectro_tests})
    target_compile_definitions(${_t} PRIVATE VZ_PLOT_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/artefacts")
  endif()
endforeach()
