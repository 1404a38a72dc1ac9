// The roster hand-over: the import worker's rows written into the roster grid.
#include "Forms.h"
#include "RosterTransfer.h"

using namespace vcl;

void TForm1::WMRosterTransfer(const QString &command)
{
    if (command == QLatin1String("OpenFileMapping")) {
        // A run that ended before it closed leaves the old block held: it is let go first.
        RosterView.Reset();
        RosterMapping = win32::NamedBlock::Open(RosterBlockName());
        RosterView = win32::BlockView::Map(RosterMapping, kRosterBlockSize);
        ShowForm();
    } else if (command == QLatin1String("ReadMapping")) {
        if (!RosterView)
            return;
        QStringList texts;
        const int n = ReadRosterRow(RosterView.Data(), texts);
        if (n < 0 || n > kRosterMaxRow)
            return;
        TStringGrid *grid = StringGrid1;
        if (grid->RowCount() <= n + 1)
            grid->SetRowCount(n + 1);
        grid->SetCell(0, n, QString::number(n));
        for (int c = 1; c <= kRosterFieldCount; ++c)
            grid->SetCell(c, n, texts[c - 1]);
        if (grid->RowCount() > n + 2)
            grid->SetRowCount(n + 2);
        // New titles: no student of the previous roster stays under them.
        if (n == 0 && grid->RowCount() > 1) {
            for (int c = 0; c < grid->ColCount(); ++c)
                grid->SetCell(c, 1, QString());
        }
    } else if (command == QLatin1String("CloseMapping")) {
        RosterView.Reset();
        RosterMapping.reset();
    }
}
