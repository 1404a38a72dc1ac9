#include "vcl/Ui.h"

#include <gtest/gtest.h>

TEST(FileFilter, PatternsAreOfferedInUpperCaseToo)
{
    EXPECT_EQ(vcl::QtFileFilter(QStringLiteral("jpge|*.jpg|bmp|*.bmp|all|*.*")),
              QStringLiteral("jpge (*.jpg *.JPG);;bmp (*.bmp *.BMP);;all (*.*)"));
    EXPECT_EQ(vcl::QtFileFilter(QStringLiteral("表格|*.xls;*.XLSX")),
              QStringLiteral("表格 (*.xls *.XLS *.XLSX)"));
    EXPECT_EQ(vcl::QtFileFilter(QString()), QString());
}
