# Reading speed of the CDF reader over a large uncompressed CDF 3 file it writes itself.
add_executable(bench_cdf_read ${CMAKE_CURRENT_SOURCE_DIR}/cdf_read.cpp)
target_link_libraries(bench_cdf_read PRIVATE datafiles_cdf)
