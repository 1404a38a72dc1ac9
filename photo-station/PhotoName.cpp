// The photo file name built from one roster row by the two naming rules, without any window.
#include "PhotoName.h"

#include "win32/FileNames.h"

namespace {

const QString kExtension = QStringLiteral(".JPG");

QString BuildName(const NamingRules &rules, const QStringList &cells, const EmptyPartQuestion &ask,
                  bool &declined)
{
    // value() gives "" past the end, so a short row reads as empty cells.
    auto cell = [&](int c) { return cells.value(c); };

    QString name;
    bool useRule2 = false;
    for (int i = 0; i < 6; ++i) {
        const NamingSlot &s = rules.rule1[i];
        if (!SlotIsPart(s))
            continue;
        // With anyEmpty each part's own cell is probed, else the same probe column for every part,
        // so an empty probe column sends even a full row to rule 2; a rule 1 without parts yields
        // "" and never reaches rule 2.
        const QString probe = rules.anyEmpty ? cell(s.col + 1) : cell(rules.probeColumn);
        if (probe.isEmpty()) {
            useRule2 = true;
            break;
        }
        // ".JPG" follows only the part at index 5.
        name += cell(s.col + 1) + (i < 5 ? rules.separator1 : kExtension);
    }
    if (!useRule2)
        return name;

    name.clear();
    for (int j = 0; j < 6; ++j) {
        const NamingSlot &s = rules.rule2[j];
        if (!SlotIsPart(s))
            continue;
        const QString part = cell(s.col + 1);
        if (!part.isEmpty()) {
            name += part + (j < 5 ? rules.separator2 : kExtension);
            continue;
        }
        QString question = QStringLiteral("提示:\r第") + QString::number(s.col + 1) +
                           QStringLiteral("列为空,继续此项操作吗?");
        if (!rules.anyEmpty && j == 5)
            question += QStringLiteral("11");
        if (!ask(question)) {
            declined = true;
            return QString();
        }
        // An accepted empty part adds only its separator: parts A, empty, B in slots 3 to 5 with
        // "_" give "A__B.JPG".
        name += j < 5 ? rules.separator2 : rules.separator2 + kExtension;
    }
    return name;
}

} // namespace

bool SlotIsPart(const NamingSlot &slot)
{
    return slot.sunxu >= 1 && slot.sunxu <= 6 && slot.col >= 0 && slot.col <= 5;
}

PhotoName PhotoNameForRow(const NamingRules &rules, const QStringList &cells, const QString &folder,
                          const EmptyPartQuestion &ask)
{
    PhotoName out;
    bool declined = false;
    out.name = BuildName(rules, cells, ask, declined);
    // A declined name stays empty and still gets a path; only an invalid name returns without one.
    if (declined) {
        out.refusal = PhotoNameRefusal::Declined;
    } else if (!PhotoNameMayBeJoined(out.name)) {
        out.refusal = PhotoNameRefusal::InvalidName;
        out.message = QStringLiteral("文件名不合法:") + out.name;
        return out;
    }
    out.path = win32::JoinPath(folder, out.name);
    return out;
}

bool PhotoNameMayBeJoined(const QString &name)
{
    return name.isEmpty() || win32::IsValidFileName(name);
}
