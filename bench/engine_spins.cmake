# Spins per second of the moments engine's integration and conversion chain.
add_executable(bench_engine_spins ${CMAKE_CURRENT_LIST_DIR}/engine_spins.cpp)
target_link_libraries(bench_engine_spins PRIVATE engine_core vz_sampling)
