// The roster hand-over block: its layout, the cut of long texts, the rows in the roster grid.
#include "KameritFixture.h"
#include "RosterTransfer.h"

#include "base/Gb18030.h"
#include "win32/SharedBlock.h"

#include <array>

using namespace vcl;

TEST(RosterTransferBlock, LayoutAndCharacterSafeCut)
{
    std::array<unsigned char, kRosterBlockSize> block{};
    block.fill(0xAA);
    const QString longName(150, QChar(u'长'));                  // 300 bytes
    const QString fourByte = QString(126, QChar(u'长')) + QStringLiteral("𠇔"); // 252 + 4 bytes
    const QString ascii(300, QLatin1Char('a'));
    WriteRosterRow(block.data(), 0x01020304,
                   {longName, QStringLiteral("男"), ascii, fourByte, QStringLiteral("照否"), QString()});
    EXPECT_EQ(block[0], 0x04);
    EXPECT_EQ(block[3], 0x01);
    // Field offsets 4, 260, 516, 772, 1028, 1284: a length byte, then the bytes.
    EXPECT_EQ(block[4], 254);        // 127 whole characters, never 255 ending in half of one
    EXPECT_EQ(block[260], 2);
    EXPECT_EQ(block[516], 255);
    EXPECT_EQ(block[772], 252);      // the four-byte character does not fit any more
    EXPECT_EQ(block[1028], 4);
    EXPECT_EQ(block[1284], 0);
    EXPECT_EQ(block[1285], 0xAA);    // bytes after a text's end are left alone
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&block[1029]), 4), win32::EncodeGb18030("照否"));

    QStringList texts;
    EXPECT_EQ(ReadRosterRow(block.data(), texts), 0x01020304);
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0], QString(127, QChar(u'长')));
    EXPECT_EQ(texts[1], QStringLiteral("男"));
    EXPECT_EQ(texts[2], QString(255, QLatin1Char('a')));
    EXPECT_EQ(texts[3], QString(126, QChar(u'长')));
    EXPECT_EQ(texts[5], QString());

    // A four-byte character that fits arrives whole.
    WriteRosterRow(block.data(), 1, {QStringLiteral("王𠇔䶮")});
    ReadRosterRow(block.data(), texts);
    EXPECT_EQ(texts[0], QStringLiteral("王𠇔䶮"));
}

namespace {

class RosterTransferTest : public KameritTest {
protected:
    void SetUp() override
    {
        KameritTest::SetUp();
        Start();
        block = win32::NamedBlock::CreateOrOpen(RosterBlockName(), kRosterBlockSize);
        view = win32::BlockView::Map(block, kRosterBlockSize);
    }
    void TearDown() override
    {
        view.Reset();
        block.reset();
        KameritTest::TearDown();
    }
    void Deliver(int row, const QStringList &texts)
    {
        WriteRosterRow(view.Data(), row, texts);
        Form1->WMRosterTransfer(QStringLiteral("ReadMapping"));
    }

    std::shared_ptr<win32::NamedBlock> block;
    win32::BlockView view;
};

} // namespace

TEST_F(RosterTransferTest, RowsGoToTheGridAndTheCountFollowsTheLastRow)
{
    TStringGrid *grid = Form1->StringGrid1;
    ASSERT_EQ(grid->RowCount(), 20);
    grid->SetCell(1, 1, QStringLiteral("旧学生"));
    grid->SetCell(1, 5, QStringLiteral("旧学生5"));
    Form1->Hide();
    Form1->WMRosterTransfer(QStringLiteral("OpenFileMapping"));
    EXPECT_TRUE(Form1->IsShowing());

    Deliver(0, {"姓名", "性别", "身份证件号", "班级", "照否", "学校标识码"});
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Row(0), (QStringList{"0", "姓名", "性别", "身份证件号", "班级", "照否", "学校标识码"}));
    // No student of the previous roster stays under the new titles.
    EXPECT_EQ(grid->Row(1), QStringList(7, QString()));

    for (int k = 1; k <= 3; ++k) {
        Deliver(k, {QStringLiteral("学生%1").arg(k), "男", "", "一班", "否", "3100001"});
        EXPECT_EQ(grid->RowCount(), k + 1);
        EXPECT_EQ(grid->Cell(0, k), QString::number(k));
        EXPECT_EQ(grid->Cell(5, k), QStringLiteral("否"));
    }
    // Only the exact commands count; rows outside the grid's range are ignored.
    for (const char *command : {"readmapping", "READMAPPING", "ReadMapping ", "Other"}) {
        WriteRosterRow(view.Data(), 7, {"x"});
        Form1->WMRosterTransfer(QString::fromLatin1(command));
    }
    for (int bad : {-1, kRosterMaxRow + 1})
        Deliver(bad, {"x"});
    EXPECT_EQ(grid->RowCount(), 4);

    // A later student row with a larger grid: the grid shrinks to that row plus one.
    grid->SetRowCount(30);
    Deliver(2, {"再来", "女", "", "", "否", ""});
    EXPECT_EQ(grid->RowCount(), 4);

    Form1->WMRosterTransfer(QStringLiteral("CloseMapping"));
    EXPECT_FALSE(Form1->RosterView);
    EXPECT_EQ(Form1->RosterMapping, nullptr);
    Deliver(5, {"x"});
    EXPECT_EQ(grid->RowCount(), 4);
}

TEST_F(RosterTransferTest, NoBlockMeansNoRows)
{
    view.Reset();
    block.reset();
    Form1->WMRosterTransfer(QStringLiteral("OpenFileMapping"));
    EXPECT_FALSE(Form1->RosterView);
    // Even a block created later is not read without a new "OpenFileMapping".
    block = win32::NamedBlock::CreateOrOpen(RosterBlockName(), kRosterBlockSize);
    view = win32::BlockView::Map(block, kRosterBlockSize);
    Deliver(0, {"别的标题"});
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 20);
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 0), QStringLiteral("姓名")); // the window's own titles
}
