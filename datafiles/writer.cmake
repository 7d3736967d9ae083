# Moments file writer.
add_library(datafiles_writer INTERFACE)
target_link_libraries(datafiles_writer INTERFACE datafiles_base)
