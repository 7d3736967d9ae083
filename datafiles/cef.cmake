# CEF reader, reader facade and file classification.
add_library(datafiles_read STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/readcef.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/readfile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/quickcheckfiletype.cpp)
target_include_directories(datafiles_read PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                           PRIVATE ${FAST_FLOAT_INCLUDE_DIR})
target_link_libraries(datafiles_read PUBLIC datafiles_base datafiles_cdf Qt6::Core)

vz_add_gtest(test_cef SOURCES ${CMAKE_SOURCE_DIR}/tests/datafiles/test_cef.cpp LIBS datafiles_read)
vz_add_gtest(test_readfile SOURCES ${CMAKE_SOURCE_DIR}/tests/datafiles/test_readfile.cpp
             LIBS datafiles_read)
vz_add_gtest(test_record_copy SOURCES ${CMAKE_SOURCE_DIR}/tests/datafiles/test_record_copy.cpp
             LIBS datafiles_read)
