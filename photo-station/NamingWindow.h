// The naming window "命名设置" (TForm12) and the photo name built from the roster.
#pragma once

#include "WindowDesign.h"
#include "MainWindow.h"
#include "PhotoName.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm12 : public vcl::TForm {
public:
    explicit TForm12(vcl::TComponent *owner);
    vcl::TPanel *Panel1;
    vcl::TPanel *Panel2;
    vcl::TGroupBox *GroupBox1;
    vcl::TGroupBox *GroupBox2;
    vcl::TStringGrid *StringGrid1;
    vcl::TStringGrid *StringGrid2;
    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label6, *Label7, *Label9;
    vcl::TLabel *Label5;
    vcl::TLabel *Label8;
    vcl::TEdit *Edit1;
    vcl::TEdit *Edit2;
    vcl::TCheckBox *CheckBox1;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TButton *Button1;
    vcl::TButton *Button3;

    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void StringGrid1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void StringGrid2MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void Button1Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void SpinEdit1Change(vcl::TObject *sender);

    // The probe column as the box reads: its text as a decimal number, the box's minimum when the
    // text is empty or no number.
    int ProbeColumn() const;

private:
    void RuleGridMouseDown(vcl::TStringGrid *grid, NamingSlot *work, int &counter, vcl::TLabel *preview,
                           const QString &separator, vcl::TMouseButton button, int x, int y);
};

// Builds the proposed photo file name from the roster grid's current row by naming rule 1, or by
// rule 2 when the data rule 1 needs is missing, and writes it into Form1->Edit1. May ask about
// empty rule-2 parts. The name is not checked here: see ProposedNameIsValid. PhotoNameForRow
// does the work.
void BuildPhotoName();

// True when the name in Form1->Edit1 may be joined with the photo folder (PhotoNameMayBeJoined):
// one plain file name, or empty (no name: the save refuses it with its own message).
// False for anything that could leave the folder or is no file name ("../x.JPG", "a/b.JPG", ...).
bool ProposedNameIsValid();

// ProposedNameIsValid, and when it fails the message "文件名不合法:" + the name.
bool CheckProposedName();

// Working copies of Form1->strname1 and strname2 that the clicks edit; "确定" copies them back.
extern NamingSlot workname1[6];
extern NamingSlot workname2[6];
// Click counters of the two rules.
extern int clickcount1;
extern int clickcount2;

extern TForm12 *Form12;
