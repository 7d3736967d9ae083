# Drives the rich-text rewriting of the plot engine over arbitrary texts.
add_executable(fuzz_richtext ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_richtext.cpp)
target_link_libraries(fuzz_richtext PRIVATE plot)
target_link_options(fuzz_richtext PRIVATE -fsanitize=fuzzer)
