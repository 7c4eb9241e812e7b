# Run by CPack in the staging directory before the package is made: Debian
# packages hold their manual pages compressed, by gzip -9n as dh_compress
# does it (no name or time stamp in the header, so the same page gives the
# same bytes), while a plain `cmake --install` keeps the page as it is.
set(page "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/man1/zotrema2kalemot.1")
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "the manual page is not in the package's staging directory: ${page}")
endif()
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${page}")
endif()
