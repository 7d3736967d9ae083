# CEF reader, reader facade and file classification.
add_library(datafiles_read INTERFACE)
target_link_libraries(datafiles_read INTERFACE datafiles_base datafiles_cdf)
