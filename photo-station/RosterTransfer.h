// The roster hand-over block between the import worker and the main window.
#pragma once

// The roster hand-over block between the import worker and the main window: one row at a time,
// 1540 bytes, little-endian. Offset 0: the row number (signed 32 bits, 0 = the title row); then
// six text fields of 256 bytes each (name, sex, identity-card number, class, photo flag, school
// code), each a length byte and that many GB18030 bytes.

#include "win32/MainThread.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

constexpr int kRosterBlockSize = 1540;
constexpr int kRosterFieldCount = 6;
constexpr int kRosterTextBytes = 255;
// Highest row a hand-over may name: the last row of the largest sheet, plus the title row.
constexpr int kRosterMaxRow = 1048577;
// The window message of the hand-over; its parameter is the command text.
constexpr unsigned WM_ROSTERTRANSFER = win32::WM_USER + 5;

QString RosterBlockName();

// The first bytes of a GB18030 text that fit in maxBytes, never ending inside a character.
QByteArray CutGb18030(const QByteArray &bytes, int maxBytes);

// Writes one row into the block: the row number and the six texts (missing ones empty), each
// cut to 255 bytes at a character boundary. Bytes after a text's end are left as they were.
void WriteRosterRow(unsigned char *block, int row, const QStringList &texts);
// Reads the row number and the six texts of the block.
int ReadRosterRow(const unsigned char *block, QStringList &texts);
