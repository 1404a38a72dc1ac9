// The photo file name built from one roster row by the two naming rules, without any window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One part of a naming rule: the roster column (0 to 5, -1 when the slot is free) and the
// order in which it was clicked.
struct NamingSlot {
    int col = -1;
    int sunxu = 0;
};

// True when the slot is a part of its rule: it has an order number 1 to 6 and names a roster
// column 0 to 5. Other values (a damaged settings file) make a free slot.
bool SlotIsPart(const NamingSlot &slot);

// The two naming rules and their options as the naming window holds them.
struct NamingRules {
    NamingSlot rule1[6];
    NamingSlot rule2[6];
    QString separator1;
    QString separator2;
    // Rule 2 as soon as any rule-1 part is empty; otherwise when the probe column is empty.
    bool anyEmpty = false;
    // Roster grid column probed when anyEmpty is false (1 to 6 counted from the left).
    int probeColumn = 1;
};

// Asked about an empty rule-2 part; true when the operator answers Yes.
using EmptyPartQuestion = std::function<bool(const QString &question)>;

enum class PhotoNameRefusal {
    None,
    // An empty rule-2 part was not accepted: the name is empty, the crop goes on and the save
    // refuses it.
    Declined,
    // The name is no plain file name: the crop stops with the message.
    InvalidName,
};

struct PhotoName {
    // The proposed name as the name box shows it, also when it is refused as a file name.
    QString name;
    PhotoNameRefusal refusal = PhotoNameRefusal::None;
    // "文件名不合法:" + name for an invalid name, "" otherwise.
    QString message;
    // The folder joined with the name; "" for an invalid name.
    QString path;
};

// Builds the name from the cells of one roster row (index = roster grid column; a column
// beyond the list reads as "") by rule 1, or by rule 2 when the data rule 1 needs is missing.
// Each empty rule-2 part is put to ask, in rule order, until one is not accepted.
PhotoName PhotoNameForRow(const NamingRules &rules, const QStringList &cells, const QString &folder,
                          const EmptyPartQuestion &ask);

// True when a proposed name may be joined with the photo folder: one plain file name, or empty
// (no name: the save refuses it with its own message).
bool PhotoNameMayBeJoined(const QString &name);
