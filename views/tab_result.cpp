// The RDT results tab: the summary and the defect, cycle and DDR tables of the inspected disk,
// and the export of its RDT result report.
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdio>

#include "app/dlg_main_ctl.h"
#include "device/middle_io.h"
#include "reports/rdt_report.h"
#include "reports/result_data.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/result_rows.h"
#include "views/tab_views.h"

namespace {

struct ResultWidgets {
    QTabWidget* tabs;
    QTableWidget *overall, *factory, *rdt, *cycle, *ddr;
    QLabel* verdict;
    QPushButton *refresh, *exportButton;
};

ResultWidgets WidgetsOf(MainWindow& w)
{
    auto t = [&](const char* name) { return w.widget<QTableWidget>(name); };
    return {w.widget<QTabWidget>("tabWidget_Result"),
            t("table_overall"),
            t("table_factory_defect"),
            t("table_rdt_defect"),
            t("table_rdt_cycle"),
            t("table_ddr_report"),
            w.widget<QLabel>("result_overall_result"),
            w.widget<QPushButton>("result_btnrefresh"),
            w.widget<QPushButton>("result_btnexport")};
}

void SetEnabled(QPushButton* b, bool on)
{
    if (b)
        b->setEnabled(on);
}

void SummaryRDT(MainWindow& w, const ResultWidgets& ui, int fwBase, const MIDMPINFO& info)
{
    for (const QString& name : SummaryLabelNames())
        if (auto* label = w.widget<QLabel>(name.toLatin1().constData()))
            label->clear();
    if (ui.verdict)
        ui.verdict->clear();
    SetEnabled(ui.exportButton, false);
    SetEnabled(ui.refresh, false);

    const RdtSummaryTexts s = ::SummaryRDT(fwBase, info);
    if (!s.filled)
        return;
    for (const auto& value : s.values)
        if (auto* label = w.widget<QLabel>(value.first.toLatin1().constData()))
            label->setText(value.second);
    if (s.totalDiffers) {
        std::printf("FW calculate incorrect on RDT Rinning sw:%d fw:%d\n", s.computedTotal, int(info.tldfcnt));
        std::fflush(stdout);
    }
    if (ui.verdict) {
        ui.verdict->setText(s.verdict);
        ui.verdict->setStyleSheet(s.verdictStyle);
    }
    SetEnabled(ui.exportButton, true);
    SetEnabled(ui.refresh, true);
}

std::function<QString(MainWindow&)>& ExportAsker()
{
    static std::function<QString(MainWindow&)> asker;
    return asker;
}

QString AskExportFile(MainWindow& w)
{
    if (ExportAsker())
        return ExportAsker()(w);
    return QFileDialog::getSaveFileName(&w, QStringLiteral("Save RDT Result"), QString(),
                                        QStringLiteral("Txt files (*.txt)"));
}

}  // namespace

namespace TAB_Result {

void Init(MainWindow& w)
{
    if (auto* tabs = WidgetsOf(w).tabs)
        tabs->setCurrentIndex(0);
}

void GetRDTresult(MainWindow& w, int port)
{
    Q_UNUSED(port);  // the fill uses only ResultData
    const ResultWidgets ui = WidgetsOf(w);
    MIDMPINFO& info = ResultData.mpinfo;
    SummaryRDT(w, ui, ResultData.diskinfo.fw_base, info);

    PaintTable(ui.overall, OverallLayout(ProgramInfo.ProjectCode == PROJECT::Corvin), ResultOverallRows(ResultData, info));
    PaintTable(ui.factory, FactoryLayout, ResultFactoryRows(ResultData, info, ResultData.defectlist));
    // The lowered count is what the rest of the station (the report included) reads afterwards.
    if (GeometryValid(info) && info.maxbblistc <= DEFECTLIST_ENTRIES && info.factorybbc <= info.maxbblistc)
        info.rdtfoundbc = uint16_t(RdtFoundCount(info));
    PaintTable(ui.rdt, RdtLayout, ResultRdtRows(ResultData, info, ResultData.defectlist));
    PaintTable(ui.cycle, CycleLayout, CycleRows(info));
    PaintTable(ui.ddr, DdrReportLayout, ResultDdrRows(info));

    TAB_DiskInfo::FlashIDList(w, info);
    TAB_DiskInfo::Get_Clock(w, info);
    TAB_DiskInfo::Get_DriveStrength(w, info);
    TAB_DiskInfo::Get_DLLValue(w, info);
    TAB_DiskInfo::Get_DDRInfo(w, info);
}

void result_btnexport_clicked(MainWindow& w)
{
    const int slot = ProgramInfo.iDiskId;
    const QString file = AskExportFile(w);
    if (!file.isEmpty()) {
        QString error;
        if (!result_save_RDTresult(slot, ResultData.diskinfo, ResultData.mpinfo, ResultData.defectlist, file, &error)) {
            OutputLog(QStringLiteral("[TAB_Result] [%1] result_save_RDTresult ERROR %2").arg(slot).arg(error));
            MsgBox::warning(&w, QStringLiteral("Save RDT Result failed: %1").arg(error));
        }
    }
    if (ProgramInfo.DbgView == 1 && slot >= 0 && slot < MaxPorts)
        midSaveMpInfoRAW(slot, Utf16Field(ProgramInfo.DiskList.DiskInfo[slot].PhysicalDrvName), ProgramInfo.ProjectCode,
                         file);
}

void result_btnrefresh_clicked(MainWindow& w)
{
    // Selecting the disk again runs the disk-result job and refills both tabs.
    if (ProgramInfo.iDiskId != NoPort)
        w.MainWindow_SelectDisk(ProgramInfo.iDiskId);
}

void SetExportAsker(std::function<QString(MainWindow&)> asker)
{
    ExportAsker() = std::move(asker);
}

}  // namespace TAB_Result
