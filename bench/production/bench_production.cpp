// FT1 on eight disks and on one disk, pressed through the real main window (offscreen) on the
// station folder as built, at two time scales of the bench: 0, where only the station's own waits
// remain, and one where the device timings dominate. Prints every figure with its goal and exits
// with 1 when a goal is missed.
//
// - Stall: a 16 ms frame timer on the window thread records how late each frame comes, from the
//   press of Start through the run, its closing turn and the writing of its reports, to half a
//   second after the last report. Goal: no frame later than 50 ms, at most 1 % of the frames
//   later than 16 ms (a frame missed).
// - Run time: from Start to the last port's result (seen by a sampler thread within a
//   millisecond) and to the end of the run (the window leaves the running condition). Goals:
//   eight disks / one disk <= 1.03, and run / floor <= 1.02, where the floor is the bench's own
//   device timings plus the waits the station must make, printed with its parts.
//
// By default the station folder is in memory and every flush of the station takes 4 ms more (the
// slow_flush library, preloaded), as on a disk whose flush takes about 4 ms. Options:
//   --flush-us N   the added flush time in microseconds (0: none)
//   --disk         the station folder on this machine's disk, flushes as they are
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/dlg_main_ctl.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "reports/mp_report_queue.h"
#include "station_fixture.h"
#include "util/program_info.h"

namespace {

const QString Built = QStringLiteral(ZENTROVA_STATION_DIR);
constexpr double FrameMs = 16;
constexpr double StallGoalMs = 50;
constexpr double LateShareGoal = 0.01;
constexpr double ScaleGoal = 1.03;
constexpr double FloorGoal = 1.02;
// The station waits this long after each download for the disk to come up (device/middle_io).
constexpr double WaitAfterDownloadS = 2.0;
constexpr double PollS = 1.0;
// Simulated seconds of the bench used here; FT1 from the boot ROM downloads twice, and each
// download returns once the disk answers again.
constexpr double DownloadS = 3.0;
constexpr double ReenumerateS = 2.0;
constexpr int Downloads = 2;
// Device time 9.7 s: the last result comes 0.3 s before a poll tick, so the end of the run meets
// the last disks' reports still being written, as real disks' timings fall anywhere between ticks.
constexpr double DeviceScale = 0.97;

bool g_missed = false;

void Figure(const char* what, double value, const char* unit, const char* goalText, bool met)
{
    std::printf("  %-46s %10.4f %-3s goal %-10s %s\n", what, value, unit, goalText, met ? "met" : "MISSED");
    g_missed = g_missed || !met;
}

QByteArray LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

QByteArray ReadBuilt(const QString& relative)
{
    QFile f(Built + "/" + relative);
    if (!f.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
    return f.readAll();
}

// The median time of one flush of a small file in folder, in seconds.
double MeasureFlush(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + "/flush-probe");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    std::vector<double> times;
    QElapsedTimer t;
    for (int i = 0; i < 21; ++i) {
        if (::write(fd, "x", 1) != 1)
            break;
        t.start();
        // Past the preloaded delay: this is the disk's own flush.
        ::syscall(SYS_fsync, fd);
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    ::close(fd);
    ::unlink(path.constData());
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

class Bench {
public:
    explicit Bench(StationFixture& station) : station(station) {}

    // The default bench with the given disks (port IDs 1 to disks), time scale and timings, every
    // disk back in its boot ROM.
    bool set(int disks, double scale)
    {
        QJsonObject bench = QJsonDocument::fromJson(ReadBuilt("Resource/bench.json")).object();
        bench["time_scale"] = scale;
        QJsonObject timing = bench["timing"].toObject();
        timing["download"] = DownloadS;
        timing["reenumerate"] = ReenumerateS;
        timing["read"] = 0;
        bench["timing"] = timing;
        QJsonArray kept;
        for (const QJsonValue& disk : bench["disks"].toArray())
            if (disk.toObject()["port_id"].toInt() <= disks)
                kept.append(disk);
        bench["disks"] = kept;
        station.addResourceFile("bench.json", QJsonDocument(bench).toJson());
        return tool({"reset"});
    }

private:
    bool tool(const QStringList& args)
    {
        QProcess process;
        process.start(Built + "/zentrova-bench", QStringList{"--bench", station.path("Resource/bench.json")} + args);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

    StationFixture& station;
};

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

struct RunFigures {
    double result = 0;  // seconds from Start to the last port's result
    double end = 0;     // seconds from Start to the end of the run
    std::vector<double> lateMs;  // how late each frame came
    std::vector<double> atS;     // when, in seconds from Start
    int passed = 0;
};

// Presses Start inside the event loop and follows the run to half a second after its reports.
RunFigures TimedRun(MainWindow& w, int disks)
{
    RunFigures figures;
    QElapsedTimer clock;
    std::atomic<qint64> resultNs{-1};
    std::atomic<qint64> endNs{-1};
    std::atomic<bool> stopSampling{false};
    std::thread sampler;

    QEventLoop loop;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(int(FrameMs));
    QElapsedTimer sinceFrame;
    qint64 quietSince = -1;
    QObject::connect(&frame, &QTimer::timeout, [&] {
        figures.lateMs.push_back(sinceFrame.nsecsElapsed() / 1e6 - FrameMs);
        figures.atS.push_back(clock.nsecsElapsed() / 1e9);
        sinceFrame.start();
        if (endNs < 0 || !MpReportQueue::Idle()) {
            quietSince = -1;
            return;
        }
        if (quietSince < 0)
            quietSince = clock.elapsed();
        else if (clock.elapsed() - quietSince >= 500)
            loop.quit();
    });

    QTimer::singleShot(0, [&] {
        clock.start();
        sinceFrame.start();
        frame.start();
        w.on_mp_btnstart_clicked();
        TAB_Mp::State* state = TAB_Mp::GetState(w);
        ProductionRun* run = state ? state->Run.get() : nullptr;
        if (!run || !ProgramInfo.Thread_Running) {
            std::fprintf(stderr, "the run did not start\n");
            loop.quit();
            return;
        }
        // A port counts once it has been seen running (its channel is reset when its worker is
        // prepared) and has then handed in its result.
        sampler = std::thread([&, run] {
            int seen[MaxPorts] = {};
            for (;;) {
                const qint64 now = clock.nsecsElapsed();
                int done = 0;
                for (int port = 0; port < MaxPorts; ++port) {
                    const bool running = run->channel(port).code() == MPSTATUS::RUNNING;
                    if (seen[port] == 0 && running)
                        seen[port] = 1;
                    else if (seen[port] == 1 && !running)
                        seen[port] = 2;
                    done += seen[port] == 2;
                }
                if (done == disks && resultNs < 0)
                    resultNs = now;
                if (resultNs >= 0 && !ProgramInfo.Thread_Running) {
                    endNs = now;
                    return;
                }
                if (stopSampling)
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] {
        std::fprintf(stderr, "the run did not end within two minutes\n");
        loop.quit();
    });
    limit.start(120000);
    loop.exec();
    frame.stop();
    stopSampling = true;
    if (sampler.joinable())
        sampler.join();
    figures.result = resultNs / 1e9;
    figures.end = endNs / 1e9;
    figures.passed = PassedPorts(w);
    return figures;
}

// The same frame timer on the idle window for a few seconds: how late frames come on this machine
// with nothing of the station to do (other processes, the hypervisor). No goal.
std::vector<double> IdleFrames(double seconds)
{
    std::vector<double> lateMs;
    QEventLoop loop;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(int(FrameMs));
    QElapsedTimer clock, sinceFrame;
    QObject::connect(&frame, &QTimer::timeout, [&] {
        lateMs.push_back(sinceFrame.nsecsElapsed() / 1e6 - FrameMs);
        sinceFrame.start();
        if (clock.elapsed() >= seconds * 1000)
            loop.quit();
    });
    clock.start();
    sinceFrame.start();
    frame.start();
    loop.exec();
    return lateMs;
}

// The least time a run can take: the serial number write-back before any worker starts (the
// configuration file and its folder flushed), the device's timings and the station's waits.
struct Floor {
    double writeBack = 0;
    double device = 0;
    double waits = 0;
    double result() const { return writeBack + device + waits; }
    // The poll starts with the workers and ticks every second; the last result comes after its
    // floor by the workers' own work, so the run ends at the first tick after it. (A tick delayed
    // past the results ends the run a second earlier.)
    double end() const { return writeBack + (std::floor((device + waits) / PollS) + 1) * PollS; }
};

Floor FloorOf(double scale, double flushS)
{
    Floor f;
    f.writeBack = 2 * flushS;
    f.device = Downloads * (DownloadS + ReenumerateS) * scale;
    f.waits = Downloads * WaitAfterDownloadS;
    return f;
}

void PrintStall(const char* what, const std::vector<double>& lateMs, const std::vector<double>& atS = {})
{
    const size_t late = size_t(std::count_if(lateMs.begin(), lateMs.end(), [](double ms) { return ms > FrameMs; }));
    const auto worstAt = std::max_element(lateMs.begin(), lateMs.end());
    const double worst = lateMs.empty() ? 0.0 : *worstAt;
    const double share = lateMs.empty() ? 0.0 : double(late) / double(lateMs.size());
    std::printf("  stall, %s: %zu frames of 16 ms, %zu later than 16 ms", what, lateMs.size(), late);
    if (!atS.empty() && !lateMs.empty())
        std::printf(", the worst %.0f ms late at %.3f s", worst, atS[size_t(worstAt - lateMs.begin())]);
    std::printf("\n");
    Figure("    worst frame, ms late", worst, "ms", "<= 50", worst <= StallGoalMs);
    Figure("    frames later than 16 ms, share", share * 100, "%", "<= 1", share <= LateShareGoal);
}

}  // namespace

int main(int argc, char** argv)
{
    long flushUs = 4000;
    bool onDisk = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--disk")
            onDisk = true;
        else if (arg == "--flush-us" && i + 1 < argc)
            flushUs = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--flush-us N] [--disk]\n", argv[0]);
            return 2;
        }
    }
    if (onDisk)
        flushUs = 0;
    // The flush delay is a preloaded library: start again with it.
    if (flushUs > 0 && !qEnvironmentVariableIsSet("ZENTROVA_BENCH_FLUSH_US")) {
        qputenv("ZENTROVA_BENCH_FLUSH_US", QByteArray::number(qlonglong(flushUs)));
        qputenv("LD_PRELOAD", ZENTROVA_SLOW_FLUSH_LIBRARY);
        if (!onDisk)
            qputenv("TMPDIR", "/dev/shm");
        ::execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    StationFixture station(StationFixture::WithoutConfig);
    QString config = QString::fromLocal8Bit(ReadBuilt("Demo_Corvin.ini"));
    config.replace(QStringLiteral("log_folder = Fixed-Path"), QStringLiteral("log_folder = Logs"));
    station.addConfigFile("Demo_Corvin.ini", config);
    for (const QString& name : QDir(Built + "/FW_Demo").entryList(QDir::Files))
        station.addFile("FW_Demo/" + name, ReadBuilt("FW_Demo/" + name));
    Bench bench(station);
    if (!bench.set(8, 0)) {
        std::fprintf(stderr, "zentrova-bench failed\n");
        return 1;
    }
    const double measuredFlush = MeasureFlush(station.folder());
    const double flushS = measuredFlush + flushUs / 1e6;
    std::printf("station folder %s; one flush %.2f ms (%.2f ms measured%s)\n", qPrintable(station.folder()),
                flushS * 1e3, measuredFlush * 1e3,
                flushUs > 0 ? qPrintable(QStringLiteral(" + %1 ms added").arg(flushUs / 1e3)) : "");
    std::printf("load average before: %s\n", LoadAverage().constData());

    MainWindow* w = station.makeWindow();
    const std::vector<double> idle = IdleFrames(5);
    const size_t idleLate = size_t(std::count_if(idle.begin(), idle.end(), [](double ms) { return ms > FrameMs; }));
    std::printf("idle window for 5 s, this machine's own noise: %zu frames, %zu later than 16 ms, the worst %.0f ms"
                " late (no goal)\n",
                idle.size(), idleLate, idle.empty() ? 0.0 : *std::max_element(idle.begin(), idle.end()));
    std::vector<double> allFrames;
    for (const double scale : {0.0, DeviceScale}) {
        RunFigures runs[2];
        const int disks[2] = {8, 1};
        for (int i = 0; i < 2; ++i) {
            if (!bench.set(disks[i], scale) || !TAB_Mp::mp_btnscan_clicked(*w) || PresentDisks() != disks[i]) {
                std::fprintf(stderr, "the bench did not give %d disks\n", disks[i]);
                return 1;
            }
            runs[i] = TimedRun(*w, disks[i]);
            allFrames.insert(allFrames.end(), runs[i].lateMs.begin(), runs[i].lateMs.end());
        }
        const Floor floor = FloorOf(scale, flushS);
        std::printf("\nFT1 at time scale %g (load average %s)\n", scale, LoadAverage().constData());
        std::printf("  floor to the last result %.3f s = serial write-back %.3f s (2 flushes) + device %.3f s"
                    " (%d downloads x (%g + %g s) x %g) + station %.3f s (%g s after each download)\n",
                    floor.result(), floor.writeBack, floor.device, Downloads, DownloadS, ReenumerateS, scale,
                    floor.waits, WaitAfterDownloadS);
        std::printf("  floor to the end of the run %.3f s = serial write-back + the first poll tick after the"
                    " device and the waits\n",
                    floor.end());
        for (int i = 0; i < 2; ++i) {
            std::printf("  %d disk(s): last result %.3f s, end %.3f s, %d PASS\n", disks[i], runs[i].result,
                        runs[i].end, runs[i].passed);
            if (runs[i].passed != disks[i] || runs[i].result <= 0 || runs[i].end <= 0)
                g_missed = true;
        }
        Figure("P1 last result, eight / one disk", runs[0].result / runs[1].result, "", "<= 1.03",
               runs[0].result / runs[1].result <= ScaleGoal);
        Figure("P1 end of run, eight / one disk", runs[0].end / runs[1].end, "", "<= 1.03",
               runs[0].end / runs[1].end <= ScaleGoal);
        for (int i = 0; i < 2; ++i) {
            const QByteArray result = QStringLiteral("P2 last result / floor, %1 disk(s)").arg(disks[i]).toUtf8();
            const QByteArray end = QStringLiteral("P2 end of run / floor, %1 disk(s)").arg(disks[i]).toUtf8();
            Figure(result.constData(), runs[i].result / floor.result(), "", "<= 1.02",
                   runs[i].result / floor.result() <= FloorGoal);
            Figure(end.constData(), runs[i].end / floor.end(), "", "<= 1.02", runs[i].end / floor.end() <= FloorGoal);
        }
        for (int i = 0; i < 2; ++i)
            PrintStall(disks[i] == 8 ? "eight disks" : "one disk", runs[i].lateMs, runs[i].atS);
    }
    std::printf("\nall runs (load average %s)\n", LoadAverage().constData());
    PrintStall("every run", allFrames);
    station.closeWindow();
    std::printf("%s\n", g_missed ? "a goal was MISSED" : "every goal met");
    return g_missed ? 1 : 0;
}
