# Throughput of the CEF reader on a large instrument-shaped file (build in Release).
add_executable(bench_cef_read ${CMAKE_CURRENT_SOURCE_DIR}/cef_read.cpp)
target_include_directories(bench_cef_read PRIVATE ${FAST_FLOAT_INCLUDE_DIR})
target_link_libraries(bench_cef_read PRIVATE datafiles_read)
