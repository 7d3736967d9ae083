# The main window (target gui).
# Settings-file text, load mapping and the checks before a job: no widgets (target gui_settings).
add_library(gui_settings STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/window_settings.h
  ${CMAKE_CURRENT_SOURCE_DIR}/window_settings.cpp)
target_include_directories(gui_settings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_settings PUBLIC app_batch Qt6::Core)

add_library(gui STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/window.h
  ${CMAKE_CURRENT_SOURCE_DIR}/window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_wiring.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_calculate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_results.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_spectro.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_savecpm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_loadcpm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_defaults.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/window_download.cpp)
target_include_directories(gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui PUBLIC gui_settings gui_dialogs download plot_moments plot_spectro app_batch
                      Qt6::Widgets)

# The program entry's window path.
target_link_libraries(vodozirizora_zud PRIVATE gui)

vz_add_gtest(test_window_settings
  SOURCES ${CMAKE_SOURCE_DIR}/tests/gui/test_window_settings.cpp
  LIBS gui_settings Qt6::Xml)

vz_add_gtest(test_window
  SOURCES ${CMAKE_SOURCE_DIR}/tests/gui/window_environment.cpp
          ${CMAKE_SOURCE_DIR}/tests/gui/test_window_build.cpp
          ${CMAKE_SOURCE_DIR}/tests/gui/test_window_run.cpp
          ${CMAKE_SOURCE_DIR}/tests/gui/test_window_settingsfile.cpp
          ${CMAKE_SOURCE_DIR}/tests/gui/test_window_defaults.cpp
  LIBS gui Qt6::Test)
if(TARGET test_window)
  target_include_directories(test_window PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui)
  target_compile_definitions(test_window PRIVATE VZ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endif()
vz_test_runs_program(test_window)

# The archive download through the window, against a server the test starts on 127.0.0.1.
vz_add_gtest(test_window_download
  SOURCES ${CMAKE_SOURCE_DIR}/tests/gui/window_environment.cpp
          ${CMAKE_SOURCE_DIR}/tests/gui/test_window_download.cpp
  LIBS gui download_test_support Qt6::Test)
if(TARGET test_window_download)
  target_include_directories(test_window_download PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui)
  target_compile_definitions(test_window_download PRIVATE VZ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endif()
