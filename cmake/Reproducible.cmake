# Two builds of one commit with one toolchain give the same bytes, from any
# folder: the paths of the sources and of the build folder are written as
# "." and "build" wherever the compiler would record them, and the Windows
# linker writes no time into the program's header. The packages take their
# times from SOURCE_DATE_EPOCH (cmake/SourceDateEpoch.cmake).
# The build folder is mapped last, so it wins where it lies inside the sources.
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
# moc names each header it reads from the include folders, not by a path
# from the build folder back into the sources, which differs between folders.
set(CMAKE_AUTOMOC_PATH_PREFIX ON)
# Folders an installation creates get one mode whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()
