# Drives the settings-file reader over arbitrary bytes.
add_executable(fuzz_settings ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_settings.cpp)
target_link_libraries(fuzz_settings PRIVATE app_batch)
target_link_options(fuzz_settings PRIVATE -fsanitize=fuzzer)
