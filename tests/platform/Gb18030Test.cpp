// Tests of GB18030 text: encoding like code page 936 and beyond, damaged bytes decoded.
#include "base/Gb18030.h"

#include <gtest/gtest.h>

using namespace win32;

TEST(Gb18030, EncodesLikeCodePage936AndBeyond)
{
    struct Case { const char *text, *bytes; } cases[] = {
        {"", ""},
        {"abc=[]\r\n", "abc=[]\r\n"},
        {"学籍照片", "\xd1\xa7\xbc\xae\xd5\xd5\xc6\xac"},
        {"癩", "\xb0\x5d"},
        {"€", "\xa2\xe3"},
        {"𠀀", "\x95\x32\x82\x36"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeGb18030(QString::fromUtf8(c.text)), QByteArray(c.bytes)) << c.text;
        EXPECT_EQ(DecodeGb18030(QByteArray(c.bytes)), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(Gb18030, DecodesDamagedBytesOneByOne)
{
    struct Case { QByteArray bytes; const char *text; } cases[] = {
        {"\x80", "€"},                       // code page 936's euro sign
        {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"\xd1\n\xd1\xa7", "\xEF\xBF\xBD\n学"}, // a lead byte never swallows the line end
        {"x\xd1", "x\xEF\xBF\xBD"},          // cut short by the end
        {"\x95\x32\x82", "\xEF\xBF\xBD" "2\xEF\xBF\xBD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeGb18030(c.bytes), QString::fromUtf8(c.text)) << c.bytes.toHex().constData();
}
