// The missing-photo list "未照学生统计" (TForm4).
#pragma once

#include "WindowDesign.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

#include <QStringList>

#include <memory>

class QPrinter;

// The list of the roster's students whose photo flag (column 5) is exactly "否", in grid order,
// after the two header lines.
QStringList BuildMissingPhotoList(const vcl::TStringGrid &roster);

class TForm4 : public vcl::TForm {
public:
    explicit TForm4(vcl::TComponent *owner);
    ~TForm4() override;
    vcl::TLabel *Label1;
    vcl::TMemo *Memo1;
    vcl::TButton *Button1;
    vcl::TButton *Button3;
    vcl::TButton *Button2;
    vcl::TButton *Button4;
    vcl::TSaveDialog *SaveDialog1;
    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void Button4Click(vcl::TObject *sender);

private:
    // The memo's lines as printed and saved: a final line break ends the last line.
    QStringList MemoLines();
    QPrinter &Printer();
    std::unique_ptr<QPrinter> printer_;
};

extern TForm4 *Form4;
