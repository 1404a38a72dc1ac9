// The import form "导入信息表" (excelopen): the ministry template, the own template and the
// universal import with its preview grid.
#pragma once

#include "ImportWorker.h"
#include "WindowDesign.h"

#include "vcl/ComCtrls.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

#include <QImage>
#include <QString>

class Texcelopen : public vcl::TForm {
public:
    explicit Texcelopen(vcl::TComponent *owner);

    vcl::TPageControl *RzPageControl1;
    // Ministry template.
    vcl::TTabSheet *TabSheet1;
    vcl::TScrollBox *ScrollBox1;
    vcl::TImage *Image1;
    vcl::TLabel *Label3;
    vcl::TLabel *Label2;
    vcl::TButton *Button1;
    vcl::TButton *Button2;
    // Own template.
    vcl::TTabSheet *TabSheet2;
    vcl::TLabel *Label4;
    vcl::TButton *Button3;
    vcl::TButton *Button4;
    // Universal import.
    vcl::TTabSheet *TabSheet3;
    vcl::TGroupBox *GroupBox1;
    vcl::TCheckBox *CheckBox1;
    vcl::TEdit *Edit7;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TSpinEdit *SpinEdit2;
    vcl::TSpinEdit *SpinEdit3;
    vcl::TSpinEdit *SpinEdit4;
    vcl::TSpinEdit *SpinEdit5;
    vcl::TSpinEdit *SpinEdit6;
    vcl::TSpinEdit *SpinEdit7;
    vcl::TGroupBox *GroupBox2;
    vcl::TCheckBox *CheckBox2;
    vcl::TEdit *Edit8;
    vcl::TSpinEdit *SpinEdit8;
    vcl::TSpinEdit *SpinEdit9;
    vcl::TSpinEdit *SpinEdit10;
    vcl::TSpinEdit *SpinEdit11;
    vcl::TSpinEdit *SpinEdit12;
    vcl::TSpinEdit *SpinEdit13;
    vcl::TSpinEdit *SpinEdit14;
    vcl::TStringGrid *StringGrid1;
    vcl::TLabel *Label12;
    vcl::TButton *Button7;
    vcl::TButton *Button5;
    vcl::TButton *Button8;
    vcl::TButton *Button6;
    vcl::TOpenDialog *OpenDialog1;

    void FormCreate(vcl::TObject *sender);
    void FormDestroy(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void Button4Click(vcl::TObject *sender);
    void Button5Click(vcl::TObject *sender);
    void Button6Click(vcl::TObject *sender);
    void Button7Click(vcl::TObject *sender);
    void Button8Click(vcl::TObject *sender);
    void CheckBox1Click(vcl::TObject *sender);
    void CheckBox2Click(vcl::TObject *sender);

    void LoadImportSettings(const QString &path);
    void SaveImportSettings(const QString &path);

private:
    void BuildTemplateTab();
    void BuildOwnTab();
    void BuildUniversalTab();
    // Fills cellbiao from a universal group (1 or 2).
    void FillFromGroup(int group);
    // Shows the progress window and starts a worker with a copy of cellbiao.
    void StartImport(const QString &file, int mode);
    // "导入" and "测试" of the universal tab.
    void StartUniversal(int mode);
};

extern Texcelopen *excelopen;

// The picture of the ministry template's first rows shown on the first tab.
QImage TemplatePicture();
