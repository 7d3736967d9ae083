# vz_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One test executable, its cases discovered by CTest when the tests run.
function(vz_add_gtest name)
  if(NOT VZ_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VZ_SHARED_DATA_DIR="${VZ_SHARED_DATA_DIR}"
    VZ_FIXTURE_DIR="${VZ_FIXTURE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
