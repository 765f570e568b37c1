# Debian package of the program: `cpack -G DEB` in a build folder.
include(GNUInstallDirs)

set(SPLITMERGE_MAINTAINER "splitmerge maintainers <maintainers@splitmerge.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/splitmerge)

# The changelog and the manual pages go compressed, without a time stamp in
# the gzip header, so two builds give the same bytes.
set(PACKAGED_DOCS)
foreach(pair IN ITEMS "changelog;changelog.gz" "splitmerge.1;splitmerge.1.gz"
                      "splitmerge.zh_CN.1;splitmerge.zh_CN.1.gz")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/${output}
    COMMAND gzip -9n -c ${PACKAGING_DIR}/${source} > ${CMAKE_BINARY_DIR}/packaging/${output}
    DEPENDS ${PACKAGING_DIR}/${source}
    VERBATIM)
  list(APPEND PACKAGED_DOCS ${CMAKE_BINARY_DIR}/packaging/${output})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(packaged_docs ALL DEPENDS ${PACKAGED_DOCS})

# The program's link is made in a folder created by a plain mkdir, whose
# mode follows the umask: given its mode again here, after it.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_BINDIR})
# What software centres show of the program, beside its desktop entry.
install(FILES ${PROJECT_SOURCE_DIR}/assets/com.example.splitmerge.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/splitmerge.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/splitmerge.zh_CN.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 RENAME splitmerge.1.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME splitmerge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a file into numbered pieces and assemble them again")
set(CPACK_PACKAGE_DESCRIPTION [=[
A small desktop utility with one window, in Simplified Chinese. It cuts a
file into piece files of a chosen size with a template file beside them,
and rebuilds the file from the template. The rebuilt file replaces its
target only once it is complete.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SPLITMERGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the program links come from dpkg-shlibdeps. What Qt loads at run
# time no link reveals: its X11 platform plugin, and its Chinese texts. The
# captions need a font with Chinese glyphs; any of these has them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-translations-l10n, fonts-wqy-microhei | fonts-wqy-zenhei | fonts-noto-cjk | fonts-arphic-uming | fonts-droid-fallback")

# Two packages of one commit are the same bytes: the members' times come
# from the sources when cpack runs, and folders and the package's own
# members get the same modes whatever the umask of whoever builds.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackSourceDate.cmake)
set(CPACK_SPLITMERGE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackDebMemberModes.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

include(CPack)
