// The crop: photo formats, custom sizes, dragging the box, the pixels cut, the photo name, batches.
#include "GridInput.h"
#include "KameritFixture.h"

#include "MainWindowCrop.h"
#include "PhotoCheckWindow.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

#include <climits>

using namespace vcl;

namespace {

// A picture whose every pixel differs from its neighbours.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

class CropTest : public KameritTest {
protected:
    void SetUp() override
    {
        KameritTest::SetUp();
        Start();
        ui.Clear();
    }

    // The view shows the picture one to one at the scroll box's origin, as after a zoom.
    void ShowPicture(const QImage &image)
    {
        Form1->Image1->SetPicture(image);
        Form1->Image1->SetBounds(0, 0, image.width(), image.height());
        Form1->RzBitBtn4->SetEnabled(true);
    }

    void Student(const QString &name, const QString &id, const QString &cls, const QString &school)
    {
        TStringGrid *g = Form1->StringGrid1;
        g->SetCell(1, 1, name);
        g->SetCell(3, 1, id);
        g->SetCell(4, 1, cls);
        g->SetCell(6, 1, school);
        g->SetCurrentRow(1);
    }

    QSize BoxSize() const { return Form1->RzPanel1->BoundsRect().size(); }
    QSize ResultSize() const { return Form1->Image3->BoundsRect().size(); }
};

// The pixel at (x, y) of the crop result, or of the picture.
QColor At(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

TEST_F(CropTest, FixedFormatsSetBoxResultAndCaption)
{
    struct Case {
        const char *item;
        int w, h;
        const char *caption;
    } cases[] = {
        {"学籍照2", 260, 320, "照片裁剪260*320"},
        {"单寸照片", 375, 568, "照片裁剪375*568"},
        {"二寸照片", 525, 795, "照片裁剪525*795"},
        {"学籍照片", 390, 480, "照片裁剪390*480"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        Form1->ComboBox1->SelectByUser(Form1->ComboBox1->Items().IndexOf(QString::fromUtf8(c.item)));
        EXPECT_EQ(BoxSize(), QSize(c.w, c.h));
        EXPECT_EQ(ResultSize(), QSize(c.w, c.h));
        EXPECT_EQ(Form1->RzGroupBox2->Caption(), QString::fromUtf8(c.caption));
    }
    // Typing a format's name works like picking it.
    Form1->ComboBox1->TypeByUser(QStringLiteral("学籍照2"));
    EXPECT_EQ(BoxSize(), QSize(260, 320));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(CropTest, OtherTextsAndTheProgramsOwnChangesLeaveTheFormat)
{
    Form1->RzPanel1->SetLeft(7);
    // Names compare exactly: no trimming, no case folding, no prefixes.
    for (const char *text : {"学籍照", "学籍照片 ", "二寸", "abc", ""}) {
        Form1->ComboBox1->TypeByUser(QString::fromUtf8(text));
        EXPECT_EQ(BoxSize(), QSize(390, 480)) << text;
    }
    // As the settings load does: no format change runs.
    Form1->ComboBox1->SetText(QStringLiteral("二寸照片"));
    Form1->ComboBox1->SetItemIndex(1);
    EXPECT_EQ(BoxSize(), QSize(390, 480));
    EXPECT_EQ(ResultSize(), QSize(390, 480));
    EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("学籍照片:390*480"));
    // A format change does not move the box.
    Form1->ComboBox1->TypeByUser(QStringLiteral("二寸照片"));
    EXPECT_EQ(Form1->RzPanel1->Left(), 7);
    EXPECT_FALSE(Form13->IsShowing());
}

TEST_F(CropTest, CustomFormatTakesTheSizeOnlyOnConfirm)
{
    Form1->ComboBox1->SelectByUser(Form1->ComboBox1->Items().IndexOf(QStringLiteral("自定义")));
    ASSERT_TRUE(Form13->IsShowing());
    EXPECT_EQ(Form13->SpinEdit1->Value(), 390);
    EXPECT_EQ(Form13->SpinEdit2->Value(), 480);
    EXPECT_EQ(BoxSize(), QSize(390, 480));

    // "取消": nothing changes.
    Form13->SpinEdit1->SetValue(300);
    Form13->SpinEdit2->SetValue(400);
    Form13->Button2->Click();
    EXPECT_FALSE(Form13->IsShowing());
    EXPECT_EQ(BoxSize(), QSize(390, 480));
    EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("学籍照片:390*480"));

    // Shown again: the boxes show the crop box's size, then "确定" applies 300 x 400.
    Form1->ComboBox1->TypeByUser(QStringLiteral("自定义"));
    EXPECT_EQ(Form13->SpinEdit1->Value(), 390);
    Form13->SpinEdit1->SetValue(300);
    Form13->SpinEdit2->SetValue(400);
    Form13->Button1->Click();
    EXPECT_FALSE(Form13->IsShowing());
    EXPECT_EQ(BoxSize(), QSize(300, 400));
    EXPECT_EQ(ResultSize(), QSize(300, 400));
    EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("照片裁剪300*400"));
    EXPECT_EQ(Form1->ComboBox1->Text(), QStringLiteral("自定义"));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(CropTest, CustomSizeOutsideTheBoundsOrThePixelBudgetIsRefused)
{
    const QString side = QStringLiteral("提示:\r\r    请输入1到65500之间的数值!");
    const QString budget = QStringLiteral("提示:\r\r    照片太大,宽乘长不能超过400000000像素!");
    struct Case {
        const char *width, *height;
        bool accepted;
        int w, h;
        const QString *refused = nullptr;
    } cases[] = {
        {"0", "400", false, 0, 0, &side},
        {"300", "-5", false, 0, 0, &side},
        {"65501", "400", false, 0, 0, &side},
        {"300", "", false, 0, 0, &side},     // empty counts as 0
        {"-", "400", false, 0, 0, &side},    // no number either
        {"1", "65500", true, 1, 65500},
        {"65500", "1", true, 65500, 1},
        {"20000", "20000", true, 20000, 20000}, // the crop's picture at the budget
        {"20000", "20001", false, 0, 0, &budget},
        {"65500", "65500", false, 0, 0, &budget},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        SetCropBoxSize(390, 480);
        Form13->ShowForm();
        ui.Clear();
        Form13->SpinEdit1->TypeByUser(QString::fromLatin1(c.width));
        Form13->SpinEdit2->TypeByUser(QString::fromLatin1(c.height));
        Form13->Button1->Click();
        if (c.accepted) {
            EXPECT_TRUE(ui.records.isEmpty());
            EXPECT_EQ(BoxSize(), QSize(c.w, c.h));
            EXPECT_EQ(ResultSize(), QSize(c.w, c.h));
            EXPECT_FALSE(Form13->IsShowing());
        } else {
            EXPECT_EQ(ui.Texts("message"), QStringList{*c.refused});
            EXPECT_EQ(BoxSize(), QSize(390, 480));
            EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("照片裁剪390*480"));
            EXPECT_TRUE(Form13->IsShowing());
        }
        Form13->Close();
    }
}

TEST_F(CropTest, DpiAndSizeLimitBoxes)
{
    const QString dpiMessage = QStringLiteral("提示:\r\r    请输入大于0的数值!");
    const QString dpiTooLarge = QStringLiteral("提示:\r\r    请输入1到65535之间的数值!");
    const QString limitMessage = QStringLiteral("提示:\r\r    请输入大于1的数值!");
    struct Case {
        TSpinEdit *box;
        const char *typed;
        QString message; // empty: accepted
        int value;
    } cases[] = {
        {Form13->SpinEdit3, "", dpiMessage, 381},
        {Form13->SpinEdit3, "0", dpiMessage, 381},
        {Form13->SpinEdit3, "-3", dpiMessage, 381},
        {Form13->SpinEdit3, "65536", dpiTooLarge, 381},
        {Form13->SpinEdit3, "65535", QString(), 65535},
        {Form13->SpinEdit3, "1", QString(), 1},
        {Form13->SpinEdit4, "", limitMessage, 60},
        {Form13->SpinEdit4, "0", limitMessage, 60},
        {Form13->SpinEdit4, "1", QString(), 1},
        {Form13->SpinEdit4, "3000000", QString(), 3000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->SetValue(c.box == Form13->SpinEdit3 ? 300 : 50);
        ui.Clear();
        c.box->TypeByUser(QString::fromLatin1(c.typed));
        EXPECT_EQ(ui.Texts("message"), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(c.box->Value(), c.value);
    }
    // The limit in bytes does not wrap: 3,000,000 KB is 3,000,000,000 bytes.
    EXPECT_EQ(Form13->SizeLimitBytes(), 3'000'000'000LL);
}

TEST_F(CropTest, KeepOnPictureRunsItsStepsInOrder)
{
    const QRect view(0, 0, 800, 600);
    struct Case {
        const char *what;
        QRect box, view, kept;
    } cases[] = {
        {"inside stays", {100, 50, 390, 480}, view, {100, 50, 390, 480}},
        {"beyond right and bottom", {500, 200, 390, 480}, view, {410, 120, 390, 480}},
        {"beyond left and top", {-30, -40, 390, 480}, view, {0, 0, 390, 480}},
        {"picture lower than the box", {0, 0, 390, 480}, {0, 0, 800, 300}, {0, -180, 390, 480}},
        {"picture narrower than the box", {-50, 0, 390, 480}, {0, 0, 300, 600}, {-90, 0, 390, 480}},
        {"scrolled view", {100, 100, 390, 480}, {-200, -100, 800, 600}, {100, 20, 390, 480}},
        {"scrolled out to the left", {-300, 0, 390, 480}, {-200, 0, 800, 600}, {-200, 0, 390, 480}},
        // Under 10 pixels: top or left first goes to 0, then the picture's edge wins.
        {"view 5 high", {30, 300, 390, 480}, {0, 0, 800, 5}, {30, -475, 390, 480}},
        {"view 9 wide", {300, 30, 390, 480}, {0, 0, 9, 600}, {-381, 30, 390, 480}},
        {"empty view", {300, 300, 390, 480}, {0, 0, 0, 0}, {-390, -480, 390, 480}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeepBoxOnPicture(c.box, c.view), c.kept) << c.what;

    // On the main window, with the view's current bounds.
    ShowPicture(Pattern(640, 300));
    Form1->RzPanel1->SetBounds(500, 10, 390, 480);
    KeepCropBoxOnPicture();
    EXPECT_EQ(Form1->RzPanel1->BoundsRect(), QRect(250, -180, 390, 480));
}

TEST_F(CropTest, DragMovesTheBoxAndKeepsItOnThePictureOnRelease)
{
    ShowPicture(Pattern(800, 600));
    TPanel *box = Form1->RzPanel1;
    box->SetBounds(100, 50, 390, 480);

    // Not pressed: moving over the box only shows the hint.
    box->DoMouseMove(0, 20, 20);
    EXPECT_EQ(box->Left(), 100);
    EXPECT_EQ(Form1->Label4->Caption(), QStringLiteral("鼠标拖动此框移到合适的位置."));

    // Press at (10, 10) of the box; each move brings that point under the mouse.
    box->DoMouseDown(mbLeft, ssLeft, 10, 10);
    box->DoMouseMove(ssLeft, 40, 30); // 30 right, 20 down
    EXPECT_EQ(box->BoundsRect(), QRect(130, 70, 390, 480));
    box->DoMouseMove(ssLeft, 500, 400); // far beyond the picture: free while dragging
    EXPECT_EQ(box->BoundsRect(), QRect(620, 460, 390, 480));
    box->DoMouseUp(mbLeft, 0, 10, 10);
    EXPECT_EQ(box->BoundsRect(), QRect(410, 120, 390, 480));

    // After the release the box no longer follows.
    box->DoMouseMove(0, 100, 100);
    EXPECT_EQ(box->BoundsRect(), QRect(410, 120, 390, 480));

    // Any button drags; a press and release without a move still keeps the box on the picture.
    box->SetBounds(-20, -20, 390, 480);
    box->DoMouseDown(mbRight, ssRight, 5, 5);
    box->DoMouseUp(mbRight, 0, 5, 5);
    EXPECT_EQ(box->BoundsRect(), QRect(0, 0, 390, 480));

    // A release that went elsewhere ends the drag at the next move without buttons.
    box->DoMouseDown(mbLeft, ssLeft, 0, 0);
    box->DoMouseMove(ssLeft, 600, 0);
    box->DoMouseMove(0, 600, 0);
    EXPECT_EQ(box->BoundsRect(), QRect(410, 0, 390, 480));
    box->DoMouseMove(0, 50, 0);
    EXPECT_EQ(box->Left(), 410);
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(CropTest, DragWithMouseEventsOfTheWidget)
{
    ShowPicture(Pattern(800, 600));
    TPanel *box = Form1->RzPanel1;
    box->SetBounds(0, 0, 390, 480);
    QWidget *w = box->Widget();
    // Events carry positions in the widget's coordinates at the time they arrive.
    auto send = [&](QEvent::Type type, QPoint content, Qt::MouseButtons buttons) {
        const QPoint local = content - w->pos();
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
    send(QEvent::MouseMove, {150, 90}, Qt::LeftButton);
    EXPECT_EQ(box->BoundsRect().topLeft(), QPoint(100, 40));
    send(QEvent::MouseMove, {250, -10}, Qt::LeftButton);
    EXPECT_EQ(box->BoundsRect().topLeft(), QPoint(200, -60));
    send(QEvent::MouseButtonRelease, {250, -10}, Qt::NoButton);
    EXPECT_EQ(box->BoundsRect(), QRect(200, 0, 390, 480));
}

TEST_F(CropTest, FrameAndGuideLinesOverATransparentInside)
{
    QImage green(700, 700, QImage::Format_BGR888);
    green.fill(QColor(0, 200, 0));
    ShowPicture(green);
    TPanel *box = Form1->RzPanel1;
    box->SetBounds(20, 30, 390, 480);
    box->Widget()->raise();
    const QImage shot = box->Widget()->parentWidget()->grab(QRect(20, 30, 390, 480)).toImage();
    ASSERT_EQ(shot.size(), QSize(390, 480));
    const QColor red(255, 0, 0);
    // The frame, 4 pixels wide on every side.
    for (const QPoint &p : {QPoint(0, 0), QPoint(3, 200), QPoint(386, 200), QPoint(200, 3), QPoint(200, 476)})
        EXPECT_EQ(shot.pixelColor(p), red) << p.x() << "," << p.y();
    // The inside shows the picture.
    for (const QPoint &p : {QPoint(4, 200), QPoint(100, 40), QPoint(300, 300)})
        EXPECT_EQ(shot.pixelColor(p), QColor(0, 200, 0)) << p.x() << "," << p.y();
    // Dashed lines at 480 div 6 = 80 and 400, and at x 195: some red, some picture.
    auto countRed = [&](bool row, int at) {
        int n = 0;
        const int length = row ? 390 : 480;
        for (int i = 10; i < length - 10; ++i)
            n += (row ? shot.pixelColor(i, at) : shot.pixelColor(at, i)) == red;
        return std::make_pair(n, length - 20);
    };
    for (auto [row, at] : {std::pair{true, 80}, std::pair{true, 400}, std::pair{false, 195}}) {
        const auto [n, of] = countRed(row, at);
        EXPECT_GT(n, of / 3) << at;
        EXPECT_LT(n, of) << at;
    }
    // Beside them only the crossing lines are red.
    EXPECT_LE(countRed(true, 81).first, 1);
    EXPECT_LE(countRed(false, 196).first, 2);
}

TEST_F(CropTest, CropCopiesTheViewsPixelsUnderTheBox)
{
    const QImage picture = Pattern(700, 650);
    ShowPicture(picture);
    // The box keeps its size in picture pixels whatever the screen's scaling.
    ASSERT_EQ(BoxSize(), QSize(390, 480));
    Form1->RzPanel1->SetBounds(123, 45, 390, 480);
    Form1->RzBitBtn4->Click();

    EXPECT_EQ(*WorkBitmap, graphics::Bitmap::FromQImage(picture));
    const QImage cut = Form1->Image3->Picture();
    ASSERT_EQ(cut.size(), QSize(390, 480));
    EXPECT_EQ(graphics::Bitmap::FromQImage(cut), graphics::Bitmap::FromQImage(picture.copy(123, 45, 390, 480)));
    EXPECT_TRUE(Form2->IsShowing());
}

TEST_F(CropTest, BoxPartlyOffThePictureGetsWhiteOutside)
{
    const QImage picture = Pattern(500, 200);
    const QColor white(255, 255, 255);
    struct Case {
        const char *what;
        QPoint box;     // 390 x 480
        QPoint view;
        QRect overlap;  // in the crop result
        QPoint source;  // of the overlap's first pixel in the picture
    } cases[] = {
        {"picture lower than the box", {0, 0}, {0, 0}, {0, 0, 390, 200}, {0, 0}},
        {"box up and left of the picture", {-100, -50}, {0, 0}, {100, 50, 290, 200}, {0, 0}},
        {"box right of and below the picture", {250, 150}, {0, 0}, {0, 0, 250, 50}, {250, 150}},
        {"scrolled out view", {100, 0}, {-200, 0}, {0, 0, 200, 200}, {300, 0}},
        {"box wholly off", {1000, 1000}, {0, 0}, {0, 0, 0, 0}, {0, 0}},
    };
    ShowPicture(picture);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Form1->Image1->SetLeft(c.view.x());
        Form1->Image1->SetTop(c.view.y());
        Form1->RzPanel1->SetBounds(c.box.x(), c.box.y(), 390, 480);
        Form1->RzBitBtn4->Click();
        const QImage cut = Form1->Image3->Picture();
        ASSERT_EQ(cut.size(), QSize(390, 480));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 390; ++x) {
                const QPoint p(x, y);
                const QColor expected = c.overlap.contains(p)
                                            ? At(picture, c.source.x() + x - c.overlap.x(), c.source.y() + y - c.overlap.y())
                                            : white;
                if (At(cut, x, y) != expected) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return;
                }
            }
    }
    // The source position: the view's offset counts only where the view is scrolled out.
    EXPECT_EQ(CropSourceOrigin({100, 30}, {-200, 0}), QPoint(300, 30));
    EXPECT_EQ(CropSourceOrigin({100, 30}, {0, -40}), QPoint(100, 70));
    EXPECT_EQ(CropSourceOrigin({100, 30}, {15, 5}), QPoint(100, 30));
}

TEST_F(CropTest, CutFromPictureEdges)
{
    const graphics::Bitmap source = graphics::Bitmap::FromQImage(Pattern(40, 30));
    // Empty source and empty box.
    graphics::Bitmap cut = CutFromPicture(graphics::Bitmap(), 0, 0, 3, 2);
    EXPECT_EQ(cut.Width(), 3);
    EXPECT_EQ(cut.ScanLine(1)[6], 255);
    EXPECT_TRUE(CutFromPicture(source, 5, 5, 0, 0).Empty());
    // Positions far out of range read nothing.
    cut = CutFromPicture(source, INT_MIN, INT_MAX - 1, 4, 4);
    EXPECT_EQ(cut.ScanLine(3)[0], 255);
    cut = CutFromPicture(source, INT_MAX - 2, -5, 4, 40);
    EXPECT_EQ(cut.ScanLine(10)[0], 255);
    // A 32-bit source is read as 24-bit.
    graphics::Bitmap wide = source;
    wide.SetPixelFormat(graphics::PixelFormat::Bit32);
    EXPECT_EQ(CutFromPicture(wide, 2, 3, 10, 10), CutFromPicture(source, 2, 3, 10, 10));
    // A size the bitmap cannot hold is an error, not a crash.
    EXPECT_THROW(CutFromPicture(source, 0, 0, 65500, 65500), Exception);
}

TEST_F(CropTest, PhotoFileNameFromTheNamingRules)
{
    ShowPicture(Pattern(500, 600));
    const QString folder = dir.filePath(QStringLiteral("照片"));
    struct Case {
        const char *what;
        const char *folder; // "*" for the test's folder
        const char *name, *id, *cls, *school;
        QString expected;   // empty: refused
    } cases[] = {
        {"rule 1", "*", "张三", "110101200001011234", "一班", "S01", folder + QStringLiteral("/110101200001011234.JPG")},
        {"rule 2", "*", "李四", "", "二班", "S02", folder + QStringLiteral("/S02_二班_李四.JPG")},
        {"folder ending in a slash", "/photos/", "王五", "42", "", "", QStringLiteral("/photos/42.JPG")},
        {"no folder", "", "王五", "42", "", "", QStringLiteral("42.JPG")},
        {"name leaving the folder", "*", "x", "../x", "", "", QString()},
        {"name with a separator", "*", "x", "a/b", "", "", QString()},
        {"rule 2 name with a colon", "*", "a:b", "", "c", "s", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Form1->PhotoFileName = QStringLiteral("stale");
        Form2->Close();
        Form1->Edit2->SetText(QLatin1String(c.folder) == QLatin1String("*") ? folder : QString::fromUtf8(c.folder));
        Form1->Edit1->SetText(QStringLiteral("old.JPG"));
        Student(QString::fromUtf8(c.name), QString::fromUtf8(c.id), QString::fromUtf8(c.cls),
                QString::fromUtf8(c.school));
        ui.Clear();
        Form1->RzBitBtn4->Click();
        const QStringList messages = ui.Texts("message");
        if (c.expected.isEmpty()) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("文件名不合法:") + Form1->Edit1->Text()});
            EXPECT_NE(Form1->Edit1->Text(), QStringLiteral("old.JPG"));
            EXPECT_TRUE(Form1->PhotoFileName.isEmpty());
            EXPECT_FALSE(Form2->IsShowing());
        } else {
            EXPECT_FALSE(messages.join(QString()).contains(QStringLiteral("文件名不合法")));
            EXPECT_EQ(Form1->PhotoFileName, c.expected);
            EXPECT_TRUE(Form2->IsShowing());
        }
    }
}

TEST_F(CropTest, EmptyNameGoesOnToTheConfirmWindow)
{
    ShowPicture(Pattern(500, 600));
    for (NamingSlot &s : Form1->strname1)
        s = NamingSlot();
    for (NamingSlot &s : Form1->strname2)
        s = NamingSlot();
    Form1->Edit2->SetText(QStringLiteral("/photos"));
    Student(QStringLiteral("张三"), QStringLiteral("1"), QString(), QString());
    Form1->RzBitBtn4->Click();
    EXPECT_EQ(Form1->Edit1->Text(), QString());
    EXPECT_FALSE(ui.Texts("message").join(QString()).contains(QStringLiteral("文件名不合法")));
    EXPECT_TRUE(Form2->IsShowing());
}

TEST_F(CropTest, TitleRowIsNeverTheStudentWhateverTheOperatorDoes)
{
    ShowPicture(Pattern(500, 600));
    Form1->Edit2->SetText(dir.path());
    TStringGrid *g = Form1->StringGrid1;
    g->SetRow(1, {"1", "张三", "男", "110101200501010011", "一班", "否", "S1"});
    g->SetRow(2, {"2", "李四", "女", "110101200501010022", "一班", "否", "S1"});
    g->SetCurrentRow(1);
    g->SetFocus();

    // Titles clicked with every button, the row-number column and the corner, then the keys
    // that lead upwards.
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        testsupport::GridClickCell(g, b, 3, 0);
        testsupport::GridClickCell(g, b, 0, 0);
    }
    testsupport::GridClickCell(g, Qt::LeftButton, 0, 2);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home})
        testsupport::GridKey(g, key);
    ASSERT_EQ(g->CurrentRow(), 1);

    Form1->RzBitBtn4->Click();
    EXPECT_EQ(Form1->Edit1->Text(), QStringLiteral("110101200501010011.JPG"));
    EXPECT_EQ(Form2->Label5->Caption(), QStringLiteral("张三"));

    // A roster that has no student row gives no name and no student, whatever it says is current.
    g->SetRowCount(1);
    Form1->RzBitBtn4->Click();
    EXPECT_EQ(Form1->Edit1->Text(), QString());
    EXPECT_EQ(Form2->Label5->Caption(), QString());
    EXPECT_EQ(Form2->Label7->Caption(), QString());
    ShowPhotoCheck();
    EXPECT_EQ(Form10->Label5->Caption(), QString());
    EXPECT_FALSE(Form10->Image1->Visible());
    EXPECT_TRUE(ui.Texts("error").isEmpty());
}

TEST_F(CropTest, BatchWithoutConfirmationPreparesInsteadOfShowing)
{
    ShowPicture(Pattern(500, 600));
    Form1->Edit2->SetText(dir.path());
    Student(QStringLiteral("张三"), QStringLiteral("7"), QString(), QString());
    struct Case {
        int batch;
        bool box1, box2, box3;
        bool shown;
    } cases[] = {
        {0, true, false, false, true},
        {-1, true, false, false, false},
        {-1, false, false, true, false},
        {-1, false, true, false, true},
        {-1, false, false, false, true},
    };
    for (const Case &c : cases) {
        Form2->Close();
        // A batch save moves the roster on and tries the list's next picture (there is none):
        // every case crops the same student from the same picture.
        ShowPicture(Pattern(500, 600));
        Form1->StringGrid1->SetCurrentRow(1);
        Form1->BatchMode = c.batch;
        Form7->CheckBox1->SetChecked(c.box1);
        Form7->CheckBox2->SetChecked(c.box2);
        Form7->CheckBox3->SetChecked(c.box3);
        Form1->RzBitBtn4->Click();
        EXPECT_EQ(Form2->IsShowing(), c.shown) << c.batch << c.box1 << c.box2 << c.box3;
        EXPECT_EQ(Form1->PhotoFileName, dir.path() + QStringLiteral("/7.JPG"));
    }
    Form1->BatchMode = 0;
}

TEST_F(CropTest, DoubleClickCropsOnlyWhenTheCropButtonIsEnabled)
{
    Student(QStringLiteral("张三"), QStringLiteral("9"), QString(), QString());
    // After the first show the crop button is disabled until a picture exists.
    ASSERT_FALSE(Form1->RzBitBtn4->Enabled());
    Form1->RzPanel1->DoDblClick();
    EXPECT_TRUE(Form1->Image3->Picture().isNull());
    EXPECT_TRUE(Form1->PhotoFileName.isEmpty());
    EXPECT_FALSE(Form2->IsShowing());

    ShowPicture(Pattern(500, 600));
    Form1->RzPanel1->DoDblClick();
    EXPECT_EQ(Form1->Image3->Picture().size(), QSize(390, 480));
    EXPECT_EQ(Form1->PhotoFileName, QStringLiteral("9.JPG"));
    EXPECT_TRUE(Form2->IsShowing());
}
