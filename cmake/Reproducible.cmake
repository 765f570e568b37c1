# Two builds of one commit with one toolchain give the same bytes, from any
# folder: the sources' folder and the build folder are both written as "."
# wherever the compiler would record a path (a debugger started in the
# sources' folder finds them so), and the Windows linker writes no time into
# the program's header. The packages take their times from
# SOURCE_DATE_EPOCH (cmake/SourceDateEpoch.cmake).
# The build folder is mapped last, so it wins where it lies inside the sources.
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
# moc names each header it reads from the include folders, not by a path
# from the build folder back into the sources, which differs between folders.
set(CMAKE_AUTOMOC_PATH_PREFIX ON)
# moc runs again on a changed header, not on this setting: a build folder
# configured before it was set keeps the older output, removed here once.
if(NOT SPLITMERGE_MOC_NAMES_HEADERS)
  file(GLOB older_moc_output LIST_DIRECTORIES true ${CMAKE_BINARY_DIR}/*/*/*_autogen)
  if(older_moc_output)
    file(REMOVE_RECURSE ${older_moc_output})
  endif()
  set(SPLITMERGE_MOC_NAMES_HEADERS ON CACHE INTERNAL "")
endif()
# Folders an installation creates get one mode whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
