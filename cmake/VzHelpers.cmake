# vz_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One test executable, its cases discovered by CTest when the tests run.
#
# Tests that read the real archive files (their sources name VZ_SHARED_DATA_DIR or the CEF test
# support header) need the shared data folder beside the repository. Without it, the cases that
# open real files skip themselves (VZ_REQUIRE_REAL_DATA in tests/real_data.h) and the others run;
# under CI a missing folder is an error.
#
# The cases of an executable whose sources use VZ_SKIP_UNDER_SANITIZERS (tests/sanitizer.h) carry
# the CTest label "plain", and the target plain_tests (made in the top CMakeLists.txt) builds all
# such executables: scripts/test.sh runs them again in a build without sanitizers, where those
# cases do not skip.
function(vz_add_gtest name)
  if(NOT VZ_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VZ_SHARED_DATA_DIR="${VZ_SHARED_DATA_DIR}"
    VZ_FIXTURE_DIR="${VZ_FIXTURE_DIR}")

  set(reads_real_data OFF)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  set(plain OFF)
  foreach(src ${T_SOURCES})
    file(READ "${src}" text)
    if(text MATCHES "VZ_SHARED_DATA_DIR|test_cef_support\\.h")
      set(reads_real_data ON)
    endif()
    if(text MATCHES "VZ_SKIP_UNDER_SANITIZERS\\(")
      set(plain ON)
    endif()
  endforeach()
  if(reads_real_data AND NOT EXISTS "${VZ_SHARED_DATA_DIR}/real")
    if(DEFINED ENV{CI})
      message(FATAL_ERROR "${name} needs the real archive files in ${VZ_SHARED_DATA_DIR}/real")
    endif()
    message(STATUS "${name}: cases that read real archive files skip (no ${VZ_SHARED_DATA_DIR}/real)")
  endif()
  if(plain)
    add_dependencies(plain_tests ${name})
    list(APPEND properties LABELS plain)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# vz_test_runs_program(NAME): test NAME starts the batch program, which VZ_BATCH_EXE names and
# which is built before it. Nothing when the test is not built.
function(vz_test_runs_program name)
  if(TARGET ${name})
    target_compile_definitions(${name} PRIVATE VZ_BATCH_EXE="$<TARGET_FILE:vodozirizora_zud>")
    add_dependencies(${name} vodozirizora_zud)
  endif()
endfunction()
