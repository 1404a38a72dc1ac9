// The print run of the sheet printer: one record sheet per selected student, or a preview.
#include "MainWindow.h"

#include "RecordSheet.h"

#include <QDate>

#include <algorithm>

using namespace vcl;

namespace {

// Keeps the controls that could start another run disabled, and the window open, for the
// length of a print run, however it ends; a run of direct prints ends with it.
class PrintRun {
public:
    PrintRun(TMain *form, bool &printing) : form_(form), printing_(printing)
    {
        printing_ = true;
        Set(false);
    }
    ~PrintRun()
    {
        if (direct_)
            QR->EndRun();
        Set(true);
        printing_ = false;
    }
    // One printer and one progress window for every sheet of the run.
    void StartDirectPrints(int sheets)
    {
        QR->StartRun(sheets, form_->Widget());
        direct_ = true;
    }
    // Cancel in the progress window ends the run before the next sheet.
    bool Cancelled() { return direct_ && QR->RunCancelled(); }

private:
    void Set(bool enabled)
    {
        form_->Button1->SetEnabled(enabled);
        form_->BitBtn1->SetEnabled(enabled);
        form_->Sg->SetEnabled(enabled);
        form_->BitBtn2->SetEnabled(enabled);
    }
    TMain *form_;
    bool &printing_;
    bool direct_ = false;
};

} // namespace

void TMain::BitBtn2Click(TObject *)
{
    PrintRun run(this, printing_);
    const TGridRect selection = Sg->Selection();
    const int top = std::max(selection.Top, Sg->FixedRows());
    const int bottom = std::min(selection.Bottom, Sg->RowCount() - 1);
    const int count = bottom - top + 1;
    if (count > 1)
        run.StartDirectPrints(count);
    for (int row = top; row <= bottom; ++row) {
        if (run.Cancelled())
            break;
        if (Sg->Cell(kNameColumn, row).isEmpty())
            continue;
        LoadRowValues(row);
        FillRecordSheet(*QR, QStringList(RowValues.begin(), RowValues.end()), QImage(), QDate::currentDate());
        FindStudentPhoto(RowValues[kEnrolmentColumn], QR->QRImage1());
        if (count > 1)
            QR->DirectPrint(Widget());
        else
            QR->ShowPreview(Widget());
    }
}
