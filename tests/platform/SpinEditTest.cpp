// The spin edit: its text read as a decimal number, every typed change fires.
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(SpinEditTest, TextIsReadAsADecimalNumberAndEveryTypedChangeFires)
{
    TSpinEdit box(nullptr);
    QList<int> seen;
    box.OnChange = [&](TObject *) { seen << box.Value(); };
    box.SetValue(381);
    box.TypeByUser(QStringLiteral("12"));
    // Empty or incomplete text counts as the minimum (0) and still fires.
    box.TypeByUser(QString());
    box.TypeByUser(QStringLiteral("-"));
    box.TypeByUser(QStringLiteral("7"));
    EXPECT_EQ(seen, (QList<int>{381, 12, 0, 0, 7}));
    EXPECT_EQ(box.Text(), QStringLiteral("7"));

    // With a range, the minimum stands in for an empty text.
    box.SetMinValue(1);
    box.SetMaxValue(6);
    box.TypeByUser(QString());
    EXPECT_EQ(box.Value(), 1);
    box.SetValue(9);
    EXPECT_EQ(box.Value(), 6);
}
