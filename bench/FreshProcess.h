// Runs a benchmark program again as a fresh child process and reads the figures it prints:
// for what only a new process shows (start-up, the first use of anything after it).
#pragma once

#include "BenchSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The flag that makes a benchmark program run as the child.
inline const char *ChildFlag()
{
    return "--fresh-child";
}

// What the parent tells a child: argv = program, flag, start time, workbook, number of later
// imports. False when the arguments are short.
struct ChildArguments {
    double spawned = 0;
    QString workbook;
    int later = 0;
};
inline bool ReadChildArguments(int argc, char **argv, ChildArguments &into)
{
    if (argc < 5)
        return false;
    into.spawned = std::atof(argv[2]);
    into.workbook = QString::fromLocal8Bit(argv[3]);
    into.later = std::atoi(argv[4]);
    return true;
}

// The monotonic clock in milliseconds; the same clock in every process of the machine.
inline double MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The one-minute load average of the machine.
inline double LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// A child prints one "name value" line per figure.
inline void PrintFigure(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

// Lets the windows handle what is posted to them, painting included.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Waits until the window is on the screen and drawn, as the operator sees it before a click: on
// a desktop the window system answers the show later (five seconds at most).
inline void WaitUntilShown(QWidget *window)
{
    QElapsedTimer clock;
    clock.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Settle();
}

// What the process has used so far: CPU time of all its threads and page faults.
struct Usage {
    double cpuMs = 0;
    double faults = 0;

    static Usage Now()
    {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        Usage u;
        u.cpuMs = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3
            + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
        u.faults = double(r.ru_minflt + r.ru_majflt);
        return u;
    }
};

// A child's figures of one import: "first" or "later", wall time, CPU time, page faults.
inline void PrintImport(bool first, double wallMs, const Usage &before)
{
    const Usage after = Usage::Now();
    PrintFigure(first ? "first_ms" : "later_ms", wallMs);
    PrintFigure(first ? "first_cpu_ms" : "later_cpu_ms", after.cpuMs - before.cpuMs);
    PrintFigure(first ? "first_faults" : "later_faults", after.faults - before.faults);
}

// Starts this program as a child with ChildFlag(), the start time and the given arguments;
// gives the figures it printed, or an empty map when it failed (the reason in *error).
inline std::map<std::string, std::vector<double>> RunChild(const QStringList &arguments, QString *error)
{
    std::map<std::string, std::vector<double>> figures;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all{QString::fromLatin1(ChildFlag()), QString::number(MonotonicMs(), 'f', 3)};
    all << arguments;
    child.start(QCoreApplication::applicationFilePath(), all);
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        *error = QStringLiteral("the child process failed: ") + child.errorString();
        return {};
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        bool ok = false;
        const double v = parts.size() == 2 ? parts[1].toDouble(&ok) : 0;
        if (ok)
            figures[parts[0].toStdString()].push_back(v);
    }
    return figures;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One benchmark case of fresh processes: each iteration starts a child that starts the program,
// imports once ("first_ms") and then again ("later_ms", several), and reports what it printed.
// The iteration's time is the first import's; the counters are medians over the children.
inline void FreshImportCase(benchmark::State &state, const QStringList &arguments)
{
    std::vector<double> first, later, startup, load;
    std::map<std::string, std::vector<double>> usage;
    for (auto _ : state) {
        load.push_back(LoadAverage());
        QString error;
        const auto figures = RunChild(arguments, &error);
        if (figures.count("first_ms") == 0 || figures.count("later_ms") == 0) {
            state.SkipWithError(error.isEmpty() ? "the child printed no import times" : qPrintable(error));
            return;
        }
        first.push_back(figures.at("first_ms").front());
        // The later imports of one child: their median.
        later.push_back(Median(figures.at("later_ms")));
        for (const char *name : {"first_cpu_ms", "later_cpu_ms", "first_faults", "later_faults"})
            if (figures.count(name))
                usage[name].push_back(Median(figures.at(name)));
        if (figures.count("startup_ms"))
            startup.push_back(figures.at("startup_ms").front());
        state.SetIterationTime(first.back() / 1e3);
    }
    const double f = Median(first), l = Median(later);
    state.counters["first_ms"] = f;
    state.counters["later_ms"] = l;
    state.counters["ratio"] = l > 0 ? f / l : 0;
    state.counters["startup_ms"] = Median(startup);
    state.counters["load"] = Median(load);
    for (const auto &u : usage)
        state.counters[u.first] = Median(u.second);
}

// The folder main() wrote the benchmark workbooks to; empty when they could not be written.
inline QString &WorkbookFolder()
{
    static QString folder;
    return folder;
}

// The case of a fresh-process benchmark that imports the 3,000-student .xls roster, once and
// then three times more.
inline void FreshRosterImportCase(benchmark::State &state)
{
    const QString path =
        WorkbookFolder().isEmpty() ? QString() : QDir(WorkbookFolder()).filePath(QStringLiteral("bench_roster.xls"));
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        state.SkipWithError("benchmark workbooks could not be written (python3-xlwt, python3-openpyxl)");
        return;
    }
    FreshImportCase(state, {path, QStringLiteral("3")});
}

// main() of a fresh-process benchmark program: `child` when the program runs as the child, else
// the benchmarks, with the workbooks written into a temporary folder first (`prepare` is given
// that folder before they are written).
inline int FreshImportMain(int argc, char **argv, int (*child)(int, char **),
                           const std::function<void(const QString &)> &prepare = {})
{
    if (argc > 1 && std::strcmp(argv[1], ChildFlag()) == 0)
        return child(argc, argv);
    std::unique_ptr<QTemporaryDir> dir;
    return RunWithApplication(argc, argv, [&] {
        dir = std::make_unique<QTemporaryDir>();
        if (prepare)
            prepare(dir->path());
        if (dir->isValid() && WriteBenchWorkbooks(dir->path()))
            WorkbookFolder() = dir->path();
    });
}

} // namespace bench
