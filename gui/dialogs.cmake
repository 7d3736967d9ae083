# Input-files tab, settings windows and image windows (target gui_dialogs).
add_library(gui_dialogs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/criticalbox.h
  ${CMAKE_CURRENT_SOURCE_DIR}/criticalbox.cpp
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
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmoments.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmoments.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/plotspectrogram.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotspectrogram.cpp)
target_include_directories(gui_dialogs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_dialogs PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
