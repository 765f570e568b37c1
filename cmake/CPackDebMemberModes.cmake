# Run by cpack once it has made a .deb: cpack's ar headers carry the modes
# its members got on the disk, which follow the umask of whoever builds.
# They are written as dpkg-deb writes them, 100644, in place.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(mode_file ${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode)
  file(WRITE ${mode_file} "100644  ")
  file(SIZE ${deb} total)
  # After "!<arch>\n", each member: a 60-byte header (name 16, time 12,
  # owner 6, group 6, mode 8, size 10, "`\n"), its data, a pad to an even offset.
  set(header 8)
  while(header LESS total)
    math(EXPR mode_at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ ${deb} size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no ar member header at offset ${header}")
    endif()
    execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
      INPUT_FILE ${mode_file} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
