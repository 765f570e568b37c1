# The Windows program driven from outside under wine, at 96 dpi with the
# message font of Chinese Windows, at 144 dpi, and with a 12-point font;
# where Noto Sans CJK SC is installed, also in that face, whose line is
# taller than WenQuanYi's at the same size.
add_library(window_driver STATIC win32/window_driver.cpp)
target_include_directories(window_driver PUBLIC ${PROJECT_SOURCE_DIR}/ui/win32 ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(window_driver PUBLIC splitmerge_form gdi32 PRIVATE project_warnings)

add_executable(window_tests win32/window_test.cpp)
target_link_libraries(window_tests PRIVATE window_driver GTest::gtest_main version project_warnings)
target_compile_definitions(window_tests PRIVATE
  SPLITMERGE_EXE="$<TARGET_FILE:splitmerge>"
  SAMPLE_GIF="$<TARGET_FILE_DIR:splitmerge>/sample.gif")
add_dependencies(window_tests splitmerge sample_gif)

set(NOTO_FACE "Noto Sans CJK SC")
execute_process(COMMAND fc-list "${NOTO_FACE}" family OUTPUT_VARIABLE noto_found ERROR_QUIET)
# Each setting is dpi|message font pixels|face.
set(settings "96|12|WenQuanYi Micro Hei" "144|12|WenQuanYi Micro Hei" "96|16|WenQuanYi Micro Hei")
if(noto_found)
  list(APPEND settings "96|12|${NOTO_FACE}")
endif()
foreach(setting IN LISTS settings)
  string(REPLACE "|" ";" parts "${setting}")
  list(GET parts 0 dpi)
  list(GET parts 1 font)
  list(GET parts 2 face)
  string(REGEX REPLACE "[^A-Za-z]" "" tag "${face}")
  set(name ui.win32.window.dpi${dpi}.font${font})
  if(NOT face MATCHES "WenQuanYi")
    string(APPEND name ".${tag}")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/gui_test.sh --dpi ${dpi} --message-font ${font} --face ${face}
            ${CMAKE_BINARY_DIR}/wine-window-${dpi}-${font}-${tag} $<TARGET_FILE:window_tests>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "^Skipped: ")
endforeach()

# Pictures of the window for docs/, at 96 and at 144 dpi, and at 96 dpi in
# Noto Sans CJK SC where it is installed:
#   cmake --build build-win --target windows_screenshots
add_executable(window_screenshot win32/screenshot.cpp)
target_link_libraries(window_screenshot PRIVATE window_driver project_warnings)
find_program(CONVERT_PROGRAM convert)
if(NOT CONVERT_PROGRAM)
  message(STATUS "No convert (Debian package imagemagick): no target windows_screenshots")
  return()
endif()
set(shots)
# Each picture is dpi|name|face.
set(pictures "96|windows-96dpi|WenQuanYi Micro Hei" "144|windows-144dpi|WenQuanYi Micro Hei")
if(noto_found)
  list(APPEND pictures "96|windows-96dpi-noto|${NOTO_FACE}")
endif()
foreach(picture IN LISTS pictures)
  string(REPLACE "|" ";" parts "${picture}")
  list(GET parts 0 dpi)
  list(GET parts 1 stem)
  list(GET parts 2 face)
  set(bmp ${CMAKE_CURRENT_BINARY_DIR}/${stem}.bmp)
  set(png ${PROJECT_SOURCE_DIR}/docs/${stem}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/gui_test.sh --dpi ${dpi} --face ${face}
            ${CMAKE_BINARY_DIR}/wine-screenshot-${stem}
            $<TARGET_FILE:window_screenshot> $<TARGET_FILE:splitmerge> $<TARGET_FILE_DIR:splitmerge>/sample.gif ${bmp}
    COMMAND ${CONVERT_PROGRAM} ${bmp} -strip ${png}
    DEPENDS window_screenshot splitmerge sample_gif
    COMMENT "Taking docs/${stem}.png"
    VERBATIM)
  list(APPEND shots ${png})
endforeach()
add_custom_target(windows_screenshots DEPENDS ${shots})
