// UiControl_UpdateDiskInfo with eight present disks in a fixture station, offscreen (goal under
// 15 ms), and one disk's verdict plus the position texts of all 16 x 16 logical positions (goal
// under 1 ms). The refresh is measured for eight boot-ROM disks and for eight finished RDT disks,
// whose rows also run the production-information verdict.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

#include "app/dlg_main_ctl.h"
#include "production/tab_mp.h"
#include "../widget_bench_main.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "views/result_data.h"

namespace {

QString EightDisks(const char* base)
{
    QStringList disks;
    for (int i = 1; i <= 8; ++i)
        disks << QStringLiteral("{\"id\": \"%1%2\", \"port_id\": %2, \"fw_base\": \"%1\"}").arg(base).arg(i);
    return QStringLiteral("{\"time_scale\": 0, \"defaults\": {\"soc\": \"0x7110\"}, \"disks\": [%1]}")
        .arg(disks.join(','));
}

void Refresh(benchmark::State& state, const char* base)
{
    StationFixture station;
    station.addResourceFile("bench.json", EightDisks(base).toUtf8());
    MainWindow* w = station.makeWindow();
    w->AppRunTimer->setInterval(20);
    TAB_Mp::mp_btnscan_clicked(*w);
    int present = 0;
    for (int port = 0; port < MaxPorts; ++port)
        present += ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0;
    if (present != 8) {
        state.SkipWithError("the bench did not give eight disks");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(TAB_Mp::UiControl_UpdateDiskInfo(*w));
        QApplication::processEvents();  // the repaint the refresh causes
    }
    state.SetLabel("eight present disks, goal < 15 ms");
}

void BM_UpdateDiskInfo_Rom(benchmark::State& state)
{
    Refresh(state, "ROM");
}

void BM_UpdateDiskInfo_Rdt(benchmark::State& state)
{
    Refresh(state, "RDT");
}

// A 16 x 16 disk: 16 channels of 16 chip enables, every position the ID table holds populated.
MIDMPINFO SixteenBySixteen()
{
    MIDMPINFO info{};
    info.signature = 0x5A;
    info.flags = 3;
    info.chcnts = 16;
    info.cecnts = 16;
    info.luncnts = 1;
    info.maxCH = 16;
    info.maxCE = 16;
    std::memset(info.nand_devids, 0x2C, sizeof(info.nand_devids));
    return info;
}

void BM_VerdictAndPositionTexts(benchmark::State& state)
{
    StationFixture station;
    station.addResourceFile("bench.json", EightDisks("RDT").toUtf8());
    MainWindow* w = station.makeWindow();
    const MIDMPINFO info = SixteenBySixteen();
    RESULTDATA data;
    CheckValid_CHCE(data, info);
    for (int c = 0; c < 16; ++c)
        for (int e = 0; e < 16; ++e)
            data.PhyName.names.insert(FlashMapKey(c, e), QStringLiteral("Die %1-%2").arg(c).arg(e));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TAB_Mp::CheckMpInfoError(*w, 0, info));
        for (int ich = 0; ich < 16; ++ich)
            for (int ice = 0; ice < 16; ++ice)
                benchmark::DoNotOptimize(GetPhyNandInfo(data, ich, ice));
    }
    state.SetLabel("CheckMpInfoError + 256 positions, goal < 1 ms");
}

void BM_PositionTextsOnly(benchmark::State& state)
{
    const MIDMPINFO info = SixteenBySixteen();
    RESULTDATA data;
    CheckValid_CHCE(data, info);
    for (auto _ : state)
        for (int ich = 0; ich < 16; ++ich)
            for (int ice = 0; ice < 16; ++ice)
                benchmark::DoNotOptimize(GetPhyNandInfo(data, ich, ice));
    state.SetLabel("256 positions");
}

}  // namespace

BENCHMARK(BM_UpdateDiskInfo_Rom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateDiskInfo_Rdt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerdictAndPositionTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PositionTextsOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
