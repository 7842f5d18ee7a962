// FT1 on eight disks and on one disk, pressed through the real main window (offscreen) on the
// station folder as built, with the bench at time scale 0: the waits that remain are the run's
// own (two seconds after each download, the one-second result poll). A zero-period timer on the
// window thread records every turn of the event loop during the eight-disk run.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/dlg_main_ctl.h"
#include "production/tab_mp.h"
#include "station_fixture.h"
#include "util/program_info.h"

namespace {

const QString Built = QStringLiteral(ZENTROVA_STATION_DIR);

QByteArray ReadBuilt(const QString& relative)
{
    QFile f(Built + "/" + relative);
    if (!f.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
    return f.readAll();
}

bool Bench(StationFixture& station, const QStringList& args)
{
    QProcess tool;
    tool.start(Built + "/zentrova-bench", QStringList{"--bench", station.path("Resource/bench.json")} + args);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

QByteArray LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

int PresentDisks()
{
    int n = 0;
    for (int port = 0; port < MaxPorts; ++port)
        n += ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0;
    return n;
}

int PassedPorts(MainWindow& w)
{
    int n = 0;
    for (int port = 0; port < MaxPorts; ++port) {
        auto* status = w.findChild<QWidget*>(QStringLiteral("mp_status_%1").arg(port));
        n += status && status->property("text").toString() == QStringLiteral("PASS");
    }
    return n;
}

// Presses Start and returns the seconds until the run has ended; gaps receives the wall time
// between consecutive event-loop turns (ms) when given.
double TimedRun(MainWindow& w, std::vector<double>* gaps)
{
    QElapsedTimer clock;
    QElapsedTimer turn;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (gaps)
            gaps->push_back(turn.nsecsElapsed() / 1e6);
        turn.restart();
    });
    clock.start();
    turn.start();
    if (gaps)
        probe.start();
    w.on_mp_btnstart_clicked();
    StationFixture::waitFor([] { return !ProgramInfo.Thread_Running.load(); }, 120000);
    probe.stop();
    return clock.nsecsElapsed() / 1e9;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::ceil(p * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    StationFixture station(StationFixture::WithoutConfig);
    QString config = QString::fromLocal8Bit(ReadBuilt("Demo_Corvin.ini"));
    config.replace(QStringLiteral("log_folder = Fixed-Path"), QStringLiteral("log_folder = Logs"));
    station.addConfigFile("Demo_Corvin.ini", config);
    station.addResourceFile("bench.json", ReadBuilt("Resource/bench.json"));
    for (const QString& name : QDir(Built + "/FW_Demo").entryList(QDir::Files))
        station.addFile("FW_Demo/" + name, ReadBuilt("FW_Demo/" + name));
    if (!Bench(station, {"scale", "0"})) {
        std::fprintf(stderr, "zentrova-bench failed\n");
        return 1;
    }

    MainWindow* w = station.makeWindow();
    w->AppRunTimer->setInterval(20);
    if (PresentDisks() != 8) {
        std::fprintf(stderr, "the bench did not give eight disks\n");
        return 1;
    }
    // FT1 from the boot ROM: a programmer and an RDT download, two seconds after each, and the
    // first poll tick after the last worker.
    const double floor = 2 * 2.0 + 1.0;

    std::vector<double> gaps;
    const double eight = TimedRun(*w, &gaps);
    const int eightPassed = PassedPorts(*w);

    Bench(station, {"reset"});
    for (int portId = 2; portId <= 8; ++portId)
        Bench(station, {"remove", QString::number(portId)});
    TAB_Mp::mp_btnscan_clicked(*w);
    if (PresentDisks() != 1) {
        std::fprintf(stderr, "the bench did not give one disk\n");
        return 1;
    }
    const double one = TimedRun(*w, nullptr);
    const int onePassed = PassedPorts(*w);

    std::printf("FT1 eight disks: %.3f s (%d PASS), one disk: %.3f s (%d PASS), floor %.1f s\n", eight, eightPassed,
                one, onePassed, floor);
    std::printf("eight / one disk:            %.4f (goal <= 1.03)\n", eight / one);
    std::printf("eight disks / floor:         %.4f (goal <= 1.02)\n", eight / floor);
    std::printf("one disk / floor:            %.4f (goal <= 1.02)\n", one / floor);
    std::printf("event-loop gaps, %zu turns:   p99 %.2f ms (goal <= 16), max %.2f ms (goal <= 50)\n", gaps.size(),
                Percentile(gaps, 0.99), gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    // Gaps grow with other processes on a loaded machine: the load average tells.
    std::printf("load average during the runs: %s\n", LoadAverage().constData());
    station.closeWindow();
    return 0;
}
