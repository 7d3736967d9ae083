# Input-files tab, settings windows and image windows (target gui_dialogs).
add_library(gui_dialogs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/criticalbox.h
  ${CMAKE_CURRENT_SOURCE_DIR}/criticalbox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/replacequestion.h
  ${CMAKE_CURRENT_SOURCE_DIR}/replacequestion.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/storeddefaults.h
  ${CMAKE_CURRENT_SOURCE_DIR}/storeddefaults.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/filestab.h
  ${CMAKE_CURRENT_SOURCE_DIR}/filestab.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/integrationwindow.h
  ${CMAKE_CURRENT_SOURCE_DIR}/integrationwindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/outputwindow.h
  ${CMAKE_CURRENT_SOURCE_DIR}/outputwindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plotwindow.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotwindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/imagewindow.h
  ${CMAKE_CURRENT_SOURCE_DIR}/imagewindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmoments.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmoments.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plotspectrogram.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotspectrogram.cpp)
target_include_directories(gui_dialogs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_dialogs PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets datafiles_base)

set(_vz_dialog_tests ${CMAKE_SOURCE_DIR}/tests/gui)
vz_add_gtest(test_gui_dialogs
  SOURCES ${_vz_dialog_tests}/dialogs_environment.cpp
          ${_vz_dialog_tests}/test_filestab.cpp
          ${_vz_dialog_tests}/test_integrationwindow.cpp
          ${_vz_dialog_tests}/test_outputwindow.cpp
          ${_vz_dialog_tests}/test_plotwindow.cpp
          ${_vz_dialog_tests}/test_imagewindows.cpp
          ${_vz_dialog_tests}/test_criticalbox.cpp
          ${_vz_dialog_tests}/test_replacequestion.cpp
          ${_vz_dialog_tests}/test_screenshots.cpp
  LIBS gui_dialogs Qt6::Test)
if(TARGET test_gui_dialogs)
  target_include_directories(test_gui_dialogs PRIVATE ${_vz_dialog_tests})
  target_compile_definitions(test_gui_dialogs PRIVATE
    VZ_DIALOGS_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/artefacts")
endif()
