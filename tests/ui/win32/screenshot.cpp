// Takes a picture of the Windows program's window, title bar included,
// started from C:\Tools with the sample beside it:
//   screenshot.exe PROGRAM.exe SAMPLE.gif OUTPUT.bmp   (paths in Linux form)
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "window_driver.h"

namespace {

// Copies the rectangle from the screen itself, which is how the title bar gets into the picture;
// anything lying over the window would be copied too.
bool WriteBitmap(const std::wstring& strPath, const RECT& rect)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
    // GetDIBits requires a bitmap that is not selected into a device context, so it is released
    // first.
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;  // bottom-up, as a .bmp file keeps it
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Rows of a .bmp file are padded to a multiple of 4 bytes: 461 pixels take 1383 bytes and are
    // stored as 1384.
    const int iRow = (w * 3 + 3) / 4 * 4;
    std::vector<char> pixels(static_cast<std::size_t>(iRow) * static_cast<std::size_t>(h));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // The pixels follow directly after both headers, at 14 + 40 = 54, as 24-bit colours need no
    // colour table.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(pixels.data(), pixels.size());
    return WriteFileBytes(strPath, bytes);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: screenshot PROGRAM.exe SAMPLE.gif OUTPUT.bmp\n");
        return 2;
    }
    const std::wstring strFolder = L"C:\\Tools";
    // The result is not looked at: the folder may exist already, and if it cannot be made, the
    // copies below fail.
    CreateDirectoryW(strFolder.c_str(), nullptr);
    // FALSE lets the copy replace files from an earlier run.
    if (!CopyFileW(WindowsPath(argv[1]).c_str(), (strFolder + L"\\splitmerge.exe").c_str(), FALSE) ||
        !CopyFileW(WindowsPath(argv[2]).c_str(), (strFolder + L"\\sample.gif").c_str(), FALSE)) {
        std::fprintf(stderr, "screenshot: cannot copy the program to C:\\Tools\n");
        return 1;
    }
    RunningProgram program(strFolder + L"\\splitmerge.exe", strFolder);
    if (!program.Window()) {
        std::fprintf(stderr, "screenshot: no window\n");
        return 1;
    }
    // The window drawn, the caret's blink aside.
    std::this_thread::sleep_for(1s);
    RECT rect;
    GetWindowRect(program.Window(), &rect);
    // The exit code depends on the written picture alone, not on how the program closes.
    const bool bWritten = WriteBitmap(WindowsPath(argv[3]), rect);
    program.Close();
    return bWritten ? 0 : 1;
}
