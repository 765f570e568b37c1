#pragma once

#include <string>
#include <string_view>

#include <windows.h>

#include "frmsplit_form.h"

// The system's file-open dialog and message boxes, owned by the window.

// strFilterList is "description|pattern|...". The dialog opens where a file
// was last chosen with it; before that in the folder of strNearFile when it
// exists and is not the program's own, else in the user's profile folder.
// Returns the chosen file's full path, or an empty text on cancel.
std::wstring OpenFileDialog(HWND owner, std::u16string_view strFilterList,
                            std::u16string_view strNearFile);

void MessageBoxOk(HWND owner, std::u16string_view strPrompt, std::u16string_view strTitle,
                  form::MessageIcon icon);
