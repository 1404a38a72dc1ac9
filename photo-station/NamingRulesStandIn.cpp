// Stands in for the naming rules until they are merged; delete this file then.
// Rule 1 while all its roster cells are filled, else rule 2, parts in slot order, ".JPG" at the end.
#include "Forms.h"
#include "Unit1Crop.h"

namespace {

bool BuildByRule(const NamingSlot *rule, const QString &separator, int row, QString &name)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i) {
        if (rule[i].sunxu == 0 || rule[i].col < 0 || rule[i].col > 5)
            continue;
        const QString cell = Form1->StringGrid1->Cell(rule[i].col + 1, row);
        if (cell.isEmpty())
            return false;
        parts << cell;
    }
    name = parts.isEmpty() ? QString() : parts.join(separator) + QStringLiteral(".JPG");
    return true;
}

} // namespace

void BuildPhotoName()
{
    const int row = Form1->StringGrid1->CurrentRow();
    QString name;
    if (!BuildByRule(Form1->strname1, Form12->Edit1->Text(), row, name))
        BuildByRule(Form1->strname2, Form12->Edit2->Text(), row, name);
    Form1->Edit1->SetText(name);
}
