# Drives the CDF format reader and ReadCdf over arbitrary file contents.
add_executable(fuzz_cdf ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cdf.cpp)
target_link_libraries(fuzz_cdf PRIVATE datafiles_cdf)
target_link_options(fuzz_cdf PRIVATE -fsanitize=fuzzer)
