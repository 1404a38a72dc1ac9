// The photo confirm window: the crop result beside the student's data, the quality box with the
// size estimate, and the save of the photo file.
#include "ConfirmWindow.h"

#include "MainWindow.h"
#include "CustomSizeWindow.h"
#include "BatchCropWindow.h"

#include "base/Exception.h"
#include "base/FileReplace.h"
#include "base/SystemError.h"
#include "graphics/Jpeg.h"
#include "vcl/Application.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

using namespace vcl;

TForm2 *Form2 = nullptr;

namespace {

const QString kEstimateCaption = QStringLiteral("估计存盘文件大小为:");

bool InBatchThatSkipsWindow()
{
    return Form1->BatchMode != 0 && (Form7->CheckBox1->Checked() || Form7->CheckBox3->Checked());
}

} // namespace

int64_t PhotoSizeLimit()
{
    return int64_t(Form13->SpinEdit4->Value()) * 1000;
}

int PhotoDpi()
{
    const int dpi = Form13->SpinEdit3->Value();
    return dpi < 1 ? 381 : dpi;
}

QString FormatKb(int64_t bytes)
{
    const int64_t hundredths = (bytes + 5) / 10;
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(int(hundredths % 100), 2, 10, QLatin1Char('0'));
}

void SetJpegDensity(const QString &path, int xDensity, int yDensity)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw Exception(QStringLiteral("无法打开文件\"%1\".%2").arg(path, win32::FileErrorText(file)));
    const QByteArray head = file.read(50);
    const qsizetype p = head.indexOf(QByteArray("JFIF\0", 5));
    // The unit and both densities must lie inside the file.
    if (p < 0 || p + 12 > file.size())
        return;
    const unsigned x = unsigned(xDensity) & 0xFFFFu;
    const unsigned y = unsigned(yDensity) & 0xFFFFu;
    const char fields[5] = {1, char(x >> 8), char(x & 0xFF), char(y >> 8), char(y & 0xFF)};
    if (!file.seek(p + 7) || file.write(fields, 5) != 5 || !file.flush())
        throw Exception(QStringLiteral("无法写入文件\"%1\".%2").arg(path, win32::FileErrorText(file)));
}

void WritePhotoFile(const QString &path, const QByteArray &bytes)
{
    // The name in the photo folder gets the new file: a link there is replaced, not followed.
    QString reason;
    if (!win32::ReplaceFileAtName(path, bytes, reason))
        throw Exception(QStringLiteral("无法写入照片\"%1\":%2").arg(path, reason));
}

TForm2::TForm2(TComponent *owner) : TForm(owner)
{
    // The quality help's five lines get the height a CJK face needs; the path and the buttons
    // sit below it.
    SetupWindow(this, "Form2", QStringLiteral("照片确认"), bsDialog, 574, 427, true);
    Image1 = MakeControl<TImage>(this, this, "Image1", 8, 8, 241, 296);
    const char *captions[4] = {"姓  名:", "姓  别:", "身份证号:", "班  级:"};
    const char *captionNames[4] = {"Label1", "Label2", "Label3", "Label4"};
    const char *valueNames[4] = {"Label5", "Label6", "Label7", "Label8"};
    TLabel **captionLabels[4] = {&Label1, &Label2, &Label3, &Label4};
    TLabel **valueLabels[4] = {&Label5, &Label6, &Label7, &Label8};
    for (int i = 0; i < 4; ++i) {
        *captionLabels[i] = MakeControl<TLabel>(this, this, captionNames[i], 264, 16 + i * 30, 80, 20);
        (*captionLabels[i])->SetCaption(QString::fromUtf8(captions[i]));
        *valueLabels[i] = MakeControl<TLabel>(this, this, valueNames[i], 348, 16 + i * 30, 218, 20);
    }
    Label10 = MakeControl<TLabel>(this, this, "Label10", 264, 150, 120, 20);
    Label10->SetCaption(QStringLiteral("照片的压缩比."));
    Edit1 = MakeControl<TEdit>(this, this, "Edit1", 390, 146, 42, 24);
    Edit1->SetText(QStringLiteral("94"));
    Label12 = MakeControl<TLabel>(this, this, "Label12", 264, 178, 300, 20);
    Label12->Font().SetColor(Qt::blue);
    SetDesignFontHeight(Label12->Font(), 15);
    Label11 = MakeControl<TLabel>(this, this, "Label11", 264, 204, 302, 128);
    Label11->SetCaption(QStringLiteral("照片的压缩比可自己输入.数越大照片的\r质量越好,文件也就越大.数越小照片质量\r"
                                       "就越差,文件也就越小.一般在94左右,生\r成的照片大小在40-----60之间.有个别超标\r"
                                       "的可自行调整."));
    Label9 = MakeControl<TLabel>(this, this, "Label9", 8, 340, 558, 20);
    Label9->SetEllipsisPosition(epPathEllipsis);
    Button1 = MakeControl<TButton>(this, this, "Button1", 180, 380, 90, 32);
    Button1->SetCaption(QStringLiteral("保存(&S)"));
    Button2 = MakeControl<TButton>(this, this, "Button2", 300, 380, 90, 32);
    Button2->SetCaption(QStringLiteral("取消"));

    Edit1->OnKeyPress = [this](TObject *s, QChar &key) { Edit1KeyPress(s, key); };
    Edit1->OnChange = [this](TObject *s) { Edit1Change(s); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    ScaleFromDesign(120);
}

void TForm2::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm2::FormShow(TObject *)
{
    FillWindow();
}

void TForm2::SetVisible(bool visible)
{
    if (visible && IsShowing())
        Invoke([this] { FillWindow(); });
    TForm::SetVisible(visible);
}

void TForm2::FormClose(TObject *, TCloseAction &)
{
    if (Form1)
        Form1->Edit1->SetText(QString());
}

void TForm2::PrepareConfirm()
{
    FillWindow();
    if (InBatchThatSkipsWindow())
        Button1Click(Button1);
}

void TForm2::FillWindow()
{
    estimateJpeg_.clear();
    Photo = graphics::Bitmap::FromQImage(Form1->Image3->Picture());
    PhotoPath = Form1->PhotoFileName;
    const TStringGrid *roster = Form1->StringGrid1;
    CroppedRow = roster->CurrentRow();
    const bool student = CroppedRow >= roster->FixedRows() && CroppedRow < roster->RowCount();

    Form1->ZoomImage(Form1->Image3, Image1, Image1->Width(), Image1->Height());
    TLabel *values[4] = {Label5, Label6, Label7, Label8};
    for (int i = 0; i < 4; ++i)
        values[i]->SetCaption(student ? roster->Cell(i + 1, CroppedRow) : QString());
    Label9->SetCaption(QStringLiteral("文件存储路径:") + PhotoPath);
    ShowEstimate(Quality(), QStringLiteral("Kb"));
}

int TForm2::Quality() const
{
    const QString text = Edit1->Text();
    bool ok = false;
    const int q = text.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1'不是有效的整数").arg(text));
    return q;
}

void TForm2::ShowEstimate(int quality, const QString &unit)
{
    // Nothing to estimate before the first crop.
    if (Photo.Empty())
        return;
    estimateJpeg_.clear();
    estimateJpeg_ = graphics::EncodeJpeg(Photo, quality);
    estimateQuality_ = quality;
    const int64_t size = estimateJpeg_.size();
    Label12->Font().SetColor(size > PhotoSizeLimit() ? Qt::red : Qt::blue);
    Label12->SetCaption(kEstimateCaption + FormatKb(size) + unit);
}

void TForm2::Edit1KeyPress(TObject *, QChar &key)
{
    const ushort c = key.unicode();
    if (c == 8 || c == 13 || (c >= '0' && c <= '9'))
        return;
    key = QChar();
    ShowMessage(QStringLiteral("只能输入数字"));
}

void TForm2::Edit1Change(TObject *)
{
    const QString text = Edit1->Text();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int q = text.toInt(&ok);
    // A pasted text that is no number counts as out of range.
    if (!ok || q < 1 || q > 100) {
        Ui().MessageBox(QStringLiteral("请输入1和100之间的数值"), QStringLiteral("提示"), MB_OK);
        Edit1->SetText(QStringLiteral("94"));
        Edit1->SetFocus();
        return;
    }
    ShowEstimate(q, QString());
}

void TForm2::Button1Click(TObject *)
{
    if (Form1->Edit2->Text().isEmpty()) {
        ShowMessage(QStringLiteral("照片存到那里呢?"));
        Form1->Button1Click(Form1->Button1);
        if (Form1->Edit2->Text().isEmpty())
            return;
        // The crop builds the path anew with the chosen folder and fills this window again.
        // The crop runs as its button would, whether or not the button is enabled.
        if (Form1->RzBitBtn4->OnClick)
            Form1->RzBitBtn4->OnClick(Form1->RzBitBtn4);
        return;
    }
    if (Form1->Edit1->Text().isEmpty()) {
        ShowMessage(QStringLiteral("文件名为空!!"));
        Close();
        return;
    }

    const qsizetype slash = PhotoPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = PhotoPath.left(slash + 1);
    const QString name = PhotoPath.mid(slash + 1);
    if (!win32::IsValidFileName(name)) {
        ShowMessage(QStringLiteral("文件名不合法:") + name);
        return;
    }

    // The size is tested on the compressed bytes before the disk is touched.
    const int quality = Quality();
    QByteArray jpeg = !estimateJpeg_.isEmpty() && estimateQuality_ == quality ? estimateJpeg_
                                                                                : graphics::EncodeJpeg(Photo, quality);
    if (jpeg.size() > PhotoSizeLimit()) {
        ShowMessage(QStringLiteral("文件大小超标,此文是:") + FormatKb(jpeg.size()) + QStringLiteral("Kb大于")
                    + QString::number(Form13->SpinEdit4->Value()) + QStringLiteral("Kb,请进行压缩."));
        if (InBatchThatSkipsWindow())
            ShowForm();
        return;
    }
    graphics::PatchJfifDensity(jpeg, PhotoDpi());

    // A file whose name differs only by case is the same photo: it is replaced under its own name.
    QString target = PhotoPath;
    const QString existing = win32::FindFileNoCase(folder, name);
    if (!existing.isEmpty()) {
        // A Return keeps the photo that is there.
        const int answer = Ui().MessageBox(PhotoPath + QStringLiteral("文件已经存在!!!\r是否覆盖?"), Application->Title,
                                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer != mrYes)
            return;
        target = existing;
    }
    WritePhotoFile(target, jpeg);

    // The flag goes to the student the photo was cropped for, wherever the roster stands now.
    TStringGrid *grid = Form1->StringGrid1;
    bool nextStudent = false;
    if (CroppedRow >= grid->FixedRows() && CroppedRow < grid->RowCount()) {
        grid->SetCell(5, CroppedRow, QStringLiteral("是"));
        nextStudent = CroppedRow < grid->RowCount() - 1;
        if (nextStudent) {
            grid->SetCurrentRow(CroppedRow + 1);
            grid->SetFocus();
        } else {
            ShowMessage(QStringLiteral("导入的学生信息已全部处理.\r可点击检查检看未照学生信息"));
        }
    }
    if (Form1->BatchMode != 0)
        ContinueBatch(nextStudent);
    Close();
}

void TForm2::ContinueBatch(bool nextStudent)
{
    TStringGrid *list = Form7->StringGrid1;
    const int first = list->FixedRows();
    const int last = list->RowCount() - 1;
    // A list that lost all its pictures ends the batch.
    if (last < first) {
        Form1->BatchMode = 0;
        return;
    }
    // Pictures left but no student for them: the batch ends here, so that none of them is saved
    // under a student who already has a photo of this batch.
    const int unused = last - std::max(list->CurrentRow(), first);
    if (!nextStudent && unused > 0) {
        Form1->BatchMode = 0;
        if (Form7->CheckBox3->Checked())
            Form7->ProgressBar1->SetPosition(0);
        ShowMessage(QStringLiteral("名单中已没有下一位学生,批量裁剪结束.还有%1张图片没有使用.").arg(unused));
        return;
    }
    if (list->CurrentRow() < last) {
        list->SetCurrentRow(std::max(list->CurrentRow() + 1, first));
    } else {
        ShowMessage(QStringLiteral("打开的照片已全部处理.请检查."));
        Form1->BatchMode = 0;
    }
    const int row = list->CurrentRow();

    // A picture that cannot be loaded stops here with its error: the crop box stays hidden and
    // no picture is left to crop, so the next student cannot get the previous one's picture.
    Form1->RzPanel1->SetVisible(false);
    try {
        LoadBatchPicture(Form7->PictureOfRow(row));
        Form1->RzPanel1->Invalidate();
        Form1->RzBitBtn4->SetEnabled(true);
        ZoomWorkBitmap();
    } catch (...) {
        DropWorkPicture();
        throw;
    }
    Form1->RzPanel1->SetVisible(true);

    if (Form7->CheckBox3->Checked()) {
        const int64_t percent = int64_t(row) * 100 / last;
        Form7->ProgressBar1->SetPosition(percent >= 100 ? 0 : int(percent));
        if (Form1->BatchMode != 0)
            Form7->RequestBatchCrop();
    }
}

void TForm2::Button2Click(TObject *)
{
    Close();
}
