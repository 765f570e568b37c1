#include <windows.h>

#include <commctrl.h>

#include "frmsplit_window.h"
#include "program_dir.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int iShow)
{
    // The system's controls in the look the manifest asks for.
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);

    FrmSplitWindow window;
    if (!window.Create(instance, ProgramDir()))
        return 1;
    ShowWindow(window.Handle(), iShow);
    UpdateWindow(window.Handle());

    // The dialog manager gives the window Tab, the access keys and Enter.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.Handle() && IsDialogMessageW(window.Handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
