# The main window (target gui).
# Settings-file text, load mapping and the checks before a job: no widgets (target gui_settings).
add_library(gui_settings STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/window_settings.h
  ${CMAKE_CURRENT_SOURCE_DIR}/window_settings.cpp)
target_include_directories(gui_settings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_settings PUBLIC app_batch Qt6::Core)

vz_add_gtest(test_window_settings
  SOURCES ${CMAKE_SOURCE_DIR}/tests/gui/test_window_settings.cpp
  LIBS gui_settings Qt6::Xml)
