# The Debian package, made by `cpack -G DEB` in a build directory: the
# converter and its manual page, the install rules of the `converter`
# component and nothing else (no tests, benchmarks or tools).
set(ZK_PACKAGE_MAINTAINER
    "zotrema2kalemot maintainers <maintainers@users.noreply.c-seed-08f81fe1.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};converter;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_manual_page.cmake)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts ZOTREMA seismogram listings into trace files for kalemot")
# One paragraph, in the lines of a Debian control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "zotrema2kalemot reads the fixed-column listing zotrema.sig of the"
       "synthetic-seismogram program ZOTREMA, adds its two column triples,"
       "rotates the horizontal pair into east and north by each trace's azimuth,"
       "optionally removes a baseline trend, and writes every component as a"
       "fixed-column trace file, with the plot-parameter files of the plotting"
       "program kalemot; on request also SAC files and an SVG record section.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
