// Benchmark of the settings file: the 50 reads of the photo station's start and the writes of a save.
#include "vcl/IniFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The start of the photo station: 50 keys read from a settings file of three sections.
static void BM_IniStartupReads(benchmark::State &state)
{
    QTemporaryDir tmp;
    vcl::TIniFile ini(tmp.filePath("mysetfile.ini"));
    const QString program = QString::fromUtf8("程序参数");
    const QString mouse = QString::fromUtf8("鼠标参数");
    const QString dll = QString::fromUtf8("DLL信息");
    for (int i = 0; i < 18; ++i)
        ini.WriteInteger(dll, QStringLiteral("ex.SpinEdit%1.Value").arg(i), i);
    for (int i = 0; i < 26; ++i)
        ini.WriteString(program, QStringLiteral("m1.Edit%1.Text").arg(i),
                        QString::fromUtf8("/home/用户/照片/%1").arg(i));
    for (int i = 0; i < 24; ++i)
        ini.WriteInteger(mouse, QStringLiteral("strname1[%1].col").arg(i), -1);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 26; ++i)
            sum += ini.ReadString(program, QStringLiteral("m1.Edit%1.Text").arg(i), "").size();
        for (int i = 0; i < 24; ++i)
            sum += ini.ReadInteger(mouse, QStringLiteral("strname1[%1].col").arg(i), 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IniStartupReads)->Unit(benchmark::kMillisecond);

// One key written: the whole file rewritten through a temporary file.
static void BM_IniWrite(benchmark::State &state)
{
    QTemporaryDir tmp;
    vcl::TIniFile ini(tmp.filePath("mysetfile.ini"));
    const QString program = QString::fromUtf8("程序参数");
    for (int i = 0; i < 50; ++i)
        ini.WriteInteger(program, QStringLiteral("key%1").arg(i), i);
    int n = 0;
    for (auto _ : state) {
        ini.WriteInteger(program, QStringLiteral("key%1").arg(n % 50), n);
        ++n;
    }
}
BENCHMARK(BM_IniWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
