# Time of the moments plot of a 24-hour moments file with every quantity (build in Release).
add_executable(bench_plot_moments ${CMAKE_CURRENT_SOURCE_DIR}/plot_moments.cpp)
target_link_libraries(bench_plot_moments PRIVATE plot_moments vz_generator Qt6::Gui)
