# Moments file writer.
add_library(datafiles_writer STATIC writecef.cpp writeheadermetavariable.cpp)
target_link_libraries(datafiles_writer PUBLIC datafiles_base Qt6::Core)

vz_add_gtest(test_writecef
  SOURCES ${CMAKE_SOURCE_DIR}/tests/datafiles/test_writecef.cpp
  LIBS datafiles_writer)

# Files written here and read back by the CEF reader.
if(TARGET datafiles_read)
  vz_add_gtest(test_writecef_readback
    SOURCES ${CMAKE_SOURCE_DIR}/tests/datafiles/test_writecef_readback.cpp
    LIBS datafiles_writer datafiles_read)
endif()
