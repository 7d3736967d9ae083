# The window during a calculation: longest pause of its event loop, and its start-up time.
add_executable(vz_bench_window ${CMAKE_CURRENT_SOURCE_DIR}/window_run.cpp)
target_link_libraries(vz_bench_window PRIVATE gui)
