// Helpers the benchmark programs share: memory readings per case, the generated roster
// workbooks, and the main of a program whose benchmarks need a QApplication.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

// The process's peak resident size since the last ResetPeakRss().
inline double PeakRssMb()
{
    return ResidentMb("VmHWM:");
}

// Starts a new peak reading from what the process holds now. Heap memory that earlier cases
// freed goes back to the system first, so that it does not count as this case's. False when the
// system keeps the old peak.
inline bool ResetPeakRss()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (clear)
        return true;
    static bool told = false;
    if (!told)
        std::fprintf(stderr, "the peak resident size cannot be reset here: peaks include earlier cases\n");
    told = true;
    return false;
}

// The peak memory of one benchmark case. Made first thing in the case (before its data), it
// starts a new peak reading; Report() gives the process's peak during the case (peak_rss_MB)
// and how far it rose above the resident size at the start (case_peak_MB).
class CasePeak {
public:
    CasePeak()
    {
        ResetPeakRss();
        start_ = ResidentMb("VmRSS:");
    }

    void Report(benchmark::State &state) const
    {
        const double peak = PeakRssMb();
        state.counters["peak_rss_MB"] = peak;
        state.counters["case_peak_MB"] = peak - start_;
    }

private:
    double start_ = 0;
};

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

// Runs the benchmarks the command line asks for inside a QApplication (offscreen unless
// QT_QPA_PLATFORM says otherwise); prepare runs once before the first of them.
inline int RunWithApplication(int argc, char **argv, const std::function<void()> &prepare = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
