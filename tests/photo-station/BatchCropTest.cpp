// The batch crop window: its list, the start, and the batch modes of the crop and the save.
#include "TestSupport.h"
#include "KameritFixture.h"
#include "GridInput.h"

#include "MainWindowCrop.h"

#include "graphics/Bmp.h"
#include "graphics/Jpeg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <memory>

using namespace vcl;
using testsupport::GridClick;
using testsupport::GridColumn;
using testsupport::GridClickCell;
using testsupport::GridKey;

using testsupport::FileBytes;
using testsupport::Solid;
using testsupport::WriteFileBytes;

namespace {

// A picture of fine noise: it compresses badly at high qualities.
graphics::Bitmap Noise(int width, int height)
{
    graphics::Bitmap bmp(width, height);
    uint32_t s = 12345;
    for (int y = 0; y < height; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int i = 0; i < width * 3; ++i) {
            s = s * 1664525u + 1013904223u;
            p[i] = uint8_t(s >> 24);
        }
    }
    return bmp;
}

void Click(TControl *c)
{
    QTest::mouseClick(c->Widget(), Qt::LeftButton);
}

// The colour at the centre of a photo file.
QColor CentreOf(const QString &path)
{
    const graphics::Bitmap photo = graphics::LoadJpegFile(path);
    const uint8_t *p = photo.ScanLine(photo.Height() / 2) + 3 * (photo.Width() / 2);
    return QColor(p[2], p[1], p[0]);
}

bool Near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

// A picture whose left half has the colour and whose right half is grey: where the halves meet
// in a photo tells at which zoom it was cropped.
graphics::Bitmap HalfAndHalf(int width, int height, const QColor &left)
{
    graphics::Bitmap bmp = Solid(width, height, 128, 128, 128);
    for (int y = 0; y < height; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int x = 0; x < width / 2; ++x) {
            p[3 * x] = uint8_t(left.blue());
            p[3 * x + 1] = uint8_t(left.green());
            p[3 * x + 2] = uint8_t(left.red());
        }
    }
    return bmp;
}

// The first column of a photo's middle row that is grey, and the colour left of it.
std::pair<int, QColor> GreyFrom(const QString &path)
{
    const graphics::Bitmap photo = graphics::LoadJpegFile(path);
    const uint8_t *row = photo.ScanLine(photo.Height() / 2);
    const QColor left(row[2], row[1], row[0]);
    for (int x = 0; x < photo.Width(); ++x) {
        const uint8_t *p = row + 3 * x;
        if (Near(QColor(p[2], p[1], p[0]), QColor(128, 128, 128)))
            return {x, left};
    }
    return {-1, left};
}

class BatchCropTest : public KameritTest {
protected:
    void SetUp() override
    {
        KameritTest::SetUp();
        Start();
        Form7->ShowForm();
        photos = dir.filePath(QStringLiteral("photos"));
        pictures = dir.filePath(QStringLiteral("pictures"));
        ASSERT_TRUE(QDir().mkpath(photos));
        ASSERT_TRUE(QDir().mkpath(pictures));
        Form1->Edit2->SetText(photos);
        ui.Clear();
    }

    void TearDown() override
    {
        Form1->BatchMode = 0;
        KameritTest::TearDown();
    }

    static QString Id(int row) { return QStringLiteral("11010120000101%1").arg(row, 4, 10, QLatin1Char('0')); }
    QString PhotoOf(int row) const { return photos + QLatin1Char('/') + Id(row) + QStringLiteral(".JPG"); }

    // A roster of n students, the first one current.
    void Roster(int n)
    {
        TStringGrid *g = Form1->StringGrid1;
        g->SetRowCount(n + 1);
        for (int r = 1; r <= n; ++r)
            g->SetRow(r, {QString::number(r), QStringLiteral("学生%1").arg(r), QStringLiteral("男"), Id(r),
                          QStringLiteral("一班"), QStringLiteral("否"), QStringLiteral("12345")});
        g->SetCurrentRow(1);
    }

    // Writes JPEG pictures and lists them in this order, the first row current.
    void List(const std::vector<graphics::Bitmap> &pics)
    {
        TStringGrid *g = Form7->StringGrid1;
        g->SetRowCount(static_cast<int>(pics.size()) + 1);
        for (size_t i = 0; i < pics.size(); ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i + 1, 5, 10, QLatin1Char('0'));
            if (!pics[i].Empty())
                WriteFileBytes(pictures + QLatin1Char('/') + name, graphics::EncodeJpeg(pics[i], 95));
            g->SetRow(static_cast<int>(i) + 1, {QString::number(i + 1), name, pictures + QLatin1Char('/')});
        }
        g->SetCurrentRow(1);
    }

    // Runs the event loop until no crop of the batch is due any more.
    void Settle()
    {
        QElapsedTimer clock;
        clock.start();
        do
            QCoreApplication::processEvents();
        while (Form7->BatchCropPending() && clock.elapsed() < 300000);
    }

    QStringList Photos() const { return QDir(photos).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QString photos, pictures;
};

const QString kEnd = QStringLiteral("打开的照片已全部处理.请检查.");

} // namespace

TEST_F(BatchCropTest, OpenFillsTheListWithTheChosenFilesSortedByName)
{
    TStringGrid *g = Form7->StringGrid1;
    g->SetRowCount(11);
    for (int r = 1; r <= 10; ++r)
        g->SetRow(r, {QString::number(r), QStringLiteral("old%1.jpg").arg(r), QStringLiteral("/old/")});
    g->SetCurrentRow(7);

    // Cancelled: nothing changes.
    Click(Form7->Button1);
    EXPECT_EQ(g->RowCount(), 11);
    EXPECT_TRUE(ui.lastFileRequest.multiSelect);
    EXPECT_EQ(ui.lastFileRequest.filter, QStringLiteral("jpeg|*.jpg|bmp|*.bmp|all|*.*"));

    ui.files.push_back({QStringLiteral("/pics/c.JPG"), QStringLiteral("/pics/a.jpg"), QStringLiteral("/other/B.bmp")});
    Click(Form7->Button1);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"a.jpg", "B.bmp", "c.JPG"}));
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"2", "3", "1"}));
    EXPECT_EQ(GridColumn(*g, 2), QStringList({"/pics/", "/other/", "/pics/"}));
    EXPECT_EQ(g->CurrentRow(), 1);
    EXPECT_EQ(Form7->PictureOfRow(2), QStringLiteral("/other/B.bmp"));
    EXPECT_EQ(g->Cell(1, 0), QStringLiteral("打开的文件名(点击进行排序)"));
    EXPECT_EQ(g->Cell(2, 0), QStringLiteral("文件所在的文件夹"));
    EXPECT_TRUE(ui.Texts("message").isEmpty());
}

TEST_F(BatchCropTest, TitleRowReleaseSortsByTheColumnUnderThePointer)
{
    TStringGrid *g = Form7->StringGrid1;
    auto fill = [&] {
        g->SetRowCount(4);
        g->SetRow(1, {"1", "c.jpg", "/b/"});
        g->SetRow(2, {"2", "a.jpg", "/c/"});
        g->SetRow(3, {"3", "b.jpg", "/a/"});
    };
    struct Case {
        QPoint at;
        QStringList numbers;
    } cases[] = {
        {g->CellRect(1, 0).center(), {"2", "3", "1"}}, // file name
        {g->CellRect(2, 0).center(), {"3", "1", "2"}}, // folder
        {g->CellRect(1, 1).center(), {"1", "2", "3"}}, // below the title row
    };
    for (const Case &c : cases) {
        fill();
        GridClick(g, Qt::LeftButton, c.at);
        EXPECT_EQ(GridColumn(*g, 0), c.numbers) << c.at.x() << "," << c.at.y();
    }
    // Scrolled to the right, the title under the pointer is still the one sorted, also near its
    // left edge where the unscrolled file-name title would be.
    fill();
    g->SetCol(1);
    for (int k = 0; k < 3; ++k)
        GridKey(g, Qt::Key_Right);
    ASSERT_GT(g->View()->horizontalScrollBar()->value(), 0);
    const QRect folder = g->CellRect(2, 0);
    ASSERT_LT(folder.left() + 3, g->ColWidth(0) + g->ColWidth(1));
    GridClick(g, Qt::LeftButton, QPoint(folder.left() + 3, folder.center().y()));
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"3", "1", "2"}));
    // Right of the last column: a column without text, the order stays.
    GridClick(g, Qt::LeftButton, QPoint(g->CellRect(4, 0).right() + 5, folder.center().y()));
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"3", "1", "2"}));
    g->SetCol(1);
    g->View()->horizontalScrollBar()->setValue(0);
    const QPoint folderTitle = g->CellRect(2, 0).center();
    // "排序" sorts by file name; rows with equal texts keep their order.
    fill();
    Click(Form7->Button2);
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"2", "3", "1"}));
    g->SetCell(2, 1, "/same/");
    g->SetCell(2, 2, "/same/");
    g->SetCell(2, 3, "/same/");
    GridClick(g, Qt::LeftButton, folderTitle);
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"2", "3", "1"}));
}

TEST_F(BatchCropTest, RightClickMenuOnDataCellsOnly)
{
    TStringGrid *g = Form7->StringGrid1;
    g->SetRowCount(6);
    for (int r = 1; r <= 5; ++r)
        g->SetRow(r, {QString::number(r), QStringLiteral("f%1.jpg").arg(r), QStringLiteral("/p/")});
    int popups = 0;
    Form7->PopupMenu1->OnPopup = [&](TObject *) { ++popups; };
    auto centre = [&](int col, int row) { return g->CellRect(col, row).center(); };

    // A left press, the title row, the unused columns, below the last row: no menu. (The right
    // release in the title row sorts by file name, which keeps this order.)
    GridClick(g, Qt::LeftButton, centre(1, 3));
    EXPECT_EQ(popups, 0);
    ASSERT_FALSE(g->CellRect(3, 2).isEmpty());
    const QPoint noMenu[] = {centre(1, 0), centre(3, 2), QPoint(centre(1, 5).x(), g->CellRect(1, 5).bottom() + 10)};
    for (const QPoint &p : noMenu) {
        GridClick(g, Qt::RightButton, p);
        EXPECT_EQ(popups, 0) << p.x() << "," << p.y();
    }

    // "添加一行" on row 3 (a click on its number): an empty row takes its place.
    GridClick(g, Qt::RightButton, centre(0, 3));
    ASSERT_EQ(popups, 1);
    EXPECT_EQ(Form7->ClickedCol, 0);
    EXPECT_EQ(Form7->ClickedRow, 3);
    EXPECT_EQ(g->CurrentRow(), 3);
    QMenu *menu = Form7->PopupMenu1->Menu();
    ASSERT_NE(menu, nullptr);
    auto choose = [&](int item) {
        QAction *a = menu->actions().at(item);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
        menu->close();
    };
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("添加一行"));
    choose(0);
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"1", "2", "", "3", "4", "5"}));

    // "删除一行" on the new row 4 (the former row 3).
    GridClick(g, Qt::RightButton, centre(1, 4));
    choose(1);
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"1", "2", "", "4", "5"}));

    // "按此列文件名排序" sorts by file name, the empty name first.
    GridClick(g, Qt::RightButton, centre(2, 5));
    EXPECT_EQ(Form7->ClickedCol, 2);
    choose(2);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"", "f1.jpg", "f2.jpg", "f4.jpg", "f5.jpg"}));
    EXPECT_EQ(popups, 3);
}

TEST_F(BatchCropTest, ModeBoxesAreExclusiveAndMayAllBeUnticked)
{
    TCheckBox *boxes[3] = {Form7->CheckBox1, Form7->CheckBox2, Form7->CheckBox3};
    auto state = [&] {
        return QString("%1%2%3").arg(int(boxes[0]->Checked())).arg(int(boxes[1]->Checked())).arg(int(boxes[2]->Checked()));
    };
    EXPECT_EQ(state(), "100");
    struct Step {
        int box;
        const char *after;
    } steps[] = {{2, "001"}, {1, "010"}, {0, "100"}, {0, "000"}, {2, "001"}, {2, "000"}};
    for (const Step &s : steps) {
        Click(boxes[s.box]);
        EXPECT_EQ(state(), s.after) << "box " << s.box + 1;
    }
}

TEST_F(BatchCropTest, StartShowsTheCurrentRowsPictureAtTheSlidersZoom)
{
    Form1->TrackBar1->SetPosition(130);
    List({Solid(410, 500, 10, 20, 30), Solid(300, 200, 1, 2, 3)});
    // A bitmap file chosen in the dialog loads too: pictures are read by content.
    graphics::Bitmap second = Solid(420, 510, 40, 90, 140);
    graphics::SaveBmpFile(second, pictures + QStringLiteral("/p00002.jpg"));
    Form7->StringGrid1->SetCurrentRow(2);
    // The stored colour offsets apply to the new work picture.
    Form11->CheckBox1->SetChecked(true);
    Form11->TrackBarRed->SetPosition(20);
    // A picture opened at its own size before: the zoom field follows what the view shows.
    ui.files.push_back({pictures + QStringLiteral("/p00001.jpg")});
    Click(Form1->RzBitBtn9);
    EXPECT_EQ(Form1->Image1->BoundsRect().size(), QSize(410, 500));
    EXPECT_EQ(Form1->Edit3->Text(), QStringLiteral("1.0倍"));

    Click(Form7->Button3);
    EXPECT_TRUE(ui.Texts("error").isEmpty()) << ui.Texts("error").join("|").toStdString();
    EXPECT_EQ(Form1->BatchMode, -1);
    EXPECT_EQ(*WorkBitmap, Solid(420, 510, 40, 90, 160));
    EXPECT_EQ(Form1->Image1->BoundsRect().size(), QSize(546, 663));
    EXPECT_EQ(graphics::Bitmap::FromQImage(Form1->Image1->Picture()), Solid(546, 663, 40, 90, 160));
    EXPECT_EQ(Form1->Edit3->Text(), QStringLiteral("1.3倍"));
    EXPECT_EQ(Form1->TrackBar1->Position(), 130);
    EXPECT_TRUE(Form1->RzBitBtn4->Enabled());
    EXPECT_TRUE(Form1->RzPanel1->Visible());
}

// In the fully automatic mode every photo, the first one included, is cut from its picture at
// the slider's zoom: the crop box frames them all alike.
TEST_F(BatchCropTest, FirstPhotoOfABatchIsFramedLikeTheOthers)
{
    Roster(3);
    const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 180, 0), QColor(0, 0, 200)};
    List({HalfAndHalf(400, 500, colours[0]), HalfAndHalf(400, 500, colours[1]), HalfAndHalf(400, 500, colours[2])});
    Form1->TrackBar1->SetPosition(130);
    Form1->RzPanel1->SetBounds(0, 0, 390, 480);
    Click(Form7->CheckBox3);
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    ASSERT_EQ(Photos().size(), 3);
    for (int r = 1; r <= 3; ++r) {
        // The halves meet at 200 x 1.3 = 260 pixels from the photo's left edge.
        const auto [grey, left] = GreyFrom(PhotoOf(r));
        EXPECT_NEAR(grey, 260, 2) << "row " << r;
        EXPECT_TRUE(Near(left, colours[r - 1])) << "row " << r;
    }
}

TEST_F(BatchCropTest, StartOnARowWithoutAPictureLeavesNothingToCrop)
{
    List({Solid(50, 60, 1, 2, 3), graphics::Bitmap()});
    TStringGrid *g = Form7->StringGrid1;
    g->SetRowCount(6);
    g->SetRow(3, {"3", "", ""});
    g->SetRow(4, {"4", "p00001.jpg", pictures + QStringLiteral("/nowhere/")});
    g->SetRow(5, {"5", "text.jpg", pictures + QLatin1Char('/')});
    WriteFileBytes(pictures + QStringLiteral("/text.jpg"), "no picture");
    // A missing file, an empty row, a file in another folder, a file that holds no picture.
    const struct {
        int row;
        QString error;
    } cases[] = {
        {2, pictures + QStringLiteral("/p00002.jpg")},
        {3, QStringLiteral("列表的这一行没有图片文件.")},
        {4, QStringLiteral("/nowhere/p00001.jpg")},
        {5, QStringLiteral("text.jpg")},
    };
    for (const auto &c : cases) {
        // The first row's picture is on show, ready to crop.
        g->SetCurrentRow(1);
        Click(Form7->Button3);
        Form1->BatchMode = 0;
        ASSERT_TRUE(Form1->RzBitBtn4->Enabled());
        g->SetCurrentRow(c.row);
        ui.Clear();
        Click(Form7->Button3);
        ASSERT_EQ(ui.Texts("error").size(), 1) << c.row;
        EXPECT_TRUE(ui.Texts("error").first().contains(c.error)) << ui.Texts("error").first().toStdString();
        EXPECT_EQ(Form1->BatchMode, 0);
        EXPECT_TRUE(WorkBitmap->Empty());
        EXPECT_TRUE(Form1->Image1->Picture().isNull());
        EXPECT_FALSE(Form1->RzPanel1->Visible());
        EXPECT_FALSE(Form1->RzBitBtn4->Enabled());
    }
}

TEST_F(BatchCropTest, FullyAutomaticBatchSavesOnePhotoPerRosterRow)
{
    Roster(4);
    const graphics::Bitmap pics[3] = {Solid(400, 500, 0, 0, 200), Solid(400, 500, 0, 180, 0), Solid(400, 500, 200, 0, 0)};
    List({pics[0], pics[1], pics[2]});
    Click(Form7->CheckBox3);
    Click(Form7->Button3);
    ASSERT_EQ(Form1->BatchMode, -1);
    // The operator frames the first picture and crops once; the rest runs by itself.
    Click(Form1->RzBitBtn4);
    Settle();

    EXPECT_EQ(Photos(), QStringList({Id(1) + ".JPG", Id(2) + ".JPG", Id(3) + ".JPG"}));
    const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 180, 0), QColor(0, 0, 200)};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_TRUE(Near(CentreOf(PhotoOf(r)), colours[r - 1])) << "row " << r;
        EXPECT_EQ(Form1->StringGrid1->Cell(5, r), QStringLiteral("是"));
    }
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 4), QStringLiteral("否"));
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 4);
    EXPECT_EQ(ui.Texts("message"), QStringList{kEnd});
    EXPECT_TRUE(ui.Texts("error").isEmpty()) << ui.Texts("error").join("|").toStdString();
    EXPECT_EQ(Form1->BatchMode, 0);
    EXPECT_EQ(Form7->ProgressBar1->Position(), 0);
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 3);
    // The last picture is shown again, at the slider's zoom.
    EXPECT_EQ(*WorkBitmap, graphics::LoadJpegFile(Form7->PictureOfRow(3)));
    const int z = Form1->TrackBar1->Position();
    EXPECT_EQ(Form1->Image1->BoundsRect().size(), QSize(400 * z / 100, 500 * z / 100));
    EXPECT_FALSE(Form2->IsShowing());
}

TEST_F(BatchCropTest, ProgressFollowsTheListWhileTheLoopRuns)
{
    Roster(5);
    List({Solid(400, 500, 0, 0, 200), Solid(400, 500, 0, 180, 0), Solid(400, 500, 200, 0, 0),
          Solid(400, 500, 90, 90, 90)});
    Form7->CheckBox3->SetChecked(true);
    QList<int> seen;
    // Each automatic crop sees the bar as the save before it left it.
    TBitBtn *crop = Form1->RzBitBtn4;
    const TNotifyEvent original = crop->OnClick;
    crop->OnClick = [&](TObject *s) {
        seen << Form7->ProgressBar1->Position();
        original(s);
    };
    Click(Form7->Button3);
    Click(crop);
    Settle();
    // Rows 2, 3 and 4 of 4 loaded: 50, 75, then 0 from the last picture on.
    EXPECT_EQ(seen, QList<int>({0, 50, 75, 0}));
    EXPECT_EQ(Form7->ProgressBar1->Position(), 0);
}

TEST_F(BatchCropTest, FirstModeWaitsForTheOperatorsCropAfterEachPicture)
{
    Roster(3);
    List({Solid(400, 500, 0, 0, 200), Solid(400, 500, 0, 180, 0), Solid(400, 500, 200, 0, 0)});
    Form7->ProgressBar1->SetPosition(42);
    ASSERT_TRUE(Form7->CheckBox1->Checked());
    Click(Form7->Button3);
    for (int k = 1; k <= 3; ++k) {
        Click(Form1->RzBitBtn4);
        Settle();
        // One photo per crop; the confirm window is never shown.
        EXPECT_EQ(Photos().size(), k);
        EXPECT_FALSE(Form2->IsShowing());
        EXPECT_EQ(Form7->StringGrid1->CurrentRow(), std::min(k + 1, 3));
        EXPECT_EQ(Form1->BatchMode, k < 3 ? -1 : 0);
    }
    EXPECT_EQ(Form7->ProgressBar1->Position(), 42);
    EXPECT_EQ(ui.Texts("message").filter(kEnd).size(), 1);

    // "全程参与": the confirm window shows every photo; its save loads the next picture.
    Roster(3);
    Click(Form7->CheckBox2);
    Form7->StringGrid1->SetCurrentRow(1);
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    EXPECT_TRUE(Form2->IsShowing());
    Click(Form2->Button1);
    EXPECT_FALSE(Form2->IsShowing());
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 2);
    EXPECT_EQ(*WorkBitmap, graphics::LoadJpegFile(Form7->PictureOfRow(2)));
}

TEST_F(BatchCropTest, OversizePhotoStopsTheLoopUntilTheOperatorSavesIt)
{
    Roster(3);
    List({Solid(400, 500, 0, 0, 200), Noise(400, 500), Solid(400, 500, 200, 0, 0)});
    Form1->TrackBar1->SetPosition(100);
    Form7->CheckBox3->SetChecked(true);
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    // The noisy picture is over 60 KB at quality 94: the window is shown and the loop waits.
    EXPECT_EQ(Photos(), QStringList{Id(1) + ".JPG"});
    EXPECT_TRUE(Form2->IsShowing());
    EXPECT_EQ(Form1->BatchMode, -1);
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 2);
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 2);
    // At 100 % the view shows the picture pixel for pixel; the crop took the view's pixels.
    const graphics::Bitmap view = graphics::Bitmap::FromQImage(Form1->Image1->Picture());
    EXPECT_EQ(view, graphics::LoadJpegFile(Form7->PictureOfRow(2)));
    EXPECT_EQ(*WorkBitmap, view);
    ASSERT_EQ(ui.Texts("message").size(), 1);
    EXPECT_TRUE(ui.Texts("message").first().startsWith(QStringLiteral("文件大小超标,此文是:")));

    // The operator lowers the quality and saves: the loop goes on to the end.
    QWidget *quality = Form2->Edit1->Widget();
    QTest::keyClick(quality, Qt::Key_Backspace);
    QTest::keyClick(quality, Qt::Key_Backspace);
    QTest::keyClicks(quality, QStringLiteral("5"));
    ASSERT_EQ(Form2->Edit1->Text(), QStringLiteral("5"));
    Click(Form2->Button1);
    Settle();
    EXPECT_EQ(Photos(), QStringList({Id(1) + ".JPG", Id(2) + ".JPG", Id(3) + ".JPG"}));
    EXPECT_EQ(Form1->BatchMode, 0);
    EXPECT_TRUE(ui.Texts("message").contains(kEnd));
}

TEST_F(BatchCropTest, DeclinedOverwriteOrAnUntickedBoxStopsTheLoop)
{
    Roster(3);
    List({Solid(400, 500, 0, 0, 200), Solid(400, 500, 0, 180, 0), Solid(400, 500, 200, 0, 0)});
    // Student 2 has a photo whose name differs only by case.
    const QString old = photos + QLatin1Char('/') + Id(2) + QStringLiteral(".jpg");
    WriteFileBytes(old, "old photo");
    Form7->CheckBox3->SetChecked(true);
    ui.answers.push_back(mrNo);
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    ASSERT_EQ(ui.Texts("box").size(), 1);
    EXPECT_TRUE(ui.Texts("box").first().endsWith(QStringLiteral("文件已经存在!!!\r是否覆盖?")));
    EXPECT_EQ(FileBytes(old), QByteArray("old photo"));
    EXPECT_EQ(Photos(), QStringList({Id(1) + ".JPG", Id(2) + ".jpg"}));
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 2), QStringLiteral("否"));
    EXPECT_EQ(Form1->BatchMode, -1);
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 2);

    // Unticked between two pictures: the due crop does not start.
    QFile::remove(old);
    Click(Form1->RzBitBtn4);
    ASSERT_TRUE(Form7->BatchCropPending());
    Click(Form7->CheckBox3);
    Settle();
    EXPECT_EQ(Photos(), QStringList({Id(1) + ".JPG", Id(2) + ".JPG"}));
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 3);
    EXPECT_EQ(Form1->BatchMode, -1);
}

TEST_F(BatchCropTest, ALoopThatStopsAtASaveLeavesTheZoomedViewAsTheWorkPicture)
{
    // The batch's crop takes the view as the work picture only when the loop does not go on to
    // its next picture; here the overwrite is declined for student 2 at 130 %.
    Roster(3);
    List({Solid(400, 500, 0, 0, 200), Solid(400, 500, 0, 180, 0), Solid(400, 500, 200, 0, 0)});
    WriteFileBytes(photos + QLatin1Char('/') + Id(2) + QStringLiteral(".JPG"), "old photo");
    Form1->TrackBar1->SetPosition(130);
    Form7->CheckBox3->SetChecked(true);
    ui.answers.push_back(mrNo);
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    ASSERT_EQ(ui.Texts("box").size(), 1);
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 2);
    const graphics::Bitmap view = graphics::Bitmap::FromQImage(Form1->Image1->Picture());
    EXPECT_EQ(QSize(view.Width(), view.Height()), QSize(520, 650));
    EXPECT_EQ(*WorkBitmap, view);
}

TEST_F(BatchCropTest, PictureChangedOnDiskWhileTheBatchWaitsIsLoadedAsItIsNow)
{
    Roster(5); // room for the second start: a roster at its end would end the batch
    List({Solid(400, 500, 0, 0, 200), Solid(400, 500, 0, 180, 0), Solid(400, 500, 200, 0, 0)});
    ASSERT_TRUE(Form7->CheckBox1->Checked());
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    ASSERT_EQ(Form7->StringGrid1->CurrentRow(), 2);
    // The operator replaces the third picture, or deletes it, before the next crop.
    const graphics::Bitmap replaced = Solid(300, 400, 0, 90, 90);
    WriteFileBytes(Form7->PictureOfRow(3), graphics::EncodeJpeg(replaced, 95));
    Click(Form1->RzBitBtn4);
    Settle();
    EXPECT_EQ(*WorkBitmap, graphics::LoadJpegFile(Form7->PictureOfRow(3)));
    EXPECT_EQ(WorkBitmap->Width(), 300);

    Form7->StringGrid1->SetCurrentRow(1);
    Click(Form7->Button3);
    ASSERT_TRUE(QFile::remove(Form7->PictureOfRow(2)));
    ui.Clear();
    Click(Form1->RzBitBtn4);
    Settle();
    ASSERT_EQ(ui.Texts("error").size(), 1);
    EXPECT_TRUE(ui.Texts("error").first().contains(QStringLiteral("p00002.jpg")));
    EXPECT_EQ(Form1->BatchMode, -1);
}

TEST_F(BatchCropTest, PictureThatCannotBeLoadedStopsTheBatchAndLeavesNothingToCrop)
{
    Roster(3);
    const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 180, 0), QColor(0, 0, 200)};
    List({Solid(400, 500, 0, 0, 200), graphics::Bitmap(), Solid(400, 500, 200, 0, 0)});
    Form7->CheckBox3->SetChecked(true);
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    // The photo just saved stays saved and flagged; both lists moved on; the rest waits.
    EXPECT_EQ(Photos(), QStringList{Id(1) + ".JPG"});
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QStringLiteral("是"));
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 2);
    EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 2);
    ASSERT_EQ(ui.Texts("error").size(), 1);
    EXPECT_TRUE(ui.Texts("error").first().contains(QStringLiteral("p00002.jpg")));
    EXPECT_EQ(Form1->BatchMode, -1);
    EXPECT_FALSE(Form1->RzPanel1->Visible());
    EXPECT_EQ(Form1->Edit1->Text(), Id(1) + ".JPG");
    // No picture is left: the crop button and a double click on the crop box give student 2
    // nothing, least of all student 1's picture.
    EXPECT_TRUE(WorkBitmap->Empty());
    EXPECT_TRUE(Form1->Image1->Picture().isNull());
    EXPECT_FALSE(Form1->RzBitBtn4->Enabled());
    Form1->RzPanel1->SetVisible(true);
    Click(Form1->RzBitBtn4);
    QTest::mouseDClick(Form1->RzPanel1->Widget(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Photos(), QStringList{Id(1) + ".JPG"});
    EXPECT_TRUE(Near(CentreOf(PhotoOf(1)), colours[0]));

    // The operator starts again at the next picture: student 2 gets that one.
    Form7->StringGrid1->SetCurrentRow(3);
    ui.Clear();
    Click(Form7->Button3);
    Click(Form1->RzBitBtn4);
    Settle();
    EXPECT_TRUE(ui.Texts("error").isEmpty()) << ui.Texts("error").join("|").toStdString();
    EXPECT_EQ(Photos(), QStringList({Id(1) + ".JPG", Id(2) + ".JPG"}));
    EXPECT_TRUE(Near(CentreOf(PhotoOf(1)), colours[0]));
    EXPECT_TRUE(Near(CentreOf(PhotoOf(2)), colours[2]));
    EXPECT_EQ(Form1->BatchMode, 0);

    // A list that lost all its pictures ends the batch at the next save, loading nothing.
    Roster(3);
    QFile::remove(PhotoOf(1));
    Form7->StringGrid1->SetCurrentRow(1);
    Click(Form7->Button3);
    Form7->StringGrid1->SetRowCount(1);
    ui.Clear();
    Click(Form1->RzBitBtn4);
    Settle();
    EXPECT_TRUE(ui.Texts("error").isEmpty()) << ui.Texts("error").join("|").toStdString();
    EXPECT_EQ(Form1->BatchMode, 0);
    EXPECT_TRUE(ui.Texts("box").isEmpty());
    EXPECT_EQ(Photos().size(), 2);
}

// Roster of 3, 5 pictures: the batch ends after the third student, says that 2 pictures were not
// used, and never asks to replace a photo of this batch.
TEST_F(BatchCropTest, BatchLongerThanTheRosterEndsAtTheLastStudent)
{
    const QColor colours[5] = {QColor(200, 0, 0), QColor(0, 180, 0), QColor(0, 0, 200), QColor(200, 200, 0),
                               QColor(0, 200, 200)};
    std::vector<graphics::Bitmap> pics;
    for (const QColor &c : colours)
        pics.push_back(Solid(400, 500, uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red())));
    for (bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "fully automatic" : "only at framing");
        QDir(photos).removeRecursively();
        QDir().mkpath(photos);
        Roster(3);
        List(pics);
        Click(automatic ? Form7->CheckBox3 : Form7->CheckBox1);
        Form7->ProgressBar1->SetPosition(0);
        ui.Clear();
        Click(Form7->Button3);
        // The operator crops once, or in the other mode once per picture while the batch runs.
        for (int k = 0; k < (automatic ? 1 : 5) && Form1->BatchMode != 0; ++k) {
            Click(Form1->RzBitBtn4);
            Settle();
        }
        EXPECT_EQ(Photos(), QStringList({Id(1) + ".JPG", Id(2) + ".JPG", Id(3) + ".JPG"}));
        for (int r = 1; r <= 3; ++r)
            EXPECT_TRUE(Near(CentreOf(PhotoOf(r)), colours[r - 1])) << "row " << r;
        EXPECT_TRUE(ui.Texts("box").isEmpty()) << ui.Texts("box").join("|").toStdString();
        EXPECT_EQ(ui.Texts("message"),
                  QStringList({QStringLiteral("导入的学生信息已全部处理.\r可点击检查检看未照学生信息"),
                               QStringLiteral("名单中已没有下一位学生,批量裁剪结束.还有2张图片没有使用.")}));
        EXPECT_EQ(Form1->BatchMode, 0);
        EXPECT_FALSE(Form7->BatchCropPending());
        EXPECT_EQ(Form7->StringGrid1->CurrentRow(), 3);
        EXPECT_EQ(Form7->ProgressBar1->Position(), 0);
    }
}

TEST_F(BatchCropTest, AThousandPicturesRunAtConstantCallDepth)
{
    // Each photo is written through a synced temporary file: in memory when the system offers a
    // memory file system, so the test does not wait for the disk.
    std::unique_ptr<QTemporaryDir> memory;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kamerit-batch-XXXXXX"));
        if (memory->isValid()) {
            photos = memory->filePath(QStringLiteral("photos"));
            pictures = memory->filePath(QStringLiteral("pictures"));
            ASSERT_TRUE(QDir().mkpath(photos));
            ASSERT_TRUE(QDir().mkpath(pictures));
            Form1->Edit2->SetText(photos);
        }
    }
    const int n = 1000;
    Roster(n + 1);
    std::vector<graphics::Bitmap> pics;
    for (int i = 0; i < n; ++i)
        pics.push_back(Solid(24, 30, uint8_t(i), uint8_t(i >> 8), 7));
    List(pics);
    SetCropBoxSize(20, 24);
    Form7->CheckBox3->SetChecked(true);
    std::vector<uintptr_t> frames;
    TBitBtn *crop = Form1->RzBitBtn4;
    const TNotifyEvent original = crop->OnClick;
    crop->OnClick = [&](TObject *s) {
        frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        original(s);
    };
    Click(Form7->Button3);
    Click(crop);
    Settle();
    EXPECT_EQ(Form1->BatchMode, 0);
    EXPECT_EQ(Photos().size(), n);
    EXPECT_EQ(ui.Texts("message"), QStringList{kEnd});
    ASSERT_EQ(frames.size(), size_t(n));
    // Every crop after the operator's first starts from the event loop at one depth.
    const auto [low, high] = std::minmax_element(frames.begin() + 1, frames.end());
    EXPECT_LT(*high - *low, 4096u);
}
