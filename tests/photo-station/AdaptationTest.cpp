// The main window's adaptation to the screen: scale factors, fonts, window size, no screen.
#include "KameritFixture.h"

#include <cmath>

using namespace vcl;

namespace {

// Expected outcome for one screen size: the design height, both scale factors, and a flag the loop
// below does not check.
struct Screen {
    int w, h;
    int designHeight;
    double scaleX, scaleY;
    bool ppi60;
};

class AdaptationTest : public KameritTest {};

} // namespace

TEST_F(AdaptationTest, ScaleFactorsForScreenSizes)
{
    // Design width stays 1680 and design height is 1680 × h / w rounded, e.g. 1366 × 768 gives
    // 944.53, so 945. ScaleX is w / 1680 and ScaleY is h / designHeight. Only the 1024 × 768 row
    // multiplies both factors by 1.3.
    const Screen screens[] = {
        {1024, 768, 1260, 1024.0 / 1680 * 1.3, 768.0 / 1260 * 1.3, true},
        {1280, 1024, 1344, 1280.0 / 1680, 1024.0 / 1344, true},
        {1366, 768, 945, 1366.0 / 1680, 768.0 / 945, false},
        {1920, 1080, 945, 1920.0 / 1680, 1080.0 / 945, false},
        {1680, 1050, 1050, 1.0, 1.0, false},
        // 1000 x 625 x 1680 / 1000 = 1050 exactly; 1600 x 1001 gives 1050.99 -> 1051.
        {1600, 1001, 1051, 1600.0 / 1680, 1001.0 / 1051, false},
    };
    Create();
    for (const Screen &s : screens) {
        // The override replaces the real screen, so the same form is recomputed for each size
        // without being created again.
        SetScreenOverride(s.w, s.h, 96);
        Form1->ComputeScreenScale();
        EXPECT_EQ(DesignWidth, 1680);
        EXPECT_EQ(DesignHeight, s.designHeight) << s.w;
        EXPECT_NEAR(Form1->ScaleX, s.scaleX, 1e-9) << s.w;
        EXPECT_NEAR(Form1->ScaleY, s.scaleY, 1e-9) << s.w;
        // The font factor is the smaller of the two axis factors, so text never grows past the
        // tighter direction.
        EXPECT_EQ(Form1->FontFactor, std::min(Form1->ScaleX, Form1->ScaleY)) << s.w;
    }
    // 1366 x 768: the vertical factor is the smaller one.
    SetScreenOverride(1366, 768, 96);
    Form1->ComputeScreenScale();
    // 1366 / 1680 = 0.813095 against 768 / 945 = 0.812698; the two differ only in the fourth
    // decimal.
    EXPECT_NEAR(Form1->ScaleX, 0.813095, 1e-6);
    EXPECT_NEAR(Form1->ScaleY, 0.812698, 1e-6);
    EXPECT_EQ(Form1->FontFactor, Form1->ScaleY);
}

TEST_F(AdaptationTest, HalvesRoundToEven)
{
    // 3 / 8 x 1680 = 630 exactly; 5 / 16 x 1680 = 525; pick one on a half: 1 / 3360 x 1680 = 0.5.
    Create();
    SetScreenOverride(3360, 1, 96);
    // 1 × 1680 / 3360 = 0.5 lands on a half and rounds to the even 0, not up to 1.
    Form1->ComputeScreenScale();
    EXPECT_EQ(DesignHeight, 0);
    SetScreenOverride(1120, 1, 96); // 1.5 -> 2
    Form1->ComputeScreenScale();
    EXPECT_EQ(DesignHeight, 2);
}

TEST_F(AdaptationTest, FontsScaleOnceAndUseSixtyPixelsPerInchOnSmallScreens)
{
    // Set before Create because the form adapts while it is created; ScreenAdapted is already true
    // afterwards.
    screenWidth = 1024;
    screenHeight = 768;
    SetScreenOverride(1024, 768, 96);
    // The sizes the adaptation starts from are the design's (8 points); check the arithmetic on
    // fresh fonts by running the font step again with known sizes.
    Create();
    EXPECT_TRUE(Form1->ScreenAdapted);
    EXPECT_EQ(Form1->Edit1->Font().PixelsPerInch(), 60);
    EXPECT_EQ(Form1->Edit1->Font().Size(), 6); // 8 x 0.792 = 6.34
    // At 1024 × 768 the factor is about 0.7924: 10 × 0.7924 = 7.92 gives 8, and 14 × 0.7924 =
    // 11.09 gives 11.
    struct Case { int before, after; } cases[] = {{8, 6}, {10, 8}, {14, 11}};
    for (const Case &c : cases) {
        Form1->Edit1->Font().SetSize(c.before);
        Form1->Label1->Font().SetSize(c.before);
        // ScaleFormFonts scales the current size, so each case resets both fonts first to avoid
        // compounding the factor.
        Form1->ScaleFormFonts();
        EXPECT_EQ(Form1->Edit1->Font().Size(), c.after) << c.before;
        EXPECT_EQ(Form1->Label1->Font().Size(), c.after) << c.before;
        // At 60 pixels per inch the pixel height is points × 60 / 72 rounded, e.g. 6 points gives
        // 5.
        EXPECT_EQ(Form1->Edit1->Font().Height(), static_cast<int>(std::nearbyint(c.after * 60 / 72.0)));
    }
}

TEST_F(AdaptationTest, LargeScreenKeepsTheScreenResolution)
{
    screenWidth = 1920;
    screenHeight = 1080;
    SetScreenOverride(1920, 1080, 96);
    Create();
    EXPECT_EQ(Form1->Edit1->Font().PixelsPerInch(), 96);
    Form1->Edit1->Font().SetSize(9);
    Form1->ScaleFormFonts();
    // At 1920 × 1080 the factor is 1920 / 1680 ≈ 1.1429: 9 gives 10.29, so 10, and 14 gives
    // exactly 16.
    EXPECT_EQ(Form1->Edit1->Font().Size(), 10);
    Form1->Edit1->Font().SetSize(14);
    Form1->ScaleFormFonts();
    EXPECT_EQ(Form1->Edit1->Font().Size(), 16);
}

TEST_F(AdaptationTest, WindowSizeComesFromTheAboutButton)
{
    Create();
    ASSERT_TRUE(Form1->ScreenAdapted);
    const int width = Form1->RzBitBtn2->Left() + 3 * Form1->RzBitBtn2->Width();
    EXPECT_EQ(Form1->Width(), width);
    // The height keeps a 22 : 16 ratio to the width.
    EXPECT_EQ(Form1->Height(), static_cast<int>(std::nearbyint(width * 16.0 / 22.0)));

    // The button at 1000, 100 wide gives 1300 x 945.
    BoundsList list;
    Form1->ScaleX = Form1->ScaleY = 1.0;
    Form1->RzBitBtn2->SetBounds(1000, 5, 100, 30);
    // Collecting from the button alone gives a single entry, so applying it uses exactly one
    // index.
    CollectControlBounds(Form1->RzBitBtn2, list);
    int index = 0;
    // With both factors at 1.0 the button keeps its bounds, and the form is sized from it: 1000 +
    // 3 × 100 = 1300 wide and 1300 × 16 / 22 = 945.45, so 945 high.
    ApplyControlBounds(Form1, Form1->RzBitBtn2, list, index);
    FreeBoundsList(list);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Form1->Width(), 1300);
    EXPECT_EQ(Form1->Height(), 945);
}

TEST_F(AdaptationTest, BoundsAreRecordedBeforeAnythingMovesAndFillingControlsKeepTheirPlace)
{
    Create();
    BoundsList list;
    CollectControlBounds(Form1, list);
    int count = 0;
    ForEachControl(Form1, [&](TControl *) { ++count; });
    // Collection records one entry per control that ForEachControl visits.
    EXPECT_EQ(static_cast<int>(list.size()), count);
    // Pre-order: the window first, then its first child (the top bar), then the bar's children.
    EXPECT_EQ(list[0]->Left, Form1->Left());
    EXPECT_EQ(list[1]->Bottom - list[1]->Top, Form1->Panel2->Height());
    EXPECT_EQ(list[2]->Left, Form1->RzLabel1->Left());

    // The factors are set by hand after collecting, so applying works only from the recorded
    // original bounds.
    Form1->ScaleX = Form1->ScaleY = 0.5;
    const QRect gridBefore = Form1->StringGrid1->BoundsRect();
    const QRect edit1Before = Form1->Edit1->BoundsRect();
    int index = 0;
    ApplyControlBounds(Form1, Form1, list, index);
    EXPECT_EQ(index, count);
    FreeBoundsList(list);
    // The left and right edges are rounded separately and the width is their difference, so
    // controls sharing an edge still meet after scaling.
    EXPECT_EQ(Form1->Edit1->Left(), static_cast<int>(std::nearbyint(edit1Before.left() * 0.5)));
    EXPECT_EQ(Form1->Edit1->Width(),
              static_cast<int>(std::nearbyint((edit1Before.left() + edit1Before.width()) * 0.5)) -
                  static_cast<int>(std::nearbyint(edit1Before.left() * 0.5)));
    // The grid fills its panel: it follows the panel, not the factors.
    EXPECT_EQ(Form1->StringGrid1->Width(), Form1->Panel5->Width());
    (void)gridBefore;
}

TEST_F(AdaptationTest, NoScreenIsASilentFailedAdaptation)
{
    // A zero-sized screen makes adaptation fail during Create without raising and without showing
    // anything.
    SetScreenOverride(0, 0, 96);
    Create();
    EXPECT_FALSE(Form1->ScreenAdapted);
    EXPECT_TRUE(ui.records.isEmpty());
    // Called directly, the adaptation raises an Exception whose message is the fixed prefix
    // followed by further detail.
    try {
        Form1->AdaptToScreen();
        FAIL() << "expected an exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("进行屏幕分辨率自适应调整时出现错误")));
        EXPECT_GT(e.Message().size(), QStringLiteral("进行屏幕分辨率自适应调整时出现错误").size());
    }
}
