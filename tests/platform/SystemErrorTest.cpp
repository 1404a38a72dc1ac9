// Tests of the Chinese texts for the system's error numbers and for the errors files report.
#include "base/SystemError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using win32::FileErrorText;
using win32::SystemErrorText;

TEST(SystemError, CommonNumbersHaveChineseTextsAndOthersKeepTheirNumber)
{
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {ENOSPC, "磁盘空间不足"},     {EROFS, "文件系统只读,无法写入"}, {EACCES, "没有访问权限"},
        {ENOENT, "文件或文件夹不存在"}, {EIO, "输入/输出错误"},           {EMFILE, "打开的文件太多"},
        {ENAMETOOLONG, "文件名太长"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SystemErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    EXPECT_EQ(SystemErrorText(ENOEXEC), QStringLiteral("系统错误(错误号 %1)").arg(ENOEXEC));
    EXPECT_EQ(SystemErrorText(9999), QStringLiteral("系统错误(错误号 9999)"));
}

// What real files report, found back from the system's text whatever its language.
TEST(SystemError, FilesReportTheirErrorsInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QFile missing(dir.filePath(QStringLiteral("nothing/here.jpg")));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(FileErrorText(missing), QStringLiteral("文件或文件夹不存在"));

    QFile tooLong(dir.filePath(QString(300, QLatin1Char('a'))));
    EXPECT_FALSE(tooLong.open(QIODevice::WriteOnly));
    EXPECT_EQ(FileErrorText(tooLong), QStringLiteral("文件名太长"));

    // The full device takes nothing: its write fails for want of space.
    QFile full(QStringLiteral("/dev/full"));
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_EQ(full.write("x", 1), -1);
        EXPECT_EQ(FileErrorText(full), QStringLiteral("磁盘空间不足"));
    }

    QFile never(dir.filePath(QStringLiteral("x")));
    EXPECT_EQ(FileErrorText(never), QStringLiteral("未知错误"));
}
