// The check window: one student's roster data beside the photo stored for that student.
#include "PhotoCheckWindow.h"

#include "PictureRoutines.h"
#include "MainWindow.h"

#include "graphics/Jpeg.h"
#include "win32/FileNames.h"

#include <QFileInfo>

using namespace vcl;

TForm10 *Form10 = nullptr;

TForm10::TForm10(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form10", QStringLiteral("学生与照片对照检测"), bsDialog, 489, 391, false);
    Image1 = MakeControl<TImage>(this, this, "Image1", 8, 8, 200, 258);
    Image1->Stretch = true;
    Label9 = MakeControl<TLabel>(this, this, "Label9", 40, 120, 140, 20);
    Label9->SetCaption(QStringLiteral("没有找到照片."));
    // The label lies under the image: it shows only while the image is hidden.
    Image1->BringToFront();
    const char *captions[4] = {"姓  名:", "姓  别:", "身份证号:", "班  级:"};
    TLabel **caps[4] = {&Label1, &Label2, &Label3, &Label4};
    TLabel **values[4] = {&Label5, &Label6, &Label7, &Label8};
    const char *capNames[4] = {"Label1", "Label2", "Label3", "Label4"};
    const char *valueNames[4] = {"Label5", "Label6", "Label7", "Label8"};
    for (int i = 0; i < 4; ++i) {
        *caps[i] = MakeControl<TLabel>(this, this, capNames[i], 224, 24 + i * 48, 80, 20);
        (*caps[i])->SetCaption(QString::fromUtf8(captions[i]));
        *values[i] = MakeControl<TLabel>(this, this, valueNames[i], 306, 24 + i * 48, 176, 20);
    }
    BitBtn1 = MakeControl<TBitBtn>(this, this, "BitBtn1", 300, 300, 100, 34);
    BitBtn1->SetCaption(QStringLiteral("知道了"));
    BitBtn1->OnClick = [this](TObject *s) { BitBtn1Click(s); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(120);
}

void TForm10::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm10::BitBtn1Click(TObject *)
{
    Close();
}

QString DefaultPhotoName(const TStringGrid *grid, int row)
{
    const QString id = grid->Cell(3, row);
    if (!id.isEmpty())
        return id + QStringLiteral(".jpg");
    return grid->Cell(6, row) + QLatin1Char('_') + grid->Cell(4, row) + QLatin1Char('_') + grid->Cell(1, row) +
           QStringLiteral(".jpg");
}

void ShowPhotoCheck()
{
    const TStringGrid *grid = Form1->StringGrid1;
    const int r = grid->CurrentRow();
    // A title row is no student: nothing of it is shown and no photo is looked up.
    const bool student = r >= grid->FixedRows() && r < grid->RowCount();
    TLabel *values[4] = {Form10->Label5, Form10->Label6, Form10->Label7, Form10->Label8};
    for (int i = 0; i < 4; ++i)
        values[i]->SetCaption(student ? grid->Cell(i + 1, r) : QString());

    // Nothing of the previous student stays on show, whatever happens below.
    TImage *image = Form10->Image1;
    image->SetVisible(false);
    image->ClearPicture();
    if (!student)
        return;

    // A name that is not one plain file name has no photo: nothing outside the folder is read.
    const QString name = DefaultPhotoName(grid, r);
    if (!win32::IsValidFileName(name))
        return;
    const QString path = win32::FindFileNoCase(Form1->Edit2->Text(), name, win32::EntryKind::File);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;

    image->SetPicture(PictureOf(graphics::LoadJpegFileScaled(path, QSize(image->Width(), image->Height()))));
    Form1->ZoomImage(image, image, image->Width(), image->Height());
    image->SetVisible(true);
}
