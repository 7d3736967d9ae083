# Time of the spectrogram of one hour of two-sensor data against the time the reader needs for
# the same files (build in Release).
add_executable(bench_spectro ${CMAKE_CURRENT_LIST_DIR}/spectro.cpp)
target_link_libraries(bench_spectro PRIVATE plot_spectro vz_generator Qt6::Gui)
