// A maximal record: 16,384 defect-list entries of which 8,000 factory and 8,000 RDT defects, 256
// grown defects, 64 populated positions (8 channels x 8 chip enables, 4 LUNs), 100 DDR failures,
// on a Corvin station so every column and section is there. Measures the first fill of both tabs
// after start-up, in fresh processes (goal under 100 ms), filling both tabs offscreen (goal under
// 100 ms), both refilling tables that show another disk and filling emptied ones, and writing the
// RDT result report (goal under 30 ms; the file is flushed to the disk).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/dlg_main_ctl.h"
#include "device/middle_struct.h"
#include "reports/rdt_report.h"
#include "reports/result_data.h"
#include "../widget_bench_main.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/utf16.h"
#include "views/result_rows.h"
#include "views/tab_views.h"

namespace {

const char* const CorvinConfig =
    "[ProductionConfig]\r\nprojectcode = 4\r\nsocid = 7130\r\nfw_folder = FW\r\nshow_verdor_smart = 1\r\n";

// The window of a Corvin station whose slot 0 holds an FTK disk, selected.
MainWindow* OpenCorvinWithOneDisk(StationFixture& station)
{
    station.addConfigFile("Line1.ini", QString::fromLatin1(CorvinConfig));
    MainWindow* w = station.makeWindow();
    std::memset(&ProgramInfo.DiskList, 0, sizeof(DISKLIST));
    SetUtf16Field(ProgramInfo.DiskList.DiskInfo[0].PhysicalDrvName, QStringLiteral("sim:nvme0"));
    ProgramInfo.DiskList.DiskInfo[0].fw_base = FWBASE::FTK;
    ProgramInfo.iDiskId = 0;
    return w;
}

void FillMaximalRecord(RESULTDATA& data)
{
    data.reset();
    DISKINFO& disk = data.diskinfo;
    SetUtf16Field(disk.PhysicalDrvName, QStringLiteral("sim:nvme0"));
    SetUtf16Field(disk.ModelName, QStringLiteral("Zentrova NVMe SSD"));
    SetUtf16Field(disk.FWVersion, QStringLiteral("5.1.0.2"));
    SetUtf16Field(disk.DrvSN, QStringLiteral("ZTBENCH0001"));
    disk.fw_base = FWBASE::FTK;
    disk.iDiskSizeGB = 2048;
    disk.iSectorSize = 512;
    disk.MaxLBA = 4000797359ull;

    MIDMPINFO& m = data.mpinfo;
    m.signature = 0x5A;
    m.flags = 3;
    m.chcnts = 8;
    m.cecnts = 8;
    m.luncnts = 4;
    m.maxCH = 8;
    m.maxCE = 8;
    m.aging_loop_init = 15;
    m.SLCLOOP = 5;
    m.aging_time = 36000;
    m.max_soc_temperature = 80;
    m.max_nand_temperature = 60;
    m.performance_check = 1;
    m.cpuclkfreqin = 800;
    m.nandnffreqin = 665;
    static const uint8_t id[6] = {0x2C, 0xC3, 0x08, 0x32, 0xE6, 0x00};
    for (int p = 0; p < 64; ++p) {
        std::memcpy(&m.nand_devids[6 * p], id, 6);
        m.performance_by_ce[p] = 1200;
    }
    for (int c = 0; c < 8; ++c)
        for (int e = 0; e < 8; ++e) {
            m.nand_phy_dll_value[c][e][0] = 40;
            m.nand_phy_dll_value[c][e][1] = 30;
            m.nand_phy_dll_value[c][e][2] = 50;
            for (int l = 0; l < 4; ++l)
                m.overall_DieBad[c][e][l] = uint16_t(c + e + l);
        }
    for (int l = 0; l < 20; ++l) {
        m.loopec[l] = 400;
        m.loopefc[l] = 100;
        m.looppfc[l] = 150;
        m.looprfc[l] = 150;
    }
    m.tldfcnt = 16000;
    m.factorybbc = 8000;
    m.srbusedbc = 384;
    m.rdtfoundbc = 8000;
    m.maxbblistc = 16384;
    m.ddr_result = 1;
    m.ddr_failed_cnt = 100;  // the tab shows 100 rows; the report, by its rule, none
    for (int i = 0; i < 100; ++i) {
        m.ddr_failed_addr[i] = 0x100000000ull + uint64_t(i) * 64;
        m.ddr_exp_data[i] = 0xA5A5A5A5;
        m.ddr_act_data[i] = 0xA5A5A5A4;
    }
    m.ddrcfg_type = 1;
    m.ddrcfg_speed = 4;
    m.ddr_train_num_byte = 8;
    for (int i = 0; i < 16384; ++i)
        data.defectlist.dft[i] = DEFECTINFO::make(i % 8, (i / 8) % 8, (i / 64) % 4, i % 4, i % 20 + 1, i % 8000 + 1, 2 + i % 6);

    data.grownDefectList.Count = 256;
    for (int i = 0; i < 256; ++i) {
        MPGROWNDEFECT& g = data.grownDefectList.Item[i];
        g.iType = i % 2 ? 16 : 33;
        g.spbid = i;
        g.origin_spbid = i + 1;
        g.ch = i % 8;
        g.ce = (i / 8) % 8;
        g.blk = i;
    }
    data.ProductConfig.SocID = 0x7130;
    CheckValid_CHCE(data, m);
    for (int c = 0; c < 8; ++c)
        for (int e = 0; e < 8; ++e)
            data.PhyName.names.insert(FlashMapKey(c, e), QStringLiteral("U%1").arg(c * 8 + e));
    data.PhyName.Loaded = true;
}

// Fills both tabs of a Corvin station whose slot 0 holds an FTK disk, once per iteration;
// emptyFirst empties every table before each fill (not timed), so every cell is a new item.
void FillBothTabs(benchmark::State& state, bool emptyFirst)
{
    StationFixture station(StationFixture::WithoutConfig);
    MainWindow* w = OpenCorvinWithOneDisk(station);
    // As after a disk selection: the disk information tab on screen; lists out of sight get their
    // cells when they are shown.
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(tabs->indexOf(w->findChild<QWidget*>(QStringLiteral("tab_info"))));
    QApplication::processEvents();
    const QList<QTableWidget*> tables = w->findChildren<QTableWidget*>();
    for (auto _ : state) {
        state.PauseTiming();
        if (emptyFirst)
            for (QTableWidget* t : tables)
                t->setRowCount(0);
        FillMaximalRecord(ResultData);
        state.ResumeTiming();
        TAB_DiskInfo::diskinfo_GetDiskInfo(*w, 0);
        TAB_Result::GetRDTresult(*w, 0);
        QApplication::processEvents();  // the repaint the fill causes
    }
    state.SetLabel(emptyFirst ? "maximal record into empty tables, goal < 100 ms"
                              : "maximal record over another disk's, goal < 100 ms");
    ResultData.reset();
}

void BM_FillBothTabs(benchmark::State& state)
{
    FillBothTabs(state, false);
}

void BM_FillBothTabsIntoEmptyTables(benchmark::State& state)
{
    FillBothTabs(state, true);
}

void BM_WriteRdtReport(benchmark::State& state)
{
    QTemporaryDir dir;
    ProgramInfo.ProjectCode = PROJECT::Corvin;
    auto data = std::make_unique<RESULTDATA>();
    FillMaximalRecord(*data);
    data->mpinfo.ddr_failed_cnt = 99;  // with the DDR list's rows
    const QString file = dir.filePath(QStringLiteral("report.txt"));
    for (auto _ : state) {
        if (!result_save_RDTresult(0, data->diskinfo, data->mpinfo, data->defectlist, file, *data, PROJECT::Corvin)) {
            state.SkipWithError("the report was not written");
            break;
        }
    }
    state.SetLabel("maximal record, goal < 30 ms");
}

// The factory and RDT rows alone: the share of the fill that is not painting.
void BM_DefectRowsOnly(benchmark::State& state)
{
    auto data = std::make_unique<RESULTDATA>();
    FillMaximalRecord(*data);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResultFactoryRows(*data, data->mpinfo, data->defectlist));
        benchmark::DoNotOptimize(ResultRdtRows(*data, data->mpinfo, data->defectlist));
    }
    state.SetLabel("8,000 factory + 8,000 RDT rows");
}

}  // namespace

BENCHMARK(BM_FillBothTabs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBothTabsIntoEmptyTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRdtReport)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DefectRowsOnly)->Unit(benchmark::kMillisecond);

// The first fill in a process that has just started the window, as an engineer's first disk
// selection after start-up: the disk information tab shown, then both tabs filled and painted; then
// a second fill, and the first look at the RDT defect list (its cells are made when it is shown).
// Prints the three times in milliseconds.
int FillOnceAfterStartUp(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StationFixture station(StationFixture::WithoutConfig);
    MainWindow* w = OpenCorvinWithOneDisk(station);
    QApplication::processEvents();
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(tabs->indexOf(w->findChild<QWidget*>(QStringLiteral("tab_info"))));
    QApplication::processEvents();
    FillMaximalRecord(ResultData);
    const auto fill = [&] {
        QElapsedTimer t;
        t.start();
        TAB_DiskInfo::diskinfo_GetDiskInfo(*w, 0);
        TAB_Result::GetRDTresult(*w, 0);
        QApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    };
    const double first = fill();
    const double second = fill();
    QElapsedTimer t;
    t.start();
    tabs->setCurrentIndex(tabs->indexOf(w->findChild<QWidget*>(QStringLiteral("tab_result"))));
    auto* lists = w->findChild<QTabWidget*>(QStringLiteral("tabWidget_Result"));
    lists->setCurrentWidget(w->findChild<QWidget*>(QStringLiteral("tab_rdt_defect")));
    QApplication::processEvents();
    std::printf("%.3f %.3f %.3f\n", first, second, t.nsecsElapsed() / 1e6);
    ResultData.reset();
    station.closeWindow();
    return 0;
}

// Runs FillOnceAfterStartUp in fresh processes and prints the medians with the goals.
void PrintFirstFill(const char* self)
{
    std::vector<double> first, second, list;
    for (int i = 0; i < 7; ++i) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--fill-once")});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            continue;
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() == 3) {
            first.push_back(f[0].toDouble());
            second.push_back(f[1].toDouble());
            list.push_back(f[2].toDouble());
        }
    }
    if (first.empty()) {
        std::printf("first fill after start-up: the child processes failed\n");
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    std::printf("both tabs, maximal record, %zu fresh processes (load average %s):\n", first.size(),
                load.readAll().trimmed().constData());
    std::printf("  first fill after start-up   median %7.1f ms, worst %7.1f ms  goal <= 100 ms: %s\n", median(first),
                *std::max_element(first.begin(), first.end()), median(first) <= 100 ? "met" : "MISSED");
    std::printf("  second fill                 median %7.1f ms, worst %7.1f ms\n", median(second),
                *std::max_element(second.begin(), second.end()));
    std::printf("  RDT defect list first shown median %7.1f ms, worst %7.1f ms\n", median(list),
                *std::max_element(list.begin(), list.end()));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--fill-once") == 0)
        return FillOnceAfterStartUp(argc, argv);
    return RunWidgetBenchmarks(argc, argv, [&] { PrintFirstFill(argv[0]); });
}
