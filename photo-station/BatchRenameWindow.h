// The batch copy-rename window "批量改名" (TForm9) and its character-counted text helpers.
#pragma once

#include "WindowDesign.h"

#include "vcl/Grids.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <QHash>
#include <QString>

#include <set>
#include <utility>

// Texts cut by characters (a Chinese character counts one, as an ASCII one does).
// The first N characters; N of 0 or less gives "".
QString WideLeft(const QString &s, int n);
// The last N characters; N of 0 or less gives "".
QString WideRight(const QString &s, int n);
// Count characters from position Start (the first is 1); a Start below 1 counts as 1.
QString WideMid(const QString &s, int start, int count);

// Batch copy-rename: copies the pictures of the source list into the target folder under the
// names of the target list, row by row. The source files are never changed.
class TForm9 : public vcl::TForm {
public:
    explicit TForm9(vcl::TComponent *owner);
    vcl::TLabel *Label1;
    vcl::TEdit *Edit1;
    vcl::TLabel *Label2;
    vcl::TEdit *Edit2;
    vcl::TButton *Button6;
    vcl::TStringGrid *StringGrid1;
    vcl::TStringGrid *StringGrid2;
    vcl::TProgressBar *Bar1;
    vcl::TLabel *label3;
    vcl::TCheckBox *CheckBox2;
    vcl::TCheckBox *CheckBox3;
    vcl::TLabel *Label4;
    vcl::TEdit *Edit3;
    vcl::TCheckBox *CheckBox1;
    vcl::TSpinEdit *SpinEdit3;
    vcl::TLabel *Label8;
    vcl::TLabel *Label5;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TLabel *Label6;
    vcl::TLabel *Label7;
    vcl::TEdit *Edit4;
    vcl::TButton *Button1;
    vcl::TButton *Button5;
    vcl::TButton *Button3;
    vcl::TButton *Button2;
    vcl::TButton *Button4;
    vcl::TOpenDialog *OpenDialog1;
    vcl::TPopupMenu *PopupMenu1;
    vcl::TMenuItem *N1;
    vcl::TMenuItem *N2;
    vcl::TMenuItem *N3;
    vcl::TPopupMenu *PopupMenu2;
    vcl::TMenuItem *MenuItem1;
    vcl::TMenuItem *MenuItem2;

    // Set by "取消"; a copy run reads it before each row.
    bool RenameCancelled = false;
    // The cell of the last right-click on either list.
    int ClickedCol = 0;
    int ClickedRow = 0;

    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button5Click(vcl::TObject *sender);
    void Button6Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);
    void Button4Click(vcl::TObject *sender);
    void StringGrid1MouseUp(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void StringGrid1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void StringGrid2MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void N1Click(vcl::TObject *sender);
    void N2Click(vcl::TObject *sender);
    void N3Click(vcl::TObject *sender);
    void MenuItem1Click(vcl::TObject *sender);
    void MenuItem2Click(vcl::TObject *sender);
    void CheckBox2Click(vcl::TObject *sender);
    void CheckBox3Click(vcl::TObject *sender);

    // Copies Source to Target through a temporary file in the target's folder that replaces
    // Target only after a complete copy. Problem: "" after a complete copy, "目标文件有问题！！"
    // when the target took fewer bytes than were read (Target is then left as it was). Adds the
    // size note to label3. Failures to open, read or write raise vcl::Exception.
    void CopyFileBlockwise(const QString &source, const QString &target, QString &problem);

    // True while a copy run is going on.
    bool Running() const { return running_; }

private:
    friend class RunGuard;
    void ShowMenuAt(vcl::TStringGrid *grid, vcl::TPopupMenu *menu, vcl::TMouseButton button, int x, int y);
    void EnablePatternControls(bool enabled);
    // Copies one row of the lists; the row's problem text, or "".
    QString CopyRow(int row, int &answer);
    bool running_ = false;
    // Device and inode of every source file of the list, taken when a run starts.
    std::set<std::pair<quint64, quint64>> sourceIds_;
    // Names in the target folder by their case-folded form, kept during a run.
    QHash<QString, QString> targetNames_;
};

extern TForm9 *Form9;
