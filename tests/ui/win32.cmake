# The Windows program driven from outside under wine, at 96 dpi with the
# message font of Chinese Windows, at 144 dpi, and with a 12-point font.
add_library(window_driver STATIC win32/window_driver.cpp)
target_include_directories(window_driver PUBLIC ${PROJECT_SOURCE_DIR}/ui/win32 ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(window_driver PUBLIC splitmerge_form gdi32 PRIVATE project_warnings)

add_executable(window_tests win32/window_test.cpp)
target_link_libraries(window_tests PRIVATE window_driver GTest::gtest_main version project_warnings)
target_compile_definitions(window_tests PRIVATE
  SPLITMERGE_EXE="$<TARGET_FILE:splitmerge>"
  SAMPLE_GIF="$<TARGET_FILE_DIR:splitmerge>/sample.gif")
add_dependencies(window_tests splitmerge sample_gif)

foreach(setting "96;12" "144;12" "96;16")
  list(GET setting 0 dpi)
  list(GET setting 1 font)
  set(name ui.win32.window.dpi${dpi}.font${font})
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/gui_test.sh --dpi ${dpi} --message-font ${font}
            ${CMAKE_BINARY_DIR}/wine-window-${dpi}-${font} $<TARGET_FILE:window_tests>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "^Skipped: ")
endforeach()

# Pictures of the window for docs/, at 96 and at 144 dpi:
#   cmake --build build-win --target windows_screenshots
add_executable(window_screenshot win32/screenshot.cpp)
target_link_libraries(window_screenshot PRIVATE window_driver project_warnings)
find_program(CONVERT_PROGRAM convert)
if(NOT CONVERT_PROGRAM)
  message(STATUS "No convert (Debian package imagemagick): no target windows_screenshots")
  return()
endif()
set(shots)
foreach(dpi 96 144)
  set(bmp ${CMAKE_CURRENT_BINARY_DIR}/windows-${dpi}dpi.bmp)
  set(png ${PROJECT_SOURCE_DIR}/docs/windows-${dpi}dpi.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/gui_test.sh --dpi ${dpi} ${CMAKE_BINARY_DIR}/wine-screenshot-${dpi}
            $<TARGET_FILE:window_screenshot> $<TARGET_FILE:splitmerge> $<TARGET_FILE_DIR:splitmerge>/sample.gif ${bmp}
    COMMAND ${CONVERT_PROGRAM} ${bmp} -strip ${png}
    DEPENDS window_screenshot splitmerge sample_gif
    COMMENT "Taking docs/windows-${dpi}dpi.png"
    VERBATIM)
  list(APPEND shots ${png})
endforeach()
add_custom_target(windows_screenshots DEPENDS ${shots})
