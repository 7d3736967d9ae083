# Whole batch runs on generated one- and four-hour sets, CEF and CDF, at 1, 2 and all cores
# (build in Release).
add_executable(bench_batch_e2e ${CMAKE_CURRENT_SOURCE_DIR}/batch_e2e.cpp)
target_include_directories(bench_batch_e2e PRIVATE ${FAST_FLOAT_INCLUDE_DIR})
target_link_libraries(bench_batch_e2e PRIVATE app_batch Qt6::Core)
target_compile_definitions(bench_batch_e2e PRIVATE VZ_GENERATE_EXE="$<TARGET_FILE:vz_generate>")
add_dependencies(bench_batch_e2e vz_generate)
