// The sheet printer's main window (TMain): the 71-column roster grid, the photo view and settings.
#include "MainWindow.h"

#include "FormDesign.h"

#include "graphics/Jpeg.h"
#include "report/Page.h"
#include "spreadsheet/Reader.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

#include <QFileInfo>

#include <exception>

TMain *Main = nullptr;
// Set from the saved settings in FormShow and by BitBtn1Click; DecodePhoto looks photos up under
// it.
QString PhotoFolder;
// Filled by LoadRowValues and cleared in FormShow; DecodePhoto takes the identity number from
// kIdNumberColumn.
RosterRow RowValues;

using namespace vcl;

namespace {

const QString kSong = QStringLiteral("宋体");

} // namespace

TMain::TMain(TComponent *owner) : TForm(owner), XLS(std::make_unique<spreadsheet::WorkbookReader>())
{
    Name = QStringLiteral("Main");
    BuildDesign();
}

TMain::~TMain() = default;

void TMain::BuildDesign()
{
    SetCaption(QStringLiteral("Velmora（注：1.模板中的数据必须与导入学籍系统的完全一致；2.选择多名学生实现批量打印）"));
    SetBounds(0, 0, 798, 433);
    SetDesignFont(this, kSong, 13);

    // The left panel is 145 pixels wide; the grid starts at x 145 and takes the rest of the
    // 798-pixel design width: 798 - 145 = 653.
    Panel1 = MakeControl<TPanel>(this, this, "Panel1", 0, 0, 145, 433);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetAlign(alLeft);
    Button1 = MakeControl<TButton>(this, Panel1, "Button1", 8, 8, 129, 25);
    Button1->SetCaption(QStringLiteral("导入学生学籍信息"));
    BitBtn1 = MakeControl<TBitBtn>(this, Panel1, "BitBtn1", 8, 40, 129, 25);
    BitBtn1->SetCaption(QStringLiteral("设置照片保存路径"));
    BitBtn2 = MakeControl<TBitBtn>(this, Panel1, "BitBtn2", 8, 72, 129, 25);
    BitBtn2->SetCaption(QStringLiteral("批量打印校对表"));
    Image1 = MakeControl<TImage>(this, Panel1, "Image1", 8, 136, 129, 158);
    Image1->Stretch = true;
    Image1->Proportional = false;

    Sg = MakeControl<TStringGrid>(this, this, "Sg", 145, 0, 653, 433);
    Sg->SetAlign(alClient);
    Sg->SetFixedCols(0);
    Sg->SetFixedRows(1);
    // One fixed header row plus one data row, so a current row exists before any import.
    Sg->SetRowCount(2);
    // goRangeSelect with goRowSelect lets a block of whole rows be selected; BitBtn2Click prints
    // each selected row.
    Sg->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goRowSelect |
                   goColSizing);
    for (TControl *c : {static_cast<TControl *>(Panel1), static_cast<TControl *>(Button1),
                        static_cast<TControl *>(BitBtn1), static_cast<TControl *>(BitBtn2),
                        static_cast<TControl *>(Sg)})
        SetDesignFont(c, kSong, 13);

    DlgOpen = new TOpenDialog(this);
    DlgOpen->Name = QStringLiteral("DlgOpen");
    DlgOpen->Filter = QStringLiteral("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx");

    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    BitBtn1->OnClick = [this](TObject *s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject *s) { BitBtn2Click(s); };
    Sg->OnClick = [this](TObject *s) { SgClick(s); };

    ScaleFromDesign(96);
    Widget()->setWindowState(Qt::WindowMaximized);
}

void TMain::FormShow(TObject *)
{
    // shown_ makes the set-up run only at the first show; a later show keeps the loaded roster and
    // settings.
    if (shown_)
        return;
    shown_ = true;
    // The row buffer and the settings come first: moving the grid's current row looks a photo up.
    RowValues = RosterRow();
    // A failure to read the settings is held until defaults are in place and the header is built,
    // then rethrown, so the window is usable when the error surfaces.
    std::exception_ptr failure;
    try {
        UserInfo = GetUserInfo();
    } catch (...) {
        UserInfo = TUserInfo();
        failure = std::current_exception();
    }
    PhotoFolder = UserInfo.PhotoPath;
    InitGridHeader();
    if (failure)
        std::rethrow_exception(failure);
}

void TMain::FormClose(TObject *, TCloseAction &Action)
{
    // caNone refuses the close while the print run keeps printing_ set.
    if (printing_)
        Action = caNone;
}

QString TMain::SelectFolder(const QString &Prompt)
{
    return Ui().BrowseForFolder(Prompt, QStringLiteral("/"), false);
}

void TMain::BitBtn1Click(TObject *)
{
    const QString path = SelectFolder(QStringLiteral("请选择照片路径"));
    // Nothing changes when the choice gives an empty path or something that is not an existing
    // folder.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    PhotoFolder = path;
    UserInfo.PhotoPath = path;
    // Saved at once, so FormShow loads this folder next time.
    SaveUserInfo(UserInfo);
}

void TMain::LoadRowValues(int Row)
{
    // Row 0 is the header; a row outside 1..RowCount()-1 gives a row of empty values instead.
    if (Row > 0 && Row < Sg->RowCount()) {
        for (int c = 0; c < kRosterColumnCount; ++c)
            RowValues[c] = Sg->Cell(c, Row);
    } else {
        RowValues = RosterRow();
    }
}

void TMain::SgClick(TObject *)
{
    // A row with an empty name keeps the student loaded before, whose photo is shown again; the
    // class column names the photo subfolder.
    if (!Sg->Cell(kNameColumn, Sg->CurrentRow()).isEmpty())
        LoadRowValues(Sg->CurrentRow());
    FindStudentPhoto(RowValues[kClassColumn], *Image1);
}

// ---------------------------------------------------------------------------------------------
// Photo lookup

namespace {

// One name inside a folder: not empty, not "." or "..", no separator, NUL or other character a
// file name may not hold.
bool PlainPart(const QString &part)
{
    return part != QLatin1String(".") && part != QLatin1String("..") && win32::IsValidFileName(part);
}

class InsideFolder {
public:
    explicit InsideFolder(const QString &folder)
    {
        // canonicalFilePath gives "" for a folder that does not exist, which leaves the object
        // invalid; the trailing '/' keeps "/photos-old/x" from counting as inside "/photos".
        prefix_ = QFileInfo(folder).canonicalFilePath();
        if (!prefix_.isEmpty() && !prefix_.endsWith(QLatin1Char('/')))
            prefix_ += QLatin1Char('/');
    }
    bool Valid() const { return !prefix_.isEmpty(); }
    // True when the path, links resolved, lies below the folder.
    bool Holds(const QString &path) const
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // The length test leaves the folder itself out: only entries below it count.
        return Valid() && canonical.startsWith(prefix_) && canonical.size() > prefix_.size();
    }

private:
    QString prefix_;
};

// The student's photo, decoded for a box of `box` pixels (DCT scaling: no more pixels than the
// box shows).
QImage DecodePhoto(const QString &subfolder, QSize box)
{
    // The number comes from the global RowValues, so LoadRowValues must run before a lookup.
    const QString file = StudentPhotoFile(PhotoFolder, RowValues[kIdNumberColumn], subfolder);
    if (file.isEmpty())
        return QImage();
    return graphics::LoadJpegFileScaled(file, box).ToQImage();
}

} // namespace

QString StudentPhotoFile(const QString &folder, const QString &number, const QString &subfolder)
{
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("..")
        || folder.contains(QChar(0)) || !PlainPart(number))
        return QString();
    if (!QFileInfo(folder).isDir())
        return QString();
    const InsideFolder inside(folder);
    if (!inside.Valid())
        return QString();
    // For number "123" the name is "123.Jpg", which FindFileNoCase may match as "123.jpg".
    const QString name = number + QStringLiteral(".Jpg");
    const auto photoIn = [&](const QString &dir) {
        const QString file = win32::FindFileNoCase(dir, name, win32::EntryKind::File);
        // A match counts only as a regular file whose resolved path lies below the folder.
        return !file.isEmpty() && QFileInfo(file).isFile() && inside.Holds(file) ? file : QString();
    };
    const QString direct = photoIn(folder);
    // A photo directly in the folder wins; an unusable subfolder name leaves only that result,
    // empty or not.
    if (!direct.isEmpty() || !PlainPart(subfolder))
        return direct;
    const QString dir = win32::FindFileNoCase(folder, subfolder, win32::EntryKind::Folder);
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || !inside.Holds(dir))
        return QString();
    return photoIn(dir);
}

void FindStudentPhoto(const QString &Subfolder, TImage &Target)
{
    // Cleared first: a photo that cannot be decoded must not leave the previous student's.
    Target.ClearPicture();
    // The decode box is the image control's current size.
    Target.SetPicture(DecodePhoto(Subfolder, QSize(Target.Width(), Target.Height())));
}

void FindStudentPhoto(const QString &Subfolder, report::Image &Target)
{
    // Cleared before decoding for the same reason as the TImage overload.
    Target.picture = QImage();
    Target.picture = DecodePhoto(Subfolder, report::PictureSize(Target));
}
