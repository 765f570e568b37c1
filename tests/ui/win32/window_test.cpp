// The Windows program driven from outside: its window, texts and layout,
// its keys, the file dialog and every message box, and a split and an
// assembly with Chinese names, from a folder with a Chinese name.
#include <algorithm>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "form_layout.h"
#include "frmsplit_texts.h"
#include "piece_size.h"
#include "window_driver.h"

namespace {

using form::Control;
using form::Kind;

std::wstring W(std::u16string_view strText) { return {strText.begin(), strText.end()}; }

std::string Narrow(const std::wstring& strText)
{
    std::string out(strText.size() * 3 + 1, '\0');
    out.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()),
                                                            out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

// The system's message font at the system's dpi, as the window takes it.
struct SystemFont {
    LOGFONTW logFont;
    UINT uDpi;
    int iCharacter;  // width of a Chinese character
    int iHeight;     // of a line
    std::wstring strFace;
};

SystemFont MeasureSystemFont()
{
    SystemFont font{{}, GetDpiForSystem(), 0, 0, L""};
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, font.uDpi);
    font.logFont = metrics.lfMessageFont;
    font.strFace = metrics.lfMessageFont.lfFaceName;
    HDC dc = GetDC(nullptr);
    HFONT handle = CreateFontIndirectW(&metrics.lfMessageFont);
    HGDIOBJ old = SelectObject(dc, handle);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"文", 1, &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    font.iCharacter = size.cx;
    font.iHeight = tm.tmHeight;
    SelectObject(dc, old);
    DeleteObject(handle);
    ReleaseDC(nullptr, dc);
    return font;
}

class WindowTest : public ::testing::Test {
protected:
    // Copied where only sample.gif stands beside it, in a folder whose name
    // has Chinese characters and a blank.
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>(L"分割 合并");
        ASSERT_TRUE(CopyFileW(WindowsPath(SPLITMERGE_EXE).c_str(), Exe().c_str(), FALSE))
            << "error " << GetLastError() << " copying to " << Narrow(Exe());
        ASSERT_TRUE(CopyFileW(WindowsPath(SAMPLE_GIF).c_str(), (*m_folder / L"sample.gif").c_str(), FALSE));
        // Started from another folder: the defaults name the program's own.
        wchar_t szTemp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, szTemp);
        m_program = std::make_unique<RunningProgram>(Exe(), szTemp);
        ASSERT_TRUE(m_program->Window()) << "no window of class frmSplit from the program";
    }

    void TearDown() override
    {
        m_program.reset();
        m_folder.reset();
    }

    std::wstring Exe() const { return *m_folder / L"splitmerge.exe"; }
    const TempFolder& Folder() const { return *m_folder; }
    RunningProgram& Program() const { return *m_program; }

    void ExpectBox(const MessageBoxSeen& seen, std::u16string_view strText, std::u16string_view strTitle,
                   BoxIcon icon) const
    {
        EXPECT_EQ(seen.strText, W(strText));
        EXPECT_EQ(seen.strTitle, W(strTitle));
        EXPECT_EQ(seen.icon, icon);
        EXPECT_TRUE(seen.bOkOnly);
    }

    // No box of the window comes up in this time.
    bool NoBoxFor(std::chrono::milliseconds time) const { return !Program().WaitForOwnedDialog(time); }

private:
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<RunningProgram> m_program;
};

TEST_F(WindowTest, TitleBorderControlsAndDefaults)
{
    const HWND window = Program().Window();
    EXPECT_EQ(WindowText(window), W(texts::kTitle));
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);  // the close box
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

    for (const form::ControlRow& row : form::Controls()) {
        SCOPED_TRACE(std::string(row.name));
        const HWND control = Program().Control(row.id);
        ASSERT_TRUE(control);
        EXPECT_EQ(GetParent(control), window);
        EXPECT_TRUE(IsWindowVisible(control) && IsWindowEnabled(control));
        const LONG controlStyle = GetWindowLongW(control, GWL_STYLE);
        switch (row.kind) {
        case Kind::Frame:
            EXPECT_EQ(ClassName(control), L"Button");
            EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_GROUPBOX);
            break;
        case Kind::Button:
            EXPECT_EQ(ClassName(control), L"Button");
            EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_PUSHBUTTON);  // never the default
            break;
        case Kind::Label:
            EXPECT_EQ(ClassName(control), L"Static");
            break;
        case Kind::Box:
            EXPECT_EQ(ClassName(control), L"Edit");
            EXPECT_EQ((controlStyle & ES_READONLY) != 0, row.bReadOnly);
            break;
        }
        if (row.kind != Kind::Box) {
            EXPECT_EQ(Program().Text(row.id), W(row.caption));
        }
    }

    const std::wstring strDir = Folder().Path() + L"\\";
    EXPECT_EQ(Program().Text(Control::txtFileName), strDir + L"sample.gif");
    EXPECT_EQ(Program().Text(Control::txtTemplateName), strDir + L"sample.gif.tpl");
    EXPECT_EQ(Program().Text(Control::txtOutputFile), strDir + L"sample_a.gif");
    EXPECT_EQ(Program().Text(Control::txtFileLength), L"512");

    EXPECT_TRUE(Program().Close());
}

// The .exe's own resources: the version with the Chinese product name, and
// the manifest the loader reads.
TEST_F(WindowTest, VersionAndManifest)
{
    DWORD dwHandle = 0;
    std::vector<char> version(GetFileVersionInfoSizeW(Exe().c_str(), &dwHandle));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(Exe().c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
    wchar_t* pszName = nullptr;
    UINT uLength = 0;
    ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\080404b0\\ProductName",
                               reinterpret_cast<void**>(&pszName), &uLength));
    EXPECT_EQ(std::wstring(pszName), L"澄岚文件分割合并工具");

    HMODULE exe = LoadLibraryExW(Exe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(exe);
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(found);
    const std::string strManifest(static_cast<const char*>(LockResource(LoadResource(exe, found))),
                                  SizeofResource(exe, found));
    FreeLibrary(exe);
    for (const char* pszPart : {"Microsoft.Windows.Common-Controls", "<dpiAwareness", "PerMonitorV2",
                                "<longPathAware", ">true</longPathAware>"})
        EXPECT_NE(strManifest.find(pszPart), std::string::npos) << pszPart;
    // A UTF-8 code page would change the ANSI names the templates hold.
    EXPECT_EQ(strManifest.find("<activeCodePage"), std::string::npos);

    // The loader took it: the window is aware of its monitor's dpi.
    EXPECT_TRUE(AreDpiAwarenessContextsEqual(GetWindowDpiAwarenessContext(Program().Window()),
                                             DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
                GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(Program().Window())) ==
                    DPI_AWARENESS_PER_MONITOR_AWARE);
}

// At the drawn font (twelve-pixel characters at 96 dpi, in proportion at
// another dpi) the controls stand on the table's pixels; with a larger font
// every caption still fits and nothing overlaps.
TEST_F(WindowTest, LayoutFollowsTheTableAndTheFont)
{
    const SystemFont font = MeasureSystemFont();
    const HWND window = Program().Window();

    RECT client;
    GetClientRect(window, &client);
    const int iDpi = static_cast<int>(font.uDpi);
    auto px = [&](int iTwips) { return MulDiv(iTwips, iDpi, 1440); };
    EXPECT_GE(client.right, px(form::kWindowWidth) - 1);
    EXPECT_GE(client.bottom, px(form::kWindowHeight) - 1);
    const bool bDrawnFont = font.iCharacter == MulDiv(12, iDpi, 96);
    const int iEdges = 2 * GetSystemMetricsForDpi(SM_CYEDGE, font.uDpi);
    std::printf("dpi %d, %s, character %d px, line %d px, client %ld x %ld\n", iDpi,
                Narrow(font.strFace).c_str(), font.iCharacter, font.iHeight, client.right, client.bottom);

    for (const form::ControlRow& row : form::Controls()) {
        SCOPED_TRACE(std::string(row.name));
        const RECT r = RectIn(Program().Control(row.id), window);
        const bool bFrame = row.kind == Kind::Frame;
        const RECT frame = RectIn(Program().Control(row.container), window);
        const int iLeft = r.left - (bFrame ? 0 : frame.left), iTop = r.top - (bFrame ? 0 : frame.top);
        if (bDrawnFont) {
            EXPECT_NEAR(iLeft, px(row.rect.iLeft), 1);
            if (row.kind != Kind::Label) {  // a label stands on its box's line, below
                EXPECT_NEAR(iTop, px(row.rect.iTop), 1);
            }
            EXPECT_NEAR(r.right - r.left, px(row.rect.iWidth), 1);
            // A label is as high as a line of its font, a box as the table
            // draws it or, for a font with a taller line, as that line needs.
            const int iHeight = row.kind == Kind::Label ? font.iHeight
                                : row.kind == Kind::Box ? std::max(px(row.rect.iHeight), font.iHeight + iEdges)
                                                        : px(row.rect.iHeight);
            EXPECT_NEAR(r.bottom - r.top, iHeight, 1);
        } else {
            EXPECT_GE(iLeft, px(row.rect.iLeft) - 1);
            EXPECT_GE(iTop, px(row.rect.iTop) - 1);
        }
        if (!bFrame) {
            EXPECT_TRUE(r.left >= frame.left && r.right <= frame.right && r.top >= frame.top &&
                        r.bottom <= frame.bottom);
        }
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
        if (row.kind == Kind::Label || row.kind == Kind::Button) {
            // The whole caption in the message font fits; a label takes
            // just its caption's width, so a label in another font would
            // show here.
            HDC dc = GetDC(window);
            HFONT handle = CreateFontIndirectW(&font.logFont);
            HGDIOBJ old = SelectObject(dc, handle);
            const std::wstring strShown = W(form::ShownCaption(row.caption));
            SIZE size{};
            GetTextExtentPoint32W(dc, strShown.c_str(), static_cast<int>(strShown.size()), &size);
            SelectObject(dc, old);
            DeleteObject(handle);
            ReleaseDC(window, dc);
            if (row.kind == Kind::Label) {
                EXPECT_NEAR(r.right - r.left, size.cx, 1);
            } else {
                EXPECT_GE(r.right - r.left, size.cx);
            }
        }
        // Nothing in a frame overlaps anything else there.
        for (const form::ControlRow& other : form::Controls()) {
            if (other.id == row.id || bFrame || other.kind == Kind::Frame || other.container != row.container)
                continue;
            RECT overlap;
            const RECT o = RectIn(Program().Control(other.id), window);
            EXPECT_FALSE(IntersectRect(&overlap, &r, &o)) << other.name;
        }
    }
    // Each box holds a line of the font within its sunken edge, and its label
    // stands centred on it.
    for (Control box : {Control::txtFileName, Control::txtFileLength, Control::txtTemplateName,
                        Control::txtOutputFile}) {
        const RECT b = RectIn(Program().Control(box), window);
        const RECT l = RectIn(Program().Control(form::LabelOf(box)), window);
        EXPECT_GE(b.bottom - b.top, font.iHeight + iEdges) << form::Row(box).name;
        EXPECT_NEAR(l.top + l.bottom, b.top + b.bottom, 1) << form::Row(box).name;
    }
    // The four boxes stand in one column.
    const LONG iColumn = RectIn(Program().Control(Control::txtFileName), window).left;
    for (Control box : {Control::txtFileLength, Control::txtTemplateName, Control::txtOutputFile})
        EXPECT_EQ(RectIn(Program().Control(box), window).left, iColumn);
}

TEST_F(WindowTest, FocusStartsInThePieceSizeAndTabVisitsTheTable)
{
    ASSERT_TRUE(WaitFor([&] { return Program().Focus() == Program().Control(Control::txtFileLength); }));
    const auto order = form::TabOrder();
    for (std::size_t i = 1; i <= order.size(); ++i) {
        const Control next = order[i % order.size()];
        Program().PressKey(VK_TAB);
        EXPECT_TRUE(WaitFor([&] { return Program().Focus() == Program().Control(next); }, 3s))
            << "after " << i << " presses of Tab";
    }
}

TEST_F(WindowTest, EnterAndSpaceClickTheFocusedButtonOnly)
{
    Program().SetText(Control::txtFileLength, L"abc");
    ASSERT_TRUE(WaitFor([&] { return Program().Focus() == Program().Control(Control::txtFileLength); }));
    Program().PressKey(VK_RETURN);
    EXPECT_TRUE(NoBoxFor(1s)) << "Enter in a box clicks no button";

    // cmdSplit follows the piece size box in the tab order.
    Program().PressKey(VK_TAB);
    for (WORD wKey : {VK_RETURN, VK_SPACE}) {
        ASSERT_TRUE(WaitFor([&] { return Program().Focus() == Program().Control(Control::cmdSplit); }));
        Program().PressKey(wKey);
        ExpectBox(Program().TakeMessageBox(), PieceSizeMessage(PieceSize::Outcome::NotInteger),
                  texts::kErrorTitle, BoxIcon::Error);
        EXPECT_TRUE(NoBoxFor(1s)) << "one key, one click";
    }
}

// The items of the dialog's file type list.
std::vector<std::wstring> FilterDescriptions(HWND dialog)
{
    std::vector<std::wstring> items;
    const HWND types = GetDlgItem(dialog, 0x470);  // cmb1, the file types
    const auto n = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        std::wstring strItem(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        strItem.resize(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(strItem.data()))));
        items.push_back(strItem);
    }
    return items;
}

TEST_F(WindowTest, AccessKeys)
{
    // S is shared by three buttons; the system's rule for a shared key
    // takes the first of them after the focus, cmdSplit from the piece size.
    Program().SetText(Control::txtFileLength, L"abc");
    ASSERT_TRUE(WaitFor([&] { return Program().Focus() == Program().Control(Control::txtFileLength); }));
    Program().PressAltKey(L's');
    const HWND split = Program().Control(Control::cmdSplit);
    if (Program().WaitForOwnedDialog(3s)) {
        std::printf("The shared access key clicked the first button after the focus that carries it\n");
        ExpectBox(Program().TakeMessageBox(), PieceSizeMessage(PieceSize::Outcome::NotInteger),
                  texts::kErrorTitle, BoxIcon::Error);
    } else {
        std::printf("The shared access key moved the focus to the first button after it that carries it\n");
        EXPECT_EQ(Program().Focus(), split) << "S neither clicked cmdSplit nor moved the focus to it";
    }

    // O belongs to cmdOpen alone: it opens the file dialog.
    Program().PressAltKey(L'o');
    const HWND dialog = Program().WaitForOwnedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(FilterDescriptions(dialog), std::vector<std::wstring>{L"所有文件(*.*)"});
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
}

// The last name of the user's profile folder, as a dialog's list shows it.
std::wstring ProfileLeaf()
{
    wchar_t szProfile[MAX_PATH] = {};
    GetEnvironmentVariableW(L"USERPROFILE", szProfile, MAX_PATH);
    const std::wstring strProfile = szProfile;
    return strProfile.substr(strProfile.find_last_of(L'\\') + 1);
}

// The folder the dialog shows, as its "look in" list names it.
std::wstring CurrentFolderName(HWND dialog)
{
    const HWND lookIn = GetDlgItem(dialog, 0x471);  // cmb2
    const auto i = SendMessageW(lookIn, CB_GETCURSEL, 0, 0);
    std::wstring strItem(static_cast<std::size_t>(SendMessageW(lookIn, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    strItem.resize(static_cast<std::size_t>(
        SendMessageW(lookIn, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(strItem.data()))));
    return strItem;
}

// Types a file name into the dialog's name box and presses its Open button.
void ChooseInDialog(HWND dialog, const std::wstring& strName)
{
    HWND name = GetDlgItem(dialog, 0x47c);  // cmb13, a combo box with an edit box
    if (!name)
        name = GetDlgItem(dialog, 0x480);   // edt1
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(strName.c_str()));
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
}

TEST_F(WindowTest, BrowseButtonsShowTheirFiltersAndKeepTheBoxOnCancel)
{
    struct Case {
        Control button, box;
        std::vector<std::wstring> filters;
    };
    const Case cases[] = {
        {Control::cmdOpen, Control::txtFileName, {L"所有文件(*.*)"}},
        {Control::cmdSelect, Control::txtTemplateName, {L"模版文件(*.tpl)", L"所有文件(*.*)"}},
    };
    ASSERT_TRUE(WriteFileBytes(Folder() / L"样本 一.tpl", "x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(WindowText(Program().Control(c.button)).size());
        const std::wstring strBefore = Program().Text(c.box);
        Program().Click(c.button);
        HWND dialog = Program().WaitForOwnedDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(FilterDescriptions(dialog), c.filters);
        PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
        EXPECT_EQ(Program().Text(c.box), strBefore);

        // Beside a file whose folder is gone it opens in the user's profile.
        Program().SetText(c.box, Folder() / L"没有的文件夹\\样本.gif");
        Program().Click(c.button);
        dialog = Program().WaitForOwnedDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(CurrentFolderName(dialog), ProfileLeaf());
        PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
    }
}

// As the Qt window's: never first in the program's own folder, where the
// defaults point; then, with either button, where a file was last chosen.
TEST_F(WindowTest, BrowseOpensWhereAFileWasLastChosenNeverFirstInTheProgramsFolder)
{
    const std::wstring strChosen = Folder() / L"别处";
    ASSERT_TRUE(CreateDirectoryW(strChosen.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(strChosen + L"\\样本 一.tpl", "x"));
    ASSERT_TRUE(WriteFileBytes(strChosen + L"\\样本 二.gif", "x"));

    Program().Click(Control::cmdOpen);
    HWND dialog = Program().WaitForOwnedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(CurrentFolderName(dialog), ProfileLeaf()) << "the defaults name the program's own folder";
    ChooseInDialog(dialog, strChosen + L"\\样本 二.gif");
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(Program().Text(Control::txtFileName), strChosen + L"\\样本 二.gif");

    // A bare name is found in the folder of that choice, from either button,
    // whatever folder the box names.
    const std::pair<Control, Control> buttons[] = {{Control::cmdSelect, Control::txtTemplateName},
                                                   {Control::cmdOpen, Control::txtFileName}};
    for (const auto& [button, box] : buttons) {
        Program().SetText(box, Folder() / L"sample.gif");
        Program().Click(button);
        dialog = Program().WaitForOwnedDialog();
        ASSERT_TRUE(dialog);
        ChooseInDialog(dialog, L"样本 一.tpl");
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
        EXPECT_EQ(Program().Text(box), strChosen + L"\\样本 一.tpl");
    }
}

// The index of the first character a box shows, and whether its last is in view.
std::pair<int, bool> ShownPart(HWND box)
{
    RECT client{};
    GetClientRect(box, &client);
    const int iFirst = LOWORD(SendMessageW(box, EM_CHARFROMPOS, 0, MAKELPARAM(3, client.bottom / 2)));
    const int iLength = static_cast<int>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0));
    const LRESULT last = SendMessageW(box, EM_POSFROMCHAR, static_cast<WPARAM>(iLength - 1), 0);
    const int iLastX = static_cast<short>(LOWORD(last));
    return {iFirst, iLastX >= 0 && iLastX < client.right};
}

TEST_F(WindowTest, PathBoxesShowTheEndOfTheirPaths)
{
    // The defaults, longer than their boxes, show the file's name.
    for (Control box : {Control::txtFileName, Control::txtTemplateName, Control::txtOutputFile}) {
        const auto [iFirst, bLastShown] = ShownPart(Program().Control(box));
        EXPECT_GT(iFirst, 0) << "the box shows the start of " << Narrow(Program().Text(box));
        EXPECT_TRUE(bLastShown);
    }
    // A path typed or pasted where it shows its start shows its end once the
    // box loses the focus.
    const HWND output = Program().Control(Control::txtOutputFile);
    ASSERT_TRUE(WaitFor([&] { return Program().Focus() == Program().Control(Control::txtFileLength); }));
    for (int i = 0; i < 10 && Program().Focus() != output; ++i) {
        const HWND before = Program().Focus();
        Program().PressKey(VK_TAB);
        ASSERT_TRUE(WaitFor([&] { return Program().Focus() != before; }, 3s));
    }
    ASSERT_EQ(Program().Focus(), output);
    Program().SetText(Control::txtOutputFile, Folder() / L"一个很长的文件夹名字\\另一个很长的文件夹\\合并的文件.bin");
    SendMessageW(output, EM_SETSEL, 0, 0);
    SendMessageW(output, EM_SCROLLCARET, 0, 0);
    ASSERT_EQ(ShownPart(output).first, 0);
    Program().PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return Program().Focus() != output; }, 3s));
    EXPECT_TRUE(WaitFor([&] { return ShownPart(output).first > 0 && ShownPart(output).second; }, 3s));
}

// Explorer's "copy as path" puts quotes around the path, which no Windows
// name can hold: the box drops them, and the path works.
TEST_F(WindowTest, QuotesAroundAPastedPathAreDropped)
{
    Program().Click(Control::cmdSplit);
    ExpectBox(Program().TakeMessageBox(), texts::kSplitDone, texts::kSuccessTitle, BoxIcon::Information);
    const std::wstring strOut = Folder() / L"合并 结果.gif";
    Program().SetText(Control::txtOutputFile, L"\"" + strOut + L"\"");
    EXPECT_TRUE(WaitFor([&] { return Program().Text(Control::txtOutputFile) == strOut; }, 3s))
        << Narrow(Program().Text(Control::txtOutputFile));
    Program().Click(Control::cmdAssemble);
    ExpectBox(Program().TakeMessageBox(), texts::kAssembleDone, texts::kSuccessTitle, BoxIcon::Information);
    std::string bytSample, bytAssembled;
    ASSERT_TRUE(ReadFileBytes(Folder() / L"sample.gif", bytSample));
    ASSERT_TRUE(ReadFileBytes(strOut, bytAssembled));
    EXPECT_TRUE(bytSample == bytAssembled);
}

TEST_F(WindowTest, PieceSizesThatAreRefused)
{
    const std::pair<const wchar_t*, PieceSize::Outcome> cases[] = {
        {L"12.5", PieceSize::Outcome::NotInteger},
        {L"", PieceSize::Outcome::NotInteger},
        {L"2147483648", PieceSize::Outcome::TooLarge},
        {L"－２１４７４８３６４９", PieceSize::Outcome::Negative},
    };
    for (const auto& [pszText, outcome] : cases) {
        Program().SetText(Control::txtFileLength, pszText);
        Program().Click(Control::cmdSplit);
        ExpectBox(Program().TakeMessageBox(), PieceSizeMessage(outcome), texts::kErrorTitle, BoxIcon::Error);
    }
}

// A split and an assembly through the window, with Chinese names, full-
// width digits in the piece size, and each of their messages.
TEST_F(WindowTest, SplitAndAssembleWithChineseNames)
{
    std::string bytData(100000, '\0');
    for (std::size_t i = 0; i < bytData.size(); ++i)
        bytData[i] = static_cast<char>((i * 7919) >> 3);
    const std::wstring strSource = Folder() / L"照片 二.bin";
    ASSERT_TRUE(WriteFileBytes(strSource, bytData));

    Program().SetText(Control::txtFileName, strSource);
    Program().SetText(Control::txtFileLength, L"４００００");
    Program().Click(Control::cmdSplit);
    ExpectBox(Program().TakeMessageBox(), texts::kSplitDone, texts::kSuccessTitle, BoxIcon::Information);
    for (const wchar_t* pszPiece : {L"照片 二.bin.000", L"照片 二.bin.001", L"照片 二.bin.002", L"照片 二.bin.tpl"})
        EXPECT_NE(GetFileAttributesW((Folder() / pszPiece).c_str()), INVALID_FILE_ATTRIBUTES) << pszPiece;

    Program().SetText(Control::txtTemplateName, strSource + L".tpl");
    Program().SetText(Control::txtOutputFile, Folder() / L"照片 合并.bin");
    Program().Click(Control::cmdAssemble);
    ExpectBox(Program().TakeMessageBox(), texts::kAssembleDone, texts::kSuccessTitle, BoxIcon::Information);
    std::string bytAssembled;
    ASSERT_TRUE(ReadFileBytes(Folder() / L"照片 合并.bin", bytAssembled));
    EXPECT_TRUE(bytAssembled == bytData);

    // The engine's own message for a file not larger than one piece.
    Program().SetText(Control::txtFileLength, L"100000");
    Program().Click(Control::cmdSplit);
    ExpectBox(Program().TakeMessageBox(), u"文件太小！", texts::kErrorTitle, BoxIcon::Error);

    Program().SetText(Control::txtTemplateName, Folder() / L"没有 这个.tpl");
    Program().Click(Control::cmdAssemble);
    ExpectBox(Program().TakeMessageBox(), texts::kAssembleFailed, texts::kErrorTitle, BoxIcon::Error);
}

TEST_F(WindowTest, TheSampleSplitsAndAssemblesWithTheDefaults)
{
    Program().Click(Control::cmdSplit);
    ExpectBox(Program().TakeMessageBox(), texts::kSplitDone, texts::kSuccessTitle, BoxIcon::Information);
    Program().Click(Control::cmdAssemble);
    ExpectBox(Program().TakeMessageBox(), texts::kAssembleDone, texts::kSuccessTitle, BoxIcon::Information);
    std::string bytSample, bytAssembled;
    ASSERT_TRUE(ReadFileBytes(Folder() / L"sample.gif", bytSample));
    ASSERT_TRUE(ReadFileBytes(Folder() / L"sample_a.gif", bytAssembled));
    EXPECT_TRUE(bytSample == bytAssembled);
    EXPECT_TRUE(Program().Close());
}

}  // namespace
