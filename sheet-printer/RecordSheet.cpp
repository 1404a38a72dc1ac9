// The record sheet "学籍信息登记表" (TQR): the fixed ruled form, the 71 values, the photo and the date.
#include "RecordSheet.h"

#include <iterator>

// The sheet the print run fills; starts null.
TQR *QR = nullptr;

namespace {

using report::Band;
using report::Font;
using report::Label;
using report::Shape;

const QString kTitle = QStringLiteral("学籍信息登记表");
const QString kSong = QStringLiteral("宋体");
// Value labels print in this face, bold; numbers, headings and captions use kSong.
const QString kKai = QStringLiteral("楷体_GB2312");

// The table is 721 wide, so its right border line at x 721 still lies inside the 722-pixel band.
constexpr int kBandWidth = 722;
constexpr int kTitleBandHeight = 35;
// The signature captions start at 1020 and reach the band's bottom at 1086.
constexpr int kBodyBandHeight = 1086;
constexpr int kRowHeight = 23;  // rows overlap by one pixel: the pitch is 22
constexpr int kTableWidth = 721;

// One numbered item: its printed number, heading and the places of its three labels.
struct Item {
    // Label and number differ only for q41 and q42: q41 shows grid column 40 under number 42 in
    // the right half, q42 shows column 41 under number 41 in the left half.
    int label;      // data label q<label>, showing grid column label - 1
    int number;     // printed number
    const char *heading;
    // Pixel height of the heading's font: 13, or 12, 11 or 9 for headings too long for their cell.
    int headingPx;
    bool left;      // left or right half of the row
    // Top of the row's cells; for a left item it must be one of the tops in kRowGroups.
    int rowTop;
    // Top of the number and value text, a few pixels below rowTop; the heading uses it too unless
    // kHeadingTops gives another.
    int textTop;
    int headingX;
    int valueX;
};

// clang-format off
constexpr Item kItems[] = {
    { 1,  1, "个人标识码(学籍号)", 11, true ,   22,   26,  42, 152},
    { 2,  2, "姓  名☆", 13, true ,   44,   48,  67, 152},
    { 3,  3, "性  别☆", 13, true ,   66,   72,  67, 152},
    { 4,  4, "出生日期☆", 13, true ,   88,   94,  61, 152},
    { 5,  5, "出生地☆", 13, true ,  110,  114,  67, 152},
    { 6,  6, "籍  贯☆", 13, true ,  132,  136,  67, 152},
    { 7,  7, "民  族☆", 13, true ,  154,  160,  67, 152},
    { 8,  8, "国籍(地区)☆", 13, false,   22,   26, 416, 512},
    { 9,  9, "身份证件类型☆", 13, false,   44,   48, 408, 512},
    {10, 10, "身份证件号☆", 13, false,   66,   72, 412, 508},
    {11, 11, "港澳台侨外☆", 13, false,   88,   94, 412, 508},
    {12, 12, "政治面貌", 13, false,  110,  114, 420, 508},
    {13, 13, "健康状况☆", 13, false,  132,  136, 420, 508},
    {14, 14, "姓名拼音", 13, true ,  198,  202,  60, 148},
    {15, 15, "曾用名", 13, true ,  220,  226,  68, 148},
    {16, 16, "身份证件有效期", 13, true ,  242,  248,  44, 148},
    {17, 17, "血  型", 13, true ,  264,  268,  68, 148},
    {18, 18, "户口所在地☆", 13, false,  198,  204, 412, 508},
    {19, 19, "户口性质☆", 13, false,  220,  226, 420, 508},
    {20, 20, "特  长", 13, false,  242,  249, 428, 508},
    {21, 21, "学籍辅号", 13, true ,  308,  312,  52, 148},
    {22, 22, "班内学号", 13, true ,  330,  336,  52, 148},
    {23, 23, "年  级☆", 13, true ,  352,  357,  60, 148},
    {24, 24, "班  级☆", 13, true ,  374,  379,  60, 148},
    {25, 25, "入学年月☆", 13, false,  308,  312, 420, 508},
    {26, 26, "入学方式☆", 13, false,  330,  336, 420, 508},
    {27, 27, "就读方式☆", 13, false,  352,  357, 420, 508},
    {28, 28, "学生来源", 13, false,  374,  379, 420, 508},
    {29, 29, "现住址☆", 13, true ,  418,  422,  52, 116},
    {30, 30, "通信地址☆", 13, true ,  440,  444,  44, 116},
    {31, 31, "家庭住址☆", 13, true ,  462,  468,  44, 116},
    {32, 32, "联系电话☆", 13, true ,  484,  490,  44, 116},
    {33, 33, "邮政编码☆", 13, false,  418,  422, 412, 508},
    {34, 34, "电子信箱", 13, false,  440,  444, 412, 508},
    {35, 35, "主页地址", 13, false,  462,  468, 412, 508},
    {36, 36, "是否独生子女☆", 13, true ,  528,  534,  66, 180},
    {37, 37, "是否受过学前教育☆", 13, true ,  550,  558,  50, 180},
    {38, 38, "是否留守儿童☆", 13, true ,  572,  578,  58, 180},
    {39, 39, "是否孤儿☆", 13, true ,  594,  598,  74, 180},
    {40, 40, "是否烈士或优抚子女☆", 13, true ,  616,  622,  45, 180},
    {41, 42, "随班就读", 13, false,  528,  534, 420, 508},
    {42, 41, "是否进城务工人员随迁子女☆",  9, true ,  638,  644,  48, 180},
    {43, 43, "残疾人类型", 13, false,  550,  558, 412, 508},
    {44, 44, "是否购买学位", 13, false,  572,  578, 412, 508},
    {45, 45, "是否需要申请资助", 12, false,  594,  598, 404, 508},
    {46, 46, "是否享受一补☆", 13, false,  616,  622, 408, 508},
    {47, 47, "是否需要乘坐校车", 13, true ,  682,  688,  52, 180},
    {48, 48, "上下学交通方式", 13, true ,  704,  712,  60, 180},
    {49, 49, "上下学距离(公里)", 12, false,  682,  688, 404, 508},
    {50, 50, "家庭成员或监护人姓名☆", 12, true ,  748,  754,  42, 180},
    {51, 51, "关  系☆", 13, true ,  770,  775,  66, 148},
    {52, 52, "身份证件类型", 13, true ,  792,  797,  52, 148},
    {53, 53, "民  族", 13, true ,  814,  818,  68, 148},
    {54, 54, "现住址☆", 13, true ,  836,  840,  63, 148},
    {55, 55, "职  务", 13, true ,  858,  862,  68, 148},
    {56, 56, "联系电话☆", 13, false,  748,  754, 420, 508},
    {57, 57, "是否监护人☆", 13, false,  770,  775, 412, 508},
    {58, 58, "身份证件号", 13, false,  792,  797, 412, 508},
    {59, 59, "户口所在地☆", 13, false,  814,  818, 412, 508},
    {60, 60, "工作单位", 13, false,  836,  840, 420, 508},
    {61, 61, "家庭成员或监护人姓名☆", 12, true ,  884,  889,  42, 180},
    {62, 62, "关  系☆", 13, true ,  906,  910,  66, 148},
    {63, 63, "身份证件类型", 13, true ,  928,  934,  52, 148},
    {64, 64, "民  族", 13, true ,  950,  956,  68, 148},
    {65, 65, "现住址☆", 13, true ,  972,  977,  63, 148},
    {66, 66, "职  务", 13, true ,  994,  998,  68, 148},
    {67, 67, "联系电话☆", 13, false,  884,  889, 420, 508},
    {68, 68, "是否监护人☆", 13, false,  906,  910, 412, 508},
    {69, 69, "身份证件号", 13, false,  928,  934, 412, 508},
    {70, 70, "户口所在地☆", 13, false,  950,  956, 412, 508},
    {71, 71, "工作单位", 13, false,  972,  977, 420, 508},
};
// clang-format on
static_assert(std::size(kItems) == std::size_t(TQR::kValueCount));

// Left half of an item row: heading cell and value cell (the number cell is always 0/41).
struct LeftCells {
    // Each cell's right edge overlaps the next cell by one pixel, e.g. heading 40 + 105 = 145
    // against a value cell at 144.
    int headingX, headingWidth, valueX, valueWidth;
};

// Beside the photo the value cells are 128 wide and end at 272, just left of the photo box at 273.
constexpr int kBesidePhotoRows[] = {22, 44, 66, 88, 110};
// Value cell 144 + 217 = 361, one pixel over the right number cell at 360, as in every group but
// the one beside the photo.
constexpr int kPlainRows[] = {132, 154, 198, 220, 242, 264, 308, 330, 352, 374,
                              770, 792, 814, 836, 858, 906, 928, 950, 972, 994};
// Address rows have a narrower heading cell (73) and a wider value cell (249).
constexpr int kAddressRows[] = {418, 440, 462, 484};
// Rows with long headings: heading cell 137 wide, value cell from 176.
constexpr int kLongHeadingRows[] = {528, 550, 572, 594, 616, 638, 682, 704, 748, 884};

struct RowGroup {
    LeftCells cells;
    // Points at one of the top arrays above, with count its length.
    const int *tops;
    std::size_t count;
};

constexpr RowGroup kRowGroups[] = {
    {{40, 105, 144, 128}, kBesidePhotoRows, std::size(kBesidePhotoRows)},
    {{40, 105, 144, 217}, kPlainRows, std::size(kPlainRows)},
    {{40, 73, 112, 249}, kAddressRows, std::size(kAddressRows)},
    {{40, 137, 176, 185}, kLongHeadingRows, std::size(kLongHeadingRows)},
};

// Right-half cells: 360 + 41 = 401 over the heading at 400, 400 + 105 = 505 over the value at 504,
// and 504 + 217 = 721, the table width.
constexpr int kLeftNumberX = 0, kLeftNumberWidth = 41;
constexpr int kRightNumberX = 360, kRightNumberWidth = 41;
constexpr int kRightHeadingX = 400, kRightHeadingWidth = 105;
constexpr int kRightValueX = 504, kRightValueWidth = 217;

// Tops of the full-width section heading rows, the same tops as in kSections.
constexpr int kHeadingRows[] = {0, 176, 286, 396, 506, 660, 726};
// A 5-pixel bar from 880, between the first family member's rows (last top 858) and the second's
// (first top 884).
constexpr int kBarTop = 880, kBarHeight = 5;

struct SectionHeading {
    int rowTop;
    const char *text;
    int x;
    int textTop;
};

// Headings start at x 300; the longest starts at 284.
constexpr SectionHeading kSections[] = {
    {0, "学生个人基础信息", 300, 5},
    {176, "学生个人辅助信息", 300, 182},
    {286, "学生学籍基本信息", 300, 290},
    {396, "学生个人联系信息", 300, 400},
    {506, "学生个人扩展信息", 300, 510},
    {660, "学生上下学交通信息", 300, 664},
    {726, "学生家庭成员及监护人信息", 284, 730},
};

// Rows whose headings stand lower than their numbers and values.
struct HeadingTop {
    int rowTop, headingTop;
};
// Only the second family member's rows from 884 to 972; every other heading uses its item's
// textTop.
constexpr HeadingTop kHeadingTops[] = {{884, 890}, {906, 911}, {928, 933}, {950, 954}, {972, 976}};

struct Caption {
    int x;
    const char *text;
};
constexpr int kSignatureTop = 1020;
// Each caption spans to the next caption's x; the last reaches the band width.
constexpr Caption kSignatures[] = {
    {0, "家长（签字）"}, {168, "班主任（签字）"}, {352, "学籍管理员（签字）"}, {552, "主管领导（签字）"}};

// Between the beside-photo value cells (ending at 272) and the right number cells (from 360): 273
// + 86 = 359.
const QRect kPhotoBox(273, 24, 86, 106);

LeftCells LeftCellsAt(int rowTop)
{
    // Linear search over all groups; each left item's rowTop appears in a group, and an unknown
    // top gives all-zero cells.
    for (const RowGroup &group : kRowGroups)
        for (std::size_t i = 0; i < group.count; ++i)
            if (group.tops[i] == rowTop)
                return group.cells;
    return {};
}

int HeadingTopAt(int rowTop, int textTop)
{
    // The row's lowered heading top, else the textTop passed in.
    for (const HeadingTop &h : kHeadingTops)
        if (h.rowTop == rowTop)
            return h.headingTop;
    return textTop;
}

// The part of a cell a label may paint in: from its own place to the cell's right and bottom
// border lines (which belong to the next cells).
QRect InCell(int x, int top, int cellX, int cellWidth, int rowTop)
{
    // Example: number "1" at x 16, top 26 in the 0/41 cell of the row at 22 gets QRect(16, 26, 0 +
    // 41 - 1 - 16 = 24, 22 + 23 - 1 - 26 = 18).
    return QRect(x, top, cellX + cellWidth - 1 - x, rowTop + kRowHeight - 1 - top);
}

Shape Rect(int x, int y, int width, int height)
{
    return Shape{Shape::Rectangle, QRect(x, y, width, height), 1};
}

Label Text(QString name, QString text, Font font, QRect bounds)
{
    Label label;
    label.name = std::move(name);
    label.text = std::move(text);
    label.font = std::move(font);
    label.bounds = bounds;
    return label;
}

Band TitleBand()
{
    Band band;
    band.name = QStringLiteral("QRBand1");
    band.width = kBandWidth;
    band.height = kTitleBandHeight;
    // The title runs from x 304 to the band's right end.
    band.labels.push_back(Text(QStringLiteral("QRLabel1"), kTitle, Font{kSong, 19, true},
                               QRect(304, 0, kBandWidth - 304, kTitleBandHeight)));
    band.labels.push_back(Text(QStringLiteral("QRLabel2"), QStringLiteral("学校（盖章）"), Font{kSong, 13, false},
                               QRect(16, 20, 552 - 16, kTitleBandHeight - 20)));
    // The print-date label starts empty; FillRecordSheet sets it, and TQR finds it by the name
    // QSj.
    band.labels.push_back(Text(QStringLiteral("QSj"), QString(), Font{kSong, 13, false},
                               QRect(552, 20, kBandWidth - 552, kTitleBandHeight - 20)));
    return band;
}

void AddRowShapes(Band &band, int top, const LeftCells &left)
{
    // Six cells per row: number, heading and value for each half.
    band.shapes.push_back(Rect(kLeftNumberX, top, kLeftNumberWidth, kRowHeight));
    band.shapes.push_back(Rect(left.headingX, top, left.headingWidth, kRowHeight));
    band.shapes.push_back(Rect(left.valueX, top, left.valueWidth, kRowHeight));
    band.shapes.push_back(Rect(kRightNumberX, top, kRightNumberWidth, kRowHeight));
    band.shapes.push_back(Rect(kRightHeadingX, top, kRightHeadingWidth, kRowHeight));
    band.shapes.push_back(Rect(kRightValueX, top, kRightValueWidth, kRowHeight));
}

// nextLabel carries the QRLabel numbering on from the title band's labels.
Band BodyBand(int &nextLabel)
{
    Band band;
    band.name = QStringLiteral("QRBand2");
    band.width = kBandWidth;
    band.height = kBodyBandHeight;

    // Section heading rows span the full table width.
    for (int top : kHeadingRows)
        band.shapes.push_back(Rect(0, top, kTableWidth, kRowHeight));
    band.shapes.push_back(Rect(0, kBarTop, kTableWidth, kBarHeight));
    for (const RowGroup &group : kRowGroups)
        for (std::size_t i = 0; i < group.count; ++i)
            AddRowShapes(band, group.tops[i], group.cells);

    // Each call takes the next number, so QRLabel names follow the order labels are added:
    // sections, then number and heading of each item, then signatures.
    auto fixedName = [&nextLabel] { return QStringLiteral("QRLabel%1").arg(nextLabel++); };

    for (const SectionHeading &s : kSections)
        band.labels.push_back(Text(fixedName(), QString::fromUtf8(s.text), Font{kSong, 13, true},
                                   InCell(s.x, s.textTop, 0, kTableWidth, s.rowTop)));

    for (const Item &item : kItems) {
        int numberCellX = kRightNumberX, numberCellWidth = kRightNumberWidth;
        int headingCellX = kRightHeadingX, headingCellWidth = kRightHeadingWidth;
        int valueCellX = kRightValueX, valueCellWidth = kRightValueWidth;
        // Two-digit numbers start 4 pixels further left than one-digit ones: 372 against 376 on
        // the right, 12 against 16 on the left.
        int numberX = item.number < 10 ? 376 : 372;
        if (item.left) {
            // Left cells depend on the row's group; right cells are the same for every row.
            const LeftCells cells = LeftCellsAt(item.rowTop);
            numberCellX = kLeftNumberX;
            numberCellWidth = kLeftNumberWidth;
            headingCellX = cells.headingX;
            headingCellWidth = cells.headingWidth;
            valueCellX = cells.valueX;
            valueCellWidth = cells.valueWidth;
            numberX = item.number < 10 ? 16 : 12;
        }
        band.labels.push_back(Text(fixedName(), QString::number(item.number), Font{kSong, 13, false},
                                   InCell(numberX, item.textTop, numberCellX, numberCellWidth, item.rowTop)));
        const int headingTop = HeadingTopAt(item.rowTop, item.textTop);
        band.labels.push_back(Text(fixedName(), QString::fromUtf8(item.heading), Font{kSong, item.headingPx, false},
                                   InCell(item.headingX, headingTop, headingCellX, headingCellWidth, item.rowTop)));
        // Value labels are named by item.label, not by the printed number; TQR::q finds them under
        // that name.
        Label value = Text(QStringLiteral("q%1").arg(item.label), QString(), Font{kKai, 13, true},
                           InCell(item.valueX, item.textTop, valueCellX, valueCellWidth, item.rowTop));
        // A long value is kept whole inside its cell: smaller, then on two lines.
        value.overflow = report::Overflow::Fit;
        // The room is the cell inside its border lines, e.g. for the left value cell at 144 in the
        // row at 198: QRect(145, 199, 215, 21).
        value.room = QRect(valueCellX + 1, item.rowTop + 1, valueCellWidth - 2, kRowHeight - 2);
        band.labels.push_back(value);
    }

    for (std::size_t i = 0; i < std::size(kSignatures); ++i) {
        const int x = kSignatures[i].x;
        const int right = i + 1 < std::size(kSignatures) ? kSignatures[i + 1].x : kBandWidth;
        band.labels.push_back(Text(fixedName(), QString::fromUtf8(kSignatures[i].text), Font{kSong, 13, false},
                                   QRect(x, kSignatureTop, right - x, kBodyBandHeight - kSignatureTop)));
    }

    report::Image photo;
    // TQR::QRImage1 takes image 0, the body band's only image.
    photo.name = QStringLiteral("QRImage1");
    photo.bounds = kPhotoBox;
    band.images.push_back(photo);
    return band;
}

report::Page Template()
{
    report::Page page;
    page.title = kTitle;
    // A4 portrait, in millimetres.
    page.paperMm = QSizeF(210.0, 297.0);
    page.marginsMm = QMarginsF(9.5, 8.0, 9.5, 7.0);
    // Starts at 3 because the title band's labels are QRLabel1 and QRLabel2.
    int nextLabel = 3;
    page.bands.push_back(TitleBand());
    page.bands.push_back(BodyBand(nextLabel));
    return page;
}

std::size_t IndexOfLabel(const Band &band, const QString &name)
{
    for (std::size_t i = 0; i < band.labels.size(); ++i)
        if (band.labels[i].name == name)
            return i;
    // A missing name gives 0, the first label; every name the constructor asks for is in the
    // template.
    return 0;
}

} // namespace

TQR::TQR() : report::ReportForm(Template())
{
    // Indexes are looked up once here, so the accessors index directly.
    qsj_ = IndexOfLabel(page_.bands[0], QStringLiteral("QSj"));
    // q1..q71 fill q_[0..70].
    for (int i = 1; i <= kValueCount; ++i)
        q_[i - 1] = IndexOfLabel(page_.bands[1], QStringLiteral("q%1").arg(i));
    image_ = 0;
}

report::Label &TQR::QSj() { return page_.bands[0].labels[qsj_]; }

report::Label &TQR::q(int number)
{
    Q_ASSERT(number >= 1 && number <= kValueCount);
    return page_.bands[1].labels[q_[number - 1]];
}

report::Image &TQR::QRImage1() { return page_.bands[1].images[image_]; }

int TQR::ValueColumn(int number)
{
    // The form heads item 48 "上下学交通方式" and item 49 "上下学距离(公里)", while the grid holds
    // the distance in column 47 and the transport in column 48: each goes under its own heading.
    switch (number) {
    // Item 48 shows grid column 48 and item 49 column 47; any other item n shows column n - 1,
    // e.g. item 10 column 9, the identity number.
    case 48: return 48;
    case 49: return 47;
    default: return number - 1;
    }
}

QString ShortDateText(const QDate &date, const QLocale &locale)
{
    // The C locale gives year, month and day joined by '/', month and day without leading zeros;
    // any other locale gives its own short format.
    if (locale.language() == QLocale::C)
        return date.toString(QStringLiteral("yyyy/M/d"));
    return locale.toString(date, QLocale::ShortFormat);
}

void FillRecordSheet(TQR &sheet, const QStringList &values, const QImage &photo, const QDate &date,
                     const QLocale &locale)
{
    sheet.QSj().text = QStringLiteral("打印时间：") + ShortDateText(date, locale);
    for (int i = 1; i <= TQR::kValueCount; ++i)
        sheet.q(i).text = values.value(TQR::ValueColumn(i));
    sheet.QRImage1().picture = photo;
}

report::Page BuildRecordSheet(const QStringList &values, const QImage &photo, const QDate &date,
                              const QLocale &locale)
{
    // A fresh sheet on each call, so no value from an earlier fill remains.
    TQR sheet;
    FillRecordSheet(sheet, values, photo, date, locale);
    return sheet.page();
}
