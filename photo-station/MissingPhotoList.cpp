// The missing-photo list "未照学生统计" (TForm4): students without a photo, printed or saved.
#include "MissingPhotoList.h"

#include "BatchCropWindow.h"
#include "MainWindow.h"

#include "base/Exception.h"
#include "base/Gb18030.h"
#include "base/SystemError.h"
#include "vcl/Printers.h"
#include "vcl/Ui.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>

using namespace vcl;

TForm4 *Form4 = nullptr;

namespace {

// Roster grid columns read by BuildMissingPhotoList; row 0 of the grid holds the titles, so
// students start at row 1.
const int kNameCol = 1, kSexCol = 2, kIdCol = 3, kClassCol = 4, kPhotoCol = 5, kSchoolCodeCol = 6;

// Prints the lines top to bottom in one font, starting a new page when the next line would pass
// the page bottom; a failure to begin, add a page or end throws an Exception naming the printer.
void PrintLines(const QStringList &lines, const QFont &font, QPrinter &printer)
{
    const QString failed = QStringLiteral("无法在打印机上打印：") + printer.printerName();
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(failed);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    // The painter starts at the top left of the printable area; long lines are cut at its edge.
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    int y = 0;
    for (const QString &line : lines) {
        // y > 0 lets a line taller than the page start a page without a blank page before it.
        // Example: page 1000 px, height 60, spacing 62: lines go at 0, 62, ..., 930; at 992, 992 +
        // 60 > 1000, so a new page begins.
        if (y > 0 && y + metrics.height() > pageHeight) {
            if (!printer.newPage())
                throw Exception(failed);
            y = 0;
        }
        // drawText takes the baseline, so adding the ascent keeps the whole line inside the page.
        painter.drawText(0, y + metrics.ascent(), line);
        y += metrics.lineSpacing();
    }
    if (!painter.end())
        throw Exception(failed);
}

} // namespace

// Fields are joined by single spaces with no padding, so the columns line up with the title line
// only as far as the cell texts happen to.
QStringList BuildMissingPhotoList(const TStringGrid &roster)
{
    QStringList lines{QStringLiteral("未采集照片的学生名单:"),
                      QStringLiteral("姓名   姓别    身份证号                           班级   学校标识码")};
    const QString blank = QStringLiteral(" ");
    for (int r = 1; r < roster.RowCount(); ++r) {
        if (roster.Cell(kPhotoCol, r) != QStringLiteral("否"))
            continue;
        QString id = roster.Cell(kIdCol, r);
        // An empty ID is replaced by 27 dashes, so the line still shows a field between sex and
        // class.
        if (id.isEmpty())
            id = QString(27, QLatin1Char('-'));
        lines << roster.Cell(kNameCol, r) + blank + roster.Cell(kSexCol, r) + blank + id + blank
                     + roster.Cell(kClassCol, r) + blank + roster.Cell(kSchoolCodeCol, r);
    }
    return lines;
}

TForm4::TForm4(TComponent *owner) : TForm(owner)
{
    // Designed at 96 pixels per inch.
    SetupWindow(this, "Form4", QStringLiteral("未照学生统计"), bsDialog, 585, 488, false);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 8, 300, 20);
    Label1->SetCaption(QStringLiteral("未照像学生信息表"));
    Memo1 = MakeControl<TMemo>(this, this, "Memo1", 8, 32, 569, 400);
    Memo1->Font().SetHeight(15);
    Memo1->SetScrollBars(ssBoth);
    Button1 = MakeControl<TButton>(this, this, "Button1", 40, 444, 90, 30);
    Button1->SetCaption(QStringLiteral("关闭"));
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button3 = MakeControl<TButton>(this, this, "Button3", 170, 444, 90, 30);
    Button3->SetCaption(QStringLiteral("打印设置"));
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    Button2 = MakeControl<TButton>(this, this, "Button2", 300, 444, 90, 30);
    Button2->SetCaption(QStringLiteral("打印"));
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    Button4 = MakeControl<TButton>(this, this, "Button4", 430, 444, 90, 30);
    Button4->SetCaption(QStringLiteral("保存"));
    Button4->OnClick = [this](TObject *s) { Button4Click(s); };
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    SaveDialog1->Filter = QStringLiteral("txt|*.txt");
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    ScaleFromDesign(96);
}

TForm4::~TForm4() = default;

void TForm4::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm4::FormShow(TObject *)
{
    // The batch crop window stays on top: it moves out of the list's way, and where the screen
    // has no room for both the list stays on top too, above it as the window shown last.
    bool covered = false;
    // Form7 is checked for null and visibility before it is moved, so the list also opens without
    // the batch crop window; the overlap is measured after PlaceBesidePicture has moved it.
    if (Form7 && Form7->IsShowing()) {
        Form7->PlaceBesidePicture();
        covered = Form7->Widget()->frameGeometry().intersects(Widget()->frameGeometry());
    }
    if (FormStyle() != (covered ? fsStayOnTop : fsNormal))
        SetFormStyle(covered ? fsStayOnTop : fsNormal);
    // The memo is rebuilt from Form1's roster on every show, so anything typed into it since the
    // last show is dropped.
    Memo1->Lines().Clear();
    Memo1->Lines().Assign(BuildMissingPhotoList(*Form1->StringGrid1));
}

void TForm4::Button1Click(TObject *)
{
    Close();
}

QStringList TForm4::MemoLines()
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Joining and splitting again turns lines that themselves hold \r\n or \r into separate lines:
    // "a\r\nb", "c" gives "a", "b", "c".
    QStringList lines = Memo1->Lines().ToList().join(QLatin1Char('\n')).split(lineBreak);
    // A final line break leaves one empty string at the end, e.g. "a\n" splits to "a", ""; only
    // that one is dropped, earlier empty lines stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QPrinter &TForm4::Printer()
{
    // Created on first use and kept, so the printer and settings chosen in printer setup are the
    // ones the print uses.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(Caption());
    }
    return *printer_;
}

void TForm4::Button2Click(TObject *)
{
    if (!Printers().PrinterInstalled())
        throw Exception(QStringLiteral("没有可用的打印机"));
    QPrinter &printer = Printer();
    if (!Printers().Print(printer, Widget()))
        return;
    // The memo's font, with its Font().Size() taken as points, so the printer scales it to its own
    // resolution.
    QFont font = Memo1->Widget()->font();
    font.setPointSize(Memo1->Font().Size());
    PrintLines(MemoLines(), font, printer);
}

void TForm4::Button3Click(TObject *)
{
    bool opened = false;
    // Any exception from the setup dialog is swallowed; it ends in the same message as having no
    // installed printer.
    try {
        if (Printers().PrinterInstalled()) {
            Printers().PrinterSetup(Printer(), Widget());
            opened = true;
        }
    } catch (const std::exception &) {
    }
    if (!opened)
        vcl::ShowMessage(QStringLiteral("打开打印失败,可能系统中没有打印机"));
}

void TForm4::Button4Click(TObject *)
{
    if (!SaveDialog1->Execute())
        return;
    const QString path = SaveDialog1->FileName;
    QByteArray data;
    // Each line is encoded as GB18030 and ended with \r\n, the last one too.
    for (const QString &line : MemoLines())
        data += win32::EncodeGb18030(line) + "\r\n";

    // Unbuffered, so that a short write (a full disk) shows in write()'s result.
    QSaveFile file(path);
    // Open, full write and commit must all succeed; the error text is taken from the file after
    // the step that failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(data) != data.size()
        || !file.commit())
        throw Exception(QStringLiteral("无法保存文件 ") + path + QStringLiteral(":\r") + win32::FileErrorText(file));
}
