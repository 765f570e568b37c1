find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# One Qt Test executable per file, run offscreen so no display is needed.
function(add_ui_test name)
  add_executable(${name} ${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE splitmerge_window engine Qt6::Test project_warnings)
  add_test(NAME ui.${name} COMMAND ${name})
  # Qt's runtime folder inside the build, not /tmp/runtime-$USER, and the
  # file dialog's remembered folders there, not in the user's settings.
  set_tests_properties(ui.${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config"
    TIMEOUT 120
    LABELS window)
endfunction()

add_ui_test(tst_window_layout)
# The same window on a screen scaled by Qt: the geometry in Qt's pixels stays.
add_test(NAME ui.tst_window_layout.scaled COMMAND tst_window_layout)
set_tests_properties(ui.tst_window_layout.scaled PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5;QT_FONT_DPI=120;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config"
  TIMEOUT 120
  LABELS window)
add_ui_test(tst_window_commands)
add_ui_test(tst_qt_dialogs)
add_ui_test(tst_piece_size)
add_ui_test(tst_sample)
target_compile_definitions(tst_sample PRIVATE
  SAMPLE_GIF="$<TARGET_FILE_DIR:splitmerge>/sample.gif")
add_dependencies(tst_sample sample_gif)

# The Windows program's icon file, kept in the sources, is the SVG file's
# drawing as it stands (cmake --build build --target windows_icon redraws it).
list(JOIN WINDOWS_ICON_SIZES " " icon_sizes)
add_test(NAME ui.windows_icon_is_current
  COMMAND sh -c "\"$1\" \"$2\" \"$3\" ${icon_sizes} && cmp \"$3\" \"$4\""
          sh $<TARGET_FILE:render_icon> ${PROJECT_SOURCE_DIR}/assets/splitmerge.svg
          ${CMAKE_CURRENT_BINARY_DIR}/splitmerge.ico ${PROJECT_SOURCE_DIR}/assets/splitmerge.ico)
set_tests_properties(ui.windows_icon_is_current PROPERTIES LABELS window)
