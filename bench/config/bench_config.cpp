// LoadConfig and SaveConfig of a full configuration for an Administrator (every item of the
// project in the editor), in a fixture station, offscreen. Goals: load under 60 ms, save under
// 30 ms. A load keeps the editor widgets when the rows are the same as before (a reload, another
// file of the same project); BM_LoadConfigRebuild makes every load build all rows, as a change of
// user level does. SaveConfig ends by loading the file again, as the station does after every
// save; the write alone is reported beside it.
#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "app/dlg_main_ctl.h"
#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/dlg_newcfg_ctl.h"
#include "config/tab_config.h"
#include "config/tab_config_pages.h"
#include "device/middle_struct.h"
#include "../widget_bench_main.h"
#include "station_fixture.h"
#include "util/program_info.h"

namespace {

// What the event loop does between two user actions, deleting the replaced editors included.
void ReturnToEventLoop()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

StationFixture* g_station = nullptr;
MainWindow* g_window = nullptr;
QString g_file;

void Setup()
{
    g_station = new StationFixture(StationFixture::WithoutConfig);
    g_station->addFile("FW/p_prog.fw", "x");
    g_file = g_station->path("Full.ini");
    dlg_newcfg::WriteNewConfig(g_file, PROJECT::Corvin, "FW");
    IniBatch batch(g_file);
    batch.set("ProductionConfig", "programmer_file", "p_prog.fw");
    batch.set("ProductionConfig", "op_fix_production", "127");  // QC and bin pages too
    batch.commit();
    g_station->setRegistry("iUserLevel", USER::Administrator);
    g_window = g_station->makeWindow();
    std::printf("editor rows: %d of %d items\n", g_window->widget<QTableWidget>("cfg_tablewidget")->rowCount(),
                ConfigItemCount);
}

void BM_LoadConfig(benchmark::State& state)
{
    for (auto _ : state) {
        TAB_Config::LoadConfig(*g_window);
        ReturnToEventLoop();
    }
}

// A load that must build every row: the user level changes between loads (as a login does).
void BM_LoadConfigRebuild(benchmark::State& state)
{
    for (auto _ : state) {
        ProgramInfo.iUserLevel = ProgramInfo.iUserLevel == USER::Administrator ? USER::Engineer : USER::Administrator;
        TAB_Config::LoadConfig(*g_window);
        ReturnToEventLoop();
    }
    ProgramInfo.iUserLevel = USER::Administrator;
    TAB_Config::LoadConfig(*g_window);
    ReturnToEventLoop();
}

void BM_SaveConfig(benchmark::State& state)
{
    for (auto _ : state) {
        TAB_Config::SaveConfig(*g_window, g_file);
        ReturnToEventLoop();
    }
}

// The file write alone: the editor's values, the bin levels and the QC items in one rewrite.
void BM_SaveConfigWriteOnly(benchmark::State& state)
{
    for (auto _ : state) {
        IniBatch batch(g_file);
        batch.delSection("ProductionConfig");
        batch.delSection("Visible");
        const QVector<QString> values = TAB_Config::EditorValues(*g_window);
        for (int i = 0; i < ConfigItemCount; ++i) {
            batch.set("ProductionConfig", ConfigField(i).name,
                      values[i].isEmpty() ? ConfigField_ToText(g_window->ProductConfig, i) : values[i]);
            batch.set("Visible", ConfigField(i).name, "show");
        }
        TAB_Config_BinLevel::SaveBinLevel(*g_window, batch);
        TAB_Config_QCSet::SaveConfig(*g_window, batch);
        batch.commit();
    }
}

}  // namespace

BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadConfigRebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveConfigWriteOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, Setup, [] {
        g_station->destroyWindow();
        delete g_station;
    });
}
