// config.ini read as the dialog and the command line read it: once, then every key from
// memory. A 64 MB file (a clinic's file grown by hand, or garbage) must not delay the dialog.
#include "platform/settings/connection_settings.h"
#include "platform/settings/ini_file.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// `megabytes` of other sections and keys, with [setting] at the end (the worst place).
QString bigIni(QTemporaryDir& dir, int megabytes)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return path;
    const QByteArray line = "key_of_another_program = a value of some length, ก ข ค\n";
    QByteArray block;
    for (int i = 0; i < 1000; ++i) {
        if (i % 100 == 0)
            block += "[section" + QByteArray::number(i) + "]\n";
        block += line;
    }
    for (qint64 written = 0; written < qint64(megabytes) << 20; written += block.size())
        f.write(block);
    f.write("[setting]\nserver=10.0.0.1\ndatabase=hosxp_pcu\nusername=u\nport=3306\n");
    return path;
}

void BM_LoadConnectionSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = bigIni(dir, int(state.range(0)));
    for (auto _ : state) {
        const settings::LoadedSettings s = settings::loadConnectionSettings(path);
        benchmark::DoNotOptimize(s.values.port);
    }
}
BENCHMARK(BM_LoadConnectionSettings)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}   // namespace

int main(int argc, char** argv)
{
    qputenv("MIDRAS_NO_KEYCHAIN", "1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
