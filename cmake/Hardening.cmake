# The hardening Debian builds its programs with: buffer calls checked where
# the compiler knows the sizes (which needs an optimised build), and the
# relocations resolved at start-up and made read-only. Sanitized builds check
# more than the fortified calls and leave those out.
if(NOT SPLITMERGE_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
# MinGW's linker makes Windows programs relocatable, with data that cannot be
# run, by default and knows no -z; its checked buffer calls live in libssp.
if(WIN32)
  if(NOT SPLITMERGE_SANITIZE)
    link_libraries(ssp)
  endif()
else()
  add_link_options(LINKER:-z,relro,-z,now)
endif()
