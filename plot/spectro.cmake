# Spectrogram builder and its worker (target plot_spectro).
add_library(plot_spectro STATIC
  ${CMAKE_CURRENT_LIST_DIR}/spectromaker.cpp ${CMAKE_CURRENT_LIST_DIR}/spectromaker.h
  ${CMAKE_CURRENT_LIST_DIR}/threadspectro.cpp ${CMAKE_CURRENT_LIST_DIR}/threadspectro.h)
target_include_directories(plot_spectro PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plot_spectro PUBLIC plot datafiles engine_driver Qt6::Core Qt6::Gui)
