// The batch copy-rename window "批量改名" (TForm9): two file lists, copied row by row under new names.
#include "BatchRenameWindow.h"

#include "PhotoCheckWindow.h"

#include "FolderPicker.h"
#include "MainWindow.h"
#include "GridRoutines.h"
#include "base/SystemError.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>

using namespace vcl;

TForm9 *Form9 = nullptr;

// StringGrid1 lists the sources (name in column 1, folder in column 2). StringGrid2 holds the new
// names in column 1 and each row's error in column 2.
TForm9::TForm9(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form9", QStringLiteral("批量改名"), bsDialog, 767, 624, true);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 12, 70, 20);
    Label1->SetCaption(QStringLiteral("源始地址"));
    Edit1 = MakeControl<TEdit>(this, this, "Edit1", 80, 8, 290, 25);
    Edit1->SetReadOnly(true);
    Label2 = MakeControl<TLabel>(this, this, "Label2", 384, 12, 100, 20);
    Label2->SetCaption(QStringLiteral("目标存盘地址"));
    Edit2 = MakeControl<TEdit>(this, this, "Edit2", 488, 8, 248, 25);
    Edit2->SetReadOnly(true);
    Button6 = MakeControl<TButton>(this, this, "Button6", 738, 8, 24, 25);
    Button6->SetCaption(QStringLiteral(">"));
    StringGrid1 = MakeControl<TStringGrid>(this, this, "StringGrid1", 4, 40, 375, 433);
    StringGrid2 = MakeControl<TStringGrid>(this, this, "StringGrid2", 388, 40, 375, 433);
    // Both grids share these five widths. Column 4 gets its width but is never written.
    const int widths[5] = {64, 246, 341, 308, 64};
    for (TStringGrid *g : {StringGrid1, StringGrid2}) {
        g->SetColCount(5);
        g->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goRowSizing |
                      goColSizing | goEditing);
        for (int c = 0; c < 5; ++c)
            g->SetColWidth(c, widths[c]);
    }
    Bar1 = MakeControl<TProgressBar>(this, this, "Bar1", 4, 478, 759, 16);
    label3 = MakeControl<TLabel>(this, this, "label3", 4, 496, 770, 25);
    label3->SetCaption(QStringLiteral(
        "注:在名称字串中*号在什么地方后辍的数字就加在什么地方.如file*name,则生成后是:file001name........"));
    CheckBox2 = MakeControl<TCheckBox>(this, this, "CheckBox2", 8, 524, 180, 22);
    CheckBox2->SetCaption(QStringLiteral("手动输入生成文件名"));
    CheckBox3 = MakeControl<TCheckBox>(this, this, "CheckBox3", 200, 524, 220, 22);
    CheckBox3->SetCaption(QStringLiteral("从学籍表里生成新文件名"));
    CheckBox3->SetChecked(true);
    Label4 = MakeControl<TLabel>(this, this, "Label4", 8, 556, 80, 20);
    Label4->SetCaption(QStringLiteral("名称字串："));
    Edit3 = MakeControl<TEdit>(this, this, "Edit3", 88, 552, 100, 25);
    Edit3->SetText(QStringLiteral("FILE*"));
    CheckBox1 = MakeControl<TCheckBox>(this, this, "CheckBox1", 196, 554, 140, 22);
    CheckBox1->SetCaption(QStringLiteral("后缀加“0”补足"));
    CheckBox1->SetChecked(true);
    SpinEdit3 = MakeControl<TSpinEdit>(this, this, "SpinEdit3", 338, 552, 50, 25);
    SpinEdit3->SetValue(3);
    Label8 = MakeControl<TLabel>(this, this, "Label8", 390, 556, 18, 20);
    Label8->SetCaption(QStringLiteral("位"));
    Label5 = MakeControl<TLabel>(this, this, "Label5", 410, 556, 60, 20);
    Label5->SetCaption(QStringLiteral("后缀从："));
    SpinEdit1 = MakeControl<TSpinEdit>(this, this, "SpinEdit1", 472, 552, 60, 25);
    SpinEdit1->SetValue(1);
    Label6 = MakeControl<TLabel>(this, this, "Label6", 534, 556, 70, 20);
    Label6->SetCaption(QStringLiteral("开始计数"));
    Label7 = MakeControl<TLabel>(this, this, "Label7", 606, 556, 90, 20);
    Label7->SetCaption(QStringLiteral("文件扩展名:"));
    Edit4 = MakeControl<TEdit>(this, this, "Edit4", 698, 552, 64, 25);
    const char *captions[5] = {"导入图片", "图片名排序", "生成新文件名", "开始重命名", "取消"};
    // The three arrays run in step: button i gets caption i at x = 20 + 150·i. So Button1 is
    // leftmost at 20 and Button2 (开始重命名) is fourth at 470.
    TButton **buttons[5] = {&Button1, &Button5, &Button3, &Button2, &Button4};
    const char *names[5] = {"Button1", "Button5", "Button3", "Button2", "Button4"};
    for (int i = 0; i < 5; ++i) {
        *buttons[i] = MakeControl<TButton>(this, this, names[i], 20 + i * 150, 588, 120, 30);
        (*buttons[i])->SetCaption(QString::fromUtf8(captions[i]));
    }
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Filter = QStringLiteral("jpeg|*.jpg|bmp|*.bmp|all|*.*");
    OpenDialog1->MultiSelect = true;
    PopupMenu1 = new TPopupMenu(this);
    N1 = PopupMenu1->AddItem("N1", QStringLiteral("添加一行"));
    N2 = PopupMenu1->AddItem("N2", QStringLiteral("删除一行"));
    N3 = PopupMenu1->AddItem("N3", QStringLiteral("按此列文件名排序"));
    PopupMenu2 = new TPopupMenu(this);
    MenuItem1 = PopupMenu2->AddItem("MenuItem1", QStringLiteral("添加一行"));
    MenuItem2 = PopupMenu2->AddItem("MenuItem2", QStringLiteral("删除一行"));
    // CheckBox2 starts unticked, so the pattern controls start disabled to match the roster mode
    // ticked on CheckBox3.
    EnablePatternControls(CheckBox2->Checked());

    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button5->OnClick = [this](TObject *s) { Button5Click(s); };
    Button6->OnClick = [this](TObject *s) { Button6Click(s); };
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    Button4->OnClick = [this](TObject *s) { Button4Click(s); };
    StringGrid1->OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid1MouseUp(s, b, sh, x, y);
    };
    StringGrid1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid1MouseDown(s, b, sh, x, y);
    };
    StringGrid2->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid2MouseDown(s, b, sh, x, y);
    };
    N1->OnClick = [this](TObject *s) { N1Click(s); };
    N2->OnClick = [this](TObject *s) { N2Click(s); };
    N3->OnClick = [this](TObject *s) { N3Click(s); };
    MenuItem1->OnClick = [this](TObject *s) { MenuItem1Click(s); };
    MenuItem2->OnClick = [this](TObject *s) { MenuItem2Click(s); };
    CheckBox2->OnClick = [this](TObject *s) { CheckBox2Click(s); };
    CheckBox3->OnClick = [this](TObject *s) { CheckBox3Click(s); };
    ScaleFromDesign(120);
}

void TForm9::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm9::FormShow(TObject *)
{
    // If both boxes are ticked, the second test wins and the controls end up disabled; if neither
    // is ticked, nothing changes.
    if (CheckBox2->Checked())
        EnablePatternControls(true);
    if (CheckBox3->Checked())
        EnablePatternControls(false);
}

// ---------------------------------------------------------------------------------------------
// Texts

QString WideLeft(const QString &s, int n)
{
    // The guard matters because QString::left with a negative count returns the whole string, not
    // an empty one.
    return n <= 0 ? QString() : s.left(n);
}

QString WideRight(const QString &s, int n)
{
    // Same guard as WideLeft: QString::right with a negative count returns the whole string.
    return n <= 0 ? QString() : s.right(n);
}

QString WideMid(const QString &s, int start, int count)
{
    // start counts from 1, and anything below 1 is treated as 1. For example, WideMid("abcdef", 2,
    // 3) becomes mid(1, 3) = "bcd", and a start of 7 or more gives "".
    start = std::max(start, 1);
    if (count <= 0 || start > s.size())
        return QString();
    return s.mid(start - 1, count);
}

namespace {

// Prefix of the error text written into column 2 of the target list.
const QString kInvalidName = QStringLiteral("文件名不合法:");

// A source row names one entry of the source folder, whatever characters its name holds (the
// file exists already: only the target names are built here): no "/", NUL, "." or "..".
bool IsSourceName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// A folder as the lists show it: with its trailing separator.
QString FolderWithSeparator(const QString &folder)
{
    // An empty folder is returned as it is instead of being joined, so a cancelled pick leaves
    // Edit2 empty and Button2Click then refuses the run.
    return folder.isEmpty() ? folder : win32::JoinPath(folder, QString());
}

using FileId = std::pair<quint64, quint64>;

// Device and inode of the file a path leads to (symbolic links followed).
bool IdentityOf(const QString &path, FileId &id)
{
    struct stat st {};
    // The empty path is refused before stat is called. On failure, id is left as the caller gave
    // it.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Device and inode are compared as a pair. Two paths, including hard links or links to one
    // file, match only when both numbers agree.
    id = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lists

void TForm9::Button1Click(TObject *)
{
    // This is refused during a run because the run processes window messages, and a new list would
    // change the rows it is copying.
    if (running_ || !OpenDialog1->Execute())
        return;
    const QStringList files = OpenDialog1->Files;
    try {
        StringGrid1->SetCell(1, 0, QStringLiteral("打开的图像文件(点击排序)"));
        StringGrid1->SetCell(2, 0, QStringLiteral("文件所在目录"));
        // Edit1 takes the folder of the first chosen file. The copy run joins Edit1 with each
        // row's name and never reads column 2.
        Edit1->SetText(FolderWithSeparator(QFileInfo(files.first()).absolutePath()));
        const int n = static_cast<int>(files.size());
        // The grid grows before the rows are written and shrinks after. For example, after a
        // 10-file list, 3 new files fill rows 1 to 3 and the count is then cut to 4.
        if (StringGrid1->RowCount() < n + 1)
            StringGrid1->SetRowCount(n + 1);
        for (int i = 0; i < n; ++i) {
            const QFileInfo info(files[i]);
            StringGrid1->SetRow(i + 1, {QString::number(i + 1), info.fileName(),
                                        FolderWithSeparator(info.absolutePath())});
        }
        if (StringGrid1->RowCount() > n + 1)
            StringGrid1->SetRowCount(n + 1);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("打开文件失败!"));
        return;
    }
    // A fresh list is sorted by file name at once, just as the sort button would do.
    Button5Click(Button5);
}

void TForm9::Button5Click(TObject *)
{
    if (!running_)
        SortGridByColumn(StringGrid1, 1, 0);
}

void TForm9::Button6Click(TObject *)
{
    // A cancelled pick empties Edit2 through FolderWithSeparator.
    if (!running_)
        Edit2->SetText(FolderWithSeparator(PickFolder()));
}

void TForm9::StringGrid1MouseUp(TObject *, TMouseButton, TShiftState, int x, int y)
{
    if (!running_)
        SortByTitleAt(StringGrid1, x, y);
}

// Both grids share ClickedCol and ClickedRow, so menu items act on the row of the last right-click
// on either grid.
void TForm9::ShowMenuAt(TStringGrid *grid, TPopupMenu *menu, TMouseButton button, int x, int y)
{
    if (!running_ && button == mbRight)
        PopupRowMenu(grid, menu, x, y, ClickedCol, ClickedRow);
}

void TForm9::StringGrid1MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y)
{
    ShowMenuAt(StringGrid1, PopupMenu1, button, x, y);
}

void TForm9::StringGrid2MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y)
{
    ShowMenuAt(StringGrid2, PopupMenu2, button, x, y);
}

void TForm9::N1Click(TObject *)
{
    // The new row goes below the row that was right-clicked.
    if (!running_)
        InsertGridRow(StringGrid1, ClickedRow + 1);
}

void TForm9::N2Click(TObject *)
{
    if (!running_)
        DeleteGridRow(StringGrid1);
}

void TForm9::N3Click(TObject *)
{
    if (!running_)
        SortGridByColumn(StringGrid1, 1, 0);
}

void TForm9::MenuItem1Click(TObject *)
{
    if (!running_)
        InsertGridRow(StringGrid2, ClickedRow + 1);
}

void TForm9::MenuItem2Click(TObject *)
{
    if (!running_)
        DeleteGridRow(StringGrid2);
}

// ---------------------------------------------------------------------------------------------
// Names

void TForm9::Button3Click(TObject *)
{
    if (running_)
        return;
    StringGrid2->SetCell(1, 0, QStringLiteral("新文件的名字"));
    StringGrid2->SetCell(2, 0, QStringLiteral("出错的文件"));
    if (CheckBox2->Checked()) {
        const QString pattern = Edit3->Text();
        // The last "*" splits the pattern. For example, "file*name" gives the prefix "file" and
        // the suffix "name"; with no "*", both are empty and each name is just number plus
        // extension.
        const int star = static_cast<int>(pattern.lastIndexOf(QLatin1Char('*')));
        const QString prefix = star < 0 ? QString() : pattern.left(star);
        const QString suffix = star < 0 ? QString() : pattern.mid(star + 1);
        QString extension;
        // Edit4 "jpg" gives ".jpg". If Edit4 is empty, the extension comes from the first source
        // name, so "a.b.JPG" gives ".JPG" and a name without a dot gives none.
        if (!Edit4->Text().isEmpty()) {
            extension = QLatin1Char('.') + Edit4->Text();
        } else {
            const QString first = StringGrid1->Cell(1, 1);
            const int dot = static_cast<int>(first.lastIndexOf(QLatin1Char('.')));
            if (dot >= 0)
                extension = first.mid(dot);
        }
        // Old names are blanked first so that none stay in rows that are kept.
        const QStringList empty(StringGrid2->ColCount(), QString());
        for (int r = 1; r < StringGrid2->RowCount(); ++r)
            StringGrid2->SetRow(r, empty);
        const int n = std::max(0, StringGrid1->RowCount() - 1);
        StringGrid2->SetRowCount(n + 1);
        // qint64 keeps the increment from overflowing even when the spin value sits at the int
        // limit.
        qint64 counter = SpinEdit1->Value();
        // A name has at most 255 bytes: a wider padding only makes it longer still.
        const int digits = std::min(SpinEdit3->Value(), 256);
        for (int r = 1; r <= n; ++r) {
            QString number = QString::number(counter);
            // Padding never cuts a number: with 3 digits, 7 becomes 007 and 1234 stays 1234.
            // Unticked or zero digits leave the number bare.
            if (CheckBox1->Checked() && digits > 0)
                number = number.rightJustified(digits, QLatin1Char('0'));
            ++counter;
            StringGrid2->SetCell(0, r, QString::number(r));
            StringGrid2->SetCell(1, r, prefix + number + suffix + extension);
        }
    } else if (CheckBox3->Checked()) {
        // In roster mode, the row count follows the main roster rather than the source list, so
        // the counts may differ and Button2Click then refuses the run.
        const TStringGrid *roster = Form1->StringGrid1;
        // At least 1 keeps the title row even for an empty roster.
        const int rows = std::max(1, roster->RowCount());
        StringGrid2->SetRowCount(rows);
        for (int r = 1; r < rows; ++r) {
            StringGrid2->SetCell(0, r, roster->Cell(1, r));
            StringGrid2->SetCell(1, r, DefaultPhotoName(roster, r));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Copy run

// Holds what the operator may not use while a run processes window messages, and gives it back
// on every path out of the run.
class RunGuard {
public:
    // The guard's constructor records each button's enabled state and both grids' options, then
    // turns editing off.
    explicit RunGuard(TForm9 *f) : f_(f)
    {
        f_->running_ = true;
        // The enabled flags are stored in the order buttons() returns, and the destructor restores
        // them by the same index.
        for (TButton *b : buttons()) {
            enabled_.push_back(b->Enabled());
            b->SetEnabled(false);
        }
        options1_ = f_->StringGrid1->Options();
        options2_ = f_->StringGrid2->Options();
        f_->StringGrid1->SetOptions(options1_ & ~goEditing);
        f_->StringGrid2->SetOptions(options2_ & ~goEditing);
    }
    ~RunGuard()
    {
        const auto list = buttons();
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->SetEnabled(enabled_[i]);
        f_->StringGrid1->SetOptions(options1_);
        f_->StringGrid2->SetOptions(options2_);
        // Both sets are cleared so that the next run rebuilds them from the disk as it stands
        // then.
        f_->sourceIds_.clear();
        f_->targetNames_.clear();
        f_->running_ = false;
    }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    std::vector<TButton *> buttons() const
    {
        // Button4 is left out so that cancelling stays possible during a run.
        return {f_->Button2, f_->Button1, f_->Button5, f_->Button3, f_->Button6};
    }
    TForm9 *f_;
    std::vector<bool> enabled_;
    int options1_ = 0;
    int options2_ = 0;
};

void TForm9::Button2Click(TObject *)
{
    if (running_)
        return;
    const int rows = StringGrid1->RowCount();
    // The counts include the title row on each side, so equal counts mean equal numbers of data
    // rows.
    if (rows != StringGrid2->RowCount()) {
        ShowMessage(QStringLiteral("源文件列表与目标文件列表个数不一致，请重试！"));
        return;
    }
    if (Edit2->Text().isEmpty()) {
        ShowMessage(QStringLiteral("新命名的文件存在那里?我还不知道呢."));
        return;
    }
    // Button4Click sets this flag, and the loop reads it between rows.
    RenameCancelled = false;
    {
        // The guard lives only in this block, so the buttons and grids are restored before the
        // final message, even when CopyFileBlockwise throws.
        RunGuard guard(this);
        const int count = std::max(0, rows - 1);
        Bar1->SetRange(0, count);
        Bar1->SetPosition(0);
        // answer carries the overwrite choice across rows, which lets "to all" answers persist for
        // the whole run.
        int answer = mrNone;
        // Every source identity is collected before any copy, so no row can overwrite another
        // row's source.
        for (int k = 1; k < rows; ++k) {
            FileId id;
            if (IsSourceName(StringGrid1->Cell(1, k)) &&
                IdentityOf(win32::JoinPath(Edit1->Text(), StringGrid1->Cell(1, k)), id))
                sourceIds_.insert(id);
        }
        // The names in the target folder, by their case-folded form (the first in byte order).
        const QString folder = Edit2->Text();
        // Hidden and system entries are listed too, so every existing name counts when names
        // differing only in case are matched.
        const QStringList entries = QDir(folder).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        // The first name in byte order wins for each folded key. For example, with "A.JPG" and
        // "a.jpg" present, the key "a.jpg" keeps "A.JPG", because 0x41 comes before 0x61.
        for (const QString &e : entries) {
            auto it = targetNames_.find(e.toCaseFolded());
            if (it == targetNames_.end())
                targetNames_.insert(e.toCaseFolded(), e);
            else if (e.toUtf8() < it->toUtf8())
                *it = e;
        }
        for (int k = 1; k < rows; ++k) {
            if (RenameCancelled)
                break;
            StringGrid2->SetCell(2, k, CopyRow(k, answer));
            Bar1->SetPosition(Bar1->Position() + 1);
            // Processing messages here lets the cancel button run between rows; the guard keeps
            // the other controls idle meanwhile.
            QCoreApplication::processEvents();
        }
        // The bar is shown full even when the run was cancelled.
        Bar1->SetPosition(count);
    }
    // 完成 is shown after a cancel as well.
    ShowMessage(QStringLiteral("完成！"));
}

// Returns the text for column 2. An empty result means the file was copied, skipped as already in
// place, or declined by a No answer.
QString TForm9::CopyRow(int k, int &answer)
{
    const QString sourceName = StringGrid1->Cell(1, k);
    const QString targetName = StringGrid2->Cell(1, k);
    // The built target name must be one plain file name, the source one entry of its folder:
    // nothing is read or written outside the folders.
    if (!win32::IsValidFileName(targetName))
        return kInvalidName + targetName;
    if (!IsSourceName(sourceName))
        return kInvalidName + sourceName;
    const QString source = win32::JoinPath(Edit1->Text(), sourceName);
    QString target = win32::JoinPath(Edit2->Text(), targetName);
    // The exact name is tried first; only if it is absent is the case-folded match used.
    bool exists = win32::AnyFileExists(target);
    if (!exists) {
        // A file whose name differs only in case is the target, under its own spelling.
        const auto it = targetNames_.constFind(targetName.toCaseFolded());
        if (it != targetNames_.constEnd() && win32::AnyFileExists(win32::JoinPath(Edit2->Text(), *it))) {
            target = win32::JoinPath(Edit2->Text(), *it);
            exists = true;
        }
    }
    label3->SetCaption(source);
    QString problem;
    if (!exists) {
        CopyFileBlockwise(source, target, problem);
        // The new name is recorded so that a later row whose name differs only in case finds it as
        // an existing file.
        if (problem.isEmpty() && !targetNames_.contains(targetName.toCaseFolded()))
            targetNames_.insert(targetName.toCaseFolded(), targetName);
        return problem;
    }
    FileId targetId, sourceId;
    // If the target's identity cannot be read, both source checks are skipped.
    if (IdentityOf(target, targetId)) {
        // A source is never overwritten: its own target already is that file, another row's
        // source would be lost.
        if (IdentityOf(source, sourceId) && sourceId == targetId)
            return QString();
        if (sourceIds_.count(targetId))
            return QStringLiteral("目标是源文件,未覆盖");
    }
    // The copy replaces the name, never what a link in the target folder points to.
    if (QFileInfo(target).isSymLink())
        return QStringLiteral("目标是链接,未覆盖");
    // The dialog is skipped only after a "to all" answer. A No keeps mrNo, so the next existing
    // file asks again.
    if (answer != mrNoToAll && answer != mrYesToAll)
        answer = Ui().MessageDlg(targetName + QStringLiteral("文件已经存在!!!是否覆盖?"),
                                 {mrYes, mrNo, mrNoToAll, mrYesToAll});
    if (answer == mrYes || answer == mrYesToAll) {
        CopyFileBlockwise(source, target, problem);
        // A single Yes is reset so that it covers only this file.
        if (answer == mrYes)
            answer = mrNone;
    }
    return problem;
}

void TForm9::CopyFileBlockwise(const QString &source, const QString &target, QString &problem)
{
    // problem is cleared first; it stays empty when the copy succeeds.
    problem.clear();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法打开文件\"%1\".%2").arg(source, win32::FileErrorText(in)));
    // Unbuffered, so that every short write is seen here and never committed.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("无法创建文件\"%1\".%2").arg(target, win32::FileErrorText(out)));
    label3->SetCaption(label3->Caption() + QString::number(in.size()) + QStringLiteral("bytes已经拷贝完成！"));
    // The file is copied in 2048-byte blocks. For example, a 5000-byte file is read as 2048, 2048
    // and 904 bytes, and the next read returns 0 and ends the loop.
    char buffer[2048];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            throw Exception(QStringLiteral("无法读取文件\"%1\".%2").arg(source, win32::FileErrorText(in)));
        if (got == 0)
            break;
        const qint64 put = out.write(buffer, got);
        if (put < 0)
            throw Exception(QStringLiteral("无法写入文件\"%1\".%2").arg(target, win32::FileErrorText(out)));
        // A short write discards the temporary file and is reported in the grid rather than
        // thrown, so the run goes on with the next row.
        if (put < got) {
            out.cancelWriting();
            problem = QStringLiteral("目标文件有问题！！");
            return;
        }
    }
    if (!out.commit())
        throw Exception(QStringLiteral("无法写入文件\"%1\".%2").arg(target, win32::FileErrorText(out)));
}

void TForm9::Button4Click(TObject *)
{
    // The row being copied finishes first, and the loop stops before the next one.
    RenameCancelled = true;
    Close();
}

// ---------------------------------------------------------------------------------------------
// Mode pair

void TForm9::EnablePatternControls(bool enabled)
{
    // These five controls belong only to the pattern mode.
    for (TControl *c : std::initializer_list<TControl *>{Edit3, CheckBox1, SpinEdit3, SpinEdit1, Edit4})
        c->SetEnabled(enabled);
}

void TForm9::CheckBox2Click(TObject *)
{
    const bool pattern = CheckBox2->Checked();
    EnablePatternControls(pattern);
    // Ticking one mode box unticks the other; unticking it ticks the other.
    CheckBox3->SetChecked(!pattern);
}

void TForm9::CheckBox3Click(TObject *)
{
    CheckBox2->SetChecked(!CheckBox3->Checked());
}
