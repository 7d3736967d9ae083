# Drives the archive-link search of the download over arbitrary query replies.
add_executable(fuzz_replylink ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_replylink.cpp)
target_link_libraries(fuzz_replylink PRIVATE download_reply)
target_link_options(fuzz_replylink PRIVATE -fsanitize=fuzzer)
