// The roster columns, the grid header and the roster import of the sheet printer's main window.
#include "MainWindow.h"

#include "spreadsheet/Reader.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

using namespace vcl;

// The grid's columns: header text and the workbook column (A = 0) whose text fills it.
// clang-format off
const std::array<RosterColumn, kRosterColumnCount> RosterColumns = {{
    {"个人标识码(学籍号)", -1},          //  0
    {"姓名", 1},                   //  1 B
    {"性别", 2},                   //  2 C
    {"出生日期", 3},                 //  3 D
    {"出生地", 4},                  //  4 E
    {"籍贯", 5},                   //  5 F
    {"民族", 6},                   //  6 G
    {"国籍", 7},                   //  7 H
    {"身份证件类型", 8},               //  8 I
    {"身份证件号", 12},               //  9 M
    {"港澳台侨外", 9},                // 10 J
    {"政治面貌", 11},                // 11 L
    {"健康状况", 10},                // 12 K
    {"姓名拼音", -1},                // 13
    {"曾用名", 34},                 // 14 AI
    {"身份证件有效期", 35},             // 15 AJ
    {"血型", 36},                  // 16 AK
    {"户口所在地", 14},               // 17 O
    {"户口性质", 13},                // 18 N
    {"特长", 37},                  // 19 AL
    {"学籍辅号", 38},                // 20 AM
    {"班内学号", 39},                // 21 AN
    {"年级", -1},                  // 22
    {"班级", 15},                  // 23 P
    {"入学年月", 16},                // 24 Q
    {"入学方式", 17},                // 25 R
    {"就读方式", 18},                // 26 S
    {"学生来源", 40},                // 27 AO
    {"现住址", 19},                 // 28 T
    {"通信地址", 20},                // 29 U
    {"家庭住址", 21},                // 30 V
    {"联系电话", 22},                // 31 W
    {"邮政编码", 23},                // 32 X
    {"电子信箱", 41},                // 33 AP
    {"主页地址", 42},                // 34 AQ
    {"是否独生子女", 24},              // 35 Y
    {"是否受过学前教育", 25},            // 36 Z
    {"是否留守儿童", 26},              // 37 AA
    {"是否孤儿", 29},                // 38 AD
    {"是否烈士或优抚子女", 30},           // 39 AE
    {"随班就读", 45},                // 40 AT
    {"是否进城务工人员随迁子女", 71},        // 41 BT
    {"残疾人类型", 43},               // 42 AR
    {"是否购买学位", 44},              // 43 AS
    {"是否需要申请资助", 27},            // 44 AB
    {"是否享受一补", 28},              // 45 AC
    {"是否需要乘坐校车", 33},            // 46 AH
    {"上下学距离(公里)", 32},           // 47 AG
    {"上下学交通方式", 31},             // 48 AF
    {"家庭成员或监护人姓名", 47},          // 49 AV
    {"关系", 48},                  // 50 AW
    {"身份证件类型", 54},              // 51 BC
    {"民族", 56},                  // 52 BE
    {"现住址", 50},                 // 53 AY
    {"职务", 58},                  // 54 BG
    {"联系电话", 52},                // 55 BA
    {"是否监护人", 53},               // 56 BB
    {"身份证件号", 55},               // 57 BD
    {"户口所在地", 51},               // 58 AZ
    {"工作单位", 57},                // 59 BF
    {"家庭成员或监护人姓名", 59},          // 60 BH
    {"关系", 60},                  // 61 BI
    {"身份证件类型", 66},              // 62 BO
    {"民族", 68},                  // 63 BQ
    {"现住址", 62},                 // 64 BK
    {"职务", 70},                  // 65 BS
    {"联系电话", 64},                // 66 BM
    {"是否监护人", 65},               // 67 BN
    {"身份证件号", 67},               // 68 BP
    {"户口所在地", 63},               // 69 BL
    {"工作单位", 69},                // 70 BR
}};
// clang-format on

namespace {

// Workbook column I, the identity-document type, which marks a student row.
constexpr int kColumnI = 8;

// The most students one import takes; a longer roster is refused before the grid grows.
constexpr int kMaxStudents = 100000;

// True when something other than blanks and control characters (code 32 or less) is left.
bool HoldsText(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return true;
    return false;
}

// Enables the import's buttons again however the import ends.
class ImportControls {
public:
    explicit ImportControls(TMain *form) : form_(form) { Set(false); }
    ~ImportControls() { Set(true); }

private:
    void Set(bool enabled)
    {
        form_->Button1->SetEnabled(enabled);
        form_->BitBtn1->SetEnabled(enabled);
        form_->BitBtn2->SetEnabled(enabled);
    }
    TMain *form_;
};

} // namespace

void TMain::InitGridHeader()
{
    Sg->SetColCount(kRosterColumnCount);
    Sg->SetColWidth(0, 120);
    // What the usual columns hold shows whole: names, dates, identity numbers, telephones.
    const QString name = QStringLiteral("欧阳小明"), date = QStringLiteral("2010-09-01"),
                  id = QStringLiteral("44010320100901123X"), phone = QStringLiteral("13800138000");
    const std::pair<int, QString> samples[] = {
        {1, name},  {3, date},  {9, id},     {14, name}, {15, date}, {24, date}, {31, phone},
        {49, name}, {55, phone}, {57, id},   {60, name}, {66, phone}, {68, id},
    };
    for (const auto &[column, sample] : samples)
        Sg->SetColSample(column, sample);
    QStringList headers;
    for (const RosterColumn &column : RosterColumns)
        headers << QString::fromUtf8(column.header);
    Sg->SetRow(0, headers);
    Sg->SetCurrentRow(1);
}

void TMain::Button1Click(TObject *)
{
    if (DlgOpen->Execute()) {
        ImportControls controls(this);
        ClearGrid(Sg);
        XLS->Filename = DlgOpen->FileName;
        XLS->ReadWorkbook();
        const spreadsheet::Sheet &sheet = XLS->Sheets()[1];
        const int last = spreadsheet::WorkbookReader::LastUsedRow(sheet);

        // The student rows are found first and the grid gets its rows at once. Row by row, each
        // student adds a grid row and one empty row follows the last; that spare row is then
        // removed again when students were found. The grid ends with one row per student, or
        // the header and one empty row.
        std::vector<int> students;
        for (int r = 1; r <= last; ++r) {
            if (!HoldsText(spreadsheet::WorkbookReader::StringCellText(sheet, kColumnI, r)))
                continue;
            if (static_cast<int>(students.size()) == kMaxStudents) {
                throw Exception(QStringLiteral("名单中的学生超过%1名,无法导入:一次最多导入%1名学生.")
                                    .arg(kMaxStudents));
            }
            students.push_back(r);
        }
        Sg->SetRowCount(std::max(2, static_cast<int>(students.size()) + 1));
        QStringList row;
        row.reserve(kRosterColumnCount);
        for (std::size_t k = 0; k < students.size(); ++k) {
            row.clear();
            for (const RosterColumn &column : RosterColumns)
                row << (column.workbookColumn < 0
                            ? QString()
                            : spreadsheet::WorkbookReader::StringCellText(sheet, column.workbookColumn,
                                                                          students[k]));
            Sg->SetRow(static_cast<int>(k) + 1, row);
        }
    }
    // Row 1 and column 1 become current; the photo of row 1 is shown once, whether the cell
    // moved or not.
    TNotifyEvent click = std::move(Sg->OnClick);
    Sg->OnClick = nullptr;
    Sg->SetCurrentRow(1);
    Sg->SetCol(1);
    Sg->OnClick = std::move(click);
    SgClick(Sg);
}
