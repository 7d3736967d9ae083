# Time and calendar helpers, part of datafiles_base.
target_sources(datafiles_base PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/timeutil.cpp)
target_include_directories(datafiles_base PRIVATE ${FAST_FLOAT_INCLUDE_DIR})

vz_add_gtest(test_time SOURCES ${CMAKE_SOURCE_DIR}/tests/datafiles/test_time.cpp LIBS datafiles_base)
