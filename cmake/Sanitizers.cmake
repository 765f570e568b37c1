# Builds everything with sanitizers when SPLITMERGE_SANITIZE is on.
option(SPLITMERGE_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SPLITMERGE_SANITIZE)
  # Directory-wide, so every target added after this point gets the flags.
  set(SPLITMERGE_SANITIZER_FLAGS
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${SPLITMERGE_SANITIZER_FLAGS})
  add_link_options(${SPLITMERGE_SANITIZER_FLAGS})
endif()

# ThreadSanitizer cannot share a build with AddressSanitizer: a build of its own.
option(SPLITMERGE_SANITIZE_THREAD "Build every target with ThreadSanitizer" OFF)
if(SPLITMERGE_SANITIZE_THREAD)
  if(SPLITMERGE_SANITIZE)
    message(FATAL_ERROR "SPLITMERGE_SANITIZE and SPLITMERGE_SANITIZE_THREAD cannot be on together")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
