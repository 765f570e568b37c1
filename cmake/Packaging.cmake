# Debian package of the program: `cpack -G DEB` in a build folder.
set(SPLITMERGE_MAINTAINER "splitmerge maintainers <maintainers@splitmerge.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME splitmerge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Split a file into numbered pieces and assemble them again")
set(CPACK_PACKAGE_DESCRIPTION
  "A small desktop utility with one window. It cuts a file into piece files of a chosen size with a template file beside them, and rebuilds the file from the template. The rebuilt file replaces its target only once it is complete.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SPLITMERGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the program links come from dpkg-shlibdeps; Qt loads its X11
# platform plugin at run time, which no link reveals.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Chinese glyphs and the Chinese texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")

include(CPack)
