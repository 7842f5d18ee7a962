// Loading a 200-key configuration through the INI layer, one Ini_ReadString per key, as a
// configuration load does. Goal: under 20 ms for the whole load. Prints the figure, then the
// Google Benchmark details.
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "util/ini_store.h"
#include "util/tool.h"

namespace {

constexpr int Keys = 200;

struct Fixture {
    QTemporaryDir dir;
    QString file;
    QStringList keys;

    Fixture()
    {
        file = dir.filePath(QStringLiteral("Config_Line1.ini"));
        QByteArray text = "[ProductionConfig]\r\n";
        for (int i = 0; i < Keys; ++i) {
            const QString key = QStringLiteral("Item_%1_Name").arg(i);
            keys << key;
            text += key.toLower().toUtf8() + " = value of item " + QByteArray::number(i)
                    + " with some text 100%% done\r\n";
        }
        text += "\r\n[Visible]\r\n";
        for (int i = 0; i < 92; ++i)
            text += "item_" + QByteArray::number(i) + " = 1\r\n";
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    qint64 loadAll() const
    {
        qint64 chars = 0;
        for (const QString& key : keys)
            chars += Ini_ReadString(QStringLiteral("ProductionConfig"), key, QString(), file).size();
        return chars;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Load200Keys_FirstRead(benchmark::State& state)
{
    for (auto _ : state) {
        IniStore::clearCache();
        benchmark::DoNotOptimize(fixture().loadAll());
    }
}
BENCHMARK(BM_Load200Keys_FirstRead)->Unit(benchmark::kMillisecond);

void BM_Load200Keys_Again(benchmark::State& state)
{
    fixture().loadAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture().loadAll());
}
BENCHMARK(BM_Load200Keys_Again)->Unit(benchmark::kMillisecond);

void BM_SetOneKey(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
        Ini_SetString(QStringLiteral("ProductionConfig"), QStringLiteral("sn_begin"), QString::number(++i),
                      fixture().file);
}
BENCHMARK(BM_SetOneKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The station has read its registry and settings before a configuration load: warm up the
    // process the same way, on another file.
    {
        QTemporaryDir warm;
        const QString other = warm.filePath(QStringLiteral("registry.ini"));
        Ini_SetString(QStringLiteral("SOFTWARE\\Zentrova"), QStringLiteral("iConfig"), QStringLiteral("dword:0"), other);
        Ini_ReadString(QStringLiteral("SOFTWARE\\Zentrova"), QStringLiteral("iConfig"), QString(), other);
    }
    const auto timeLoad = [] {
        QElapsedTimer timer;
        timer.start();
        const qint64 chars = fixture().loadAll();
        return chars > 0 ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
    };
    // Right after the file was written (every call re-reads and compares the bytes), then once
    // the file has settled (parsed once, then served from the cache).
    const double fresh = timeLoad();
    QThread::msleep(300);
    IniStore::clearCache();
    const double settled = timeLoad();
    std::printf("INI load of %d keys, one Ini_ReadString per key (goal < 20 ms total):\n"
                "  file just written: %.3f ms\n  file settled:      %.3f ms\n",
                Keys, fresh, settled);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
