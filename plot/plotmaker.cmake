# Moments plot and the calculation worker (target plot_moments).
add_library(plot_moments STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmaker.h
  ${CMAKE_CURRENT_SOURCE_DIR}/plotmaker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/threadmoments.h
  ${CMAKE_CURRENT_SOURCE_DIR}/threadmoments.cpp)
target_include_directories(plot_moments PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(plot_moments PUBLIC plot engine_driver datafiles Qt6::Core Qt6::Gui)
