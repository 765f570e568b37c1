#pragma once

// What a program outside the window finds it and its controls by: the
// window class, and each control's id, its place in the shared table plus a
// base, so no control takes IDOK or IDCANCEL.
#define SPLITMERGE_WINDOW_CLASS L"frmSplit"
#define SPLITMERGE_FIRST_CONTROL_ID 100
