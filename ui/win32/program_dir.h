#pragma once

#include <string>

// The folder of the program's own .exe as Windows reports it: "C:\Tools"
// without a backslash after it, a drive's root as "D:\".
std::wstring ProgramDir();
