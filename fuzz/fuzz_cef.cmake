# Drives the CEF reader through the facade over arbitrary file contents.
add_executable(fuzz_cef ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cef.cpp)
target_link_libraries(fuzz_cef PRIVATE datafiles_read)
target_link_options(fuzz_cef PRIVATE -fsanitize=fuzzer)
