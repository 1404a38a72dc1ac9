#pragma once

// Helpers the benchmark programs share: memory readings and the generated roster workbooks.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// A size field of /proc/self/status ("VmRSS:", "VmHWM:") in MB.
inline double ResidentMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

inline double PeakRssMb()
{
    return ResidentMb("VmHWM:");
}

// Starts a new peak reading.
inline void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes bench_roster.xls and bench_roster.xlsx (3,000 students, 72 columns) into the folder with
// the fixture script; false when it could not.
inline bool WriteBenchWorkbooks(const QString &folder)
{
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(
        QStringLiteral("../tests/fixtures/make_fixtures.py"));
    const std::string command = "/usr/bin/python3 '" + QDir::cleanPath(script).toStdString() + "' --bench '" +
                                folder.toStdString() + "'";
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "could not write the benchmark workbooks: %s\n", command.c_str());
    return false;
}

} // namespace bench
