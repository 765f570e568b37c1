// The toolkit-free part of the window: texts between UTF-16 and the engine's
// UTF-8, and the control table's tab order and access keys.
#include <string>

#include <gtest/gtest.h>

#include "control_table.h"
#include "pasted_path.h"
#include "utf8.h"

namespace {

TEST(PastedPath, QuotesAroundTheWholeTextGoAndNothingElseChanges)
{
    // Looking at the two ends is not enough. The text of two quoted paths also starts and ends
    // with a quote, and in the last row one character is both the first and the last.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"\"C:\\电影\\a.avi\"", u"C:\\电影\\a.avi"},  // Explorer's "copy as path"
        {u"C:\\a.avi", u"C:\\a.avi"},
        {u"\"C:\\a.avi", u"\"C:\\a.avi"},           // one quote: not a quoted path
        {u"\"a\" \"b\"", u"\"a\" \"b\""},             // two paths
        {u"\"\"", u""},
        {u"\"", u"\""},
    };
    for (const auto& [strIn, strOut] : cases)
        EXPECT_EQ(form::WithoutQuotes(strIn), strOut) << ToUtf8(strIn);
}

TEST(Utf8, ChineseNamesAndCharactersBeyondTheBasicPlaneGoBothWays)
{
    // The last name holds U+20000 and U+1F600, each a surrogate pair in UTF-16 and four bytes in
    // UTF-8.
    const std::u16string names[] = {u"", u"C:\\分割 测试\\样本.gif", u"€ ñ", u"\U00020000\U0001F600.bin"};
    for (const std::u16string& name : names)
        EXPECT_EQ(FromUtf8(ToUtf8(name)), name);
    // Exact bytes, because a round trip also passes when both directions share one mistake: U+6587
    // must give E6 96 87.
    EXPECT_EQ(ToUtf8(u"文件"), "\xE6\x96\x87\xE4\xBB\xB6");
    EXPECT_EQ(ToUtf8(u"\U00020000"), "\xF0\xA0\x80\x80");
}

TEST(Utf8, WhatIsNotUnicodeBecomesOneReplacementCharacter)
{
    // The literal is split before "b", which the hex escape would otherwise take as another digit.
    EXPECT_EQ(ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // The count of marks matters as well. C0 can never lead, so it and the stray AF get one each,
    // while ED A0 80, which spells U+D800, is replaced as a whole.
    const Case cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},              // never a lead byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong '/'
        {"\xE6\x96", u"\uFFFD"},                 // cut short at the end
        {"\xE6\x96" "x", u"\uFFFDx"},            // cut short by an ASCII byte
        {"\xED\xA0\x80", u"\uFFFD"},             // a surrogate spelt in UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD"},         // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.bytes.size() << " bytes";
}

TEST(ControlTable, TabVisitsTheBoxesAndButtonsByTheirTabIndices)
{
    using enum form::Control;
    // Labels and the frame must not appear: an extra entry fails the size check.
    const form::Control expected[] = {txtFileLength, cmdSplit,      txtFileName, txtTemplateName,
                                      cmdAssemble,   txtOutputFile, cmdOpen,     cmdSelect};
    const auto order = form::TabOrder();
    // Stops the test here on a mismatch, since the loop would otherwise read past the end of the
    // expected list.
    ASSERT_EQ(order.size(), std::size(expected));
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], expected[i]) << i;
}

TEST(ControlTable, AccessKeysAndLabels)
{
    using enum form::Control;
    EXPECT_EQ(form::AccessKey(form::Row(cmdOpen).caption), u'O');
    // Three buttons share S, so an access key alone does not identify a control.
    for (form::Control id : {cmdSplit, cmdSelect, cmdAssemble})
        EXPECT_EQ(form::AccessKey(form::Row(id).caption), u'S');
    for (form::Control id : {fraSplit, Label1_0, Label1_1, Label1_2, Label1_3})
        EXPECT_EQ(form::AccessKey(form::Row(id).caption), u'\0');
    EXPECT_EQ(form::ShownCaption(form::Row(cmdSplit).caption), u"开始分割（S）");
    // The label numbers do not follow the tab order, which meets them as 1, 0, 3, 2.
    EXPECT_EQ(form::LabelOf(txtFileName), Label1_0);
    EXPECT_EQ(form::LabelOf(txtFileLength), Label1_1);
    EXPECT_EQ(form::LabelOf(txtTemplateName), Label1_3);
    EXPECT_EQ(form::LabelOf(txtOutputFile), Label1_2);
}

}  // namespace
