// The sheet printer's main window (TMain), the roster columns and the photo lookup.
#pragma once

#include "UserSettings.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

#include <QString>

#include <array>
#include <memory>

namespace spreadsheet {
class WorkbookReader;
}
namespace report {
struct Image;
}

constexpr int kRosterColumnCount = 71;

// The values of one grid row, in the column order of RosterColumns.
using RosterRow = std::array<QString, kRosterColumnCount>;

// One grid column: its header text and the zero-based workbook column that fills it (-1: none).
struct RosterColumn {
    const char *header;
    int workbookColumn;
};
extern const std::array<RosterColumn, kRosterColumnCount> RosterColumns;

// Indexes into a RosterRow.
constexpr int kNameColumn = 1;
constexpr int kIdTypeColumn = 8;
constexpr int kIdNumberColumn = 9;
constexpr int kClassColumn = 23;
constexpr int kEnrolmentColumn = 24;

// The folder in which photos are looked up.
extern QString PhotoFolder;
// The student loaded last (by a grid click or a print run).
extern RosterRow RowValues;

class TMain : public vcl::TForm {
public:
    explicit TMain(vcl::TComponent *owner);
    ~TMain() override;

    vcl::TPanel *Panel1;
    vcl::TButton *Button1;
    vcl::TBitBtn *BitBtn1;
    vcl::TBitBtn *BitBtn2;
    vcl::TImage *Image1;
    vcl::TStringGrid *Sg;
    vcl::TOpenDialog *DlgOpen;
    std::unique_ptr<spreadsheet::WorkbookReader> XLS;

    void FormShow(vcl::TObject *Sender);
    void Button1Click(vcl::TObject *Sender);
    void BitBtn1Click(vcl::TObject *Sender);
    void SgClick(vcl::TObject *Sender);
    void BitBtn2Click(vcl::TObject *Sender);

    void InitGridHeader();
    QString SelectFolder(const QString &Prompt);
    void LoadRowValues(int Row);

    // True while a print run goes on; the window cannot be closed meanwhile.
    bool Printing() const { return printing_; }

private:
    void BuildDesign();
    void FormClose(vcl::TObject *Sender, vcl::TCloseAction &Action);

    bool shown_ = false;
    bool printing_ = false;
};

extern TMain *Main;

// The photo of the student in RowValues: <PhotoFolder>/<number>.Jpg, else
// <PhotoFolder>/<Subfolder>/<number>.Jpg, each name matched without regard to case. Target is
// cleared first and gets the photo when one is found, decoded no larger than needed for the
// view's size or for the sheet's photo box at print resolution; a photo that cannot be decoded
// throws vcl::Exception and leaves Target empty.
void FindStudentPhoto(const QString &Subfolder, vcl::TImage &Target);
void FindStudentPhoto(const QString &Subfolder, report::Image &Target);

// The regular file that FindStudentPhoto takes, or "" when there is none. Every part is looked
// up inside the folder: an empty folder or number, and a part that is "." or "..", holds a
// separator, a NUL or another character no file name may hold, give "". So does a match that
// leads out of the folder through a link.
QString StudentPhotoFile(const QString &folder, const QString &number, const QString &subfolder);
