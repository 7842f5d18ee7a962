// The RDT results tab: the summary and the defect, cycle and DDR tables of the inspected disk,
// and the export of its RDT result report.
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdio>

#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "reports/rdt_report.h"
#include "reports/result_data.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/result_rows.h"
#include "views/tab_views.h"
#include "views/views_host.h"

namespace {

void SetEnabled(QPushButton* b, bool on)
{
    // A missing button is skipped.
    if (b)
        b->setEnabled(on);
}

// The summary's value labels by the object names the summary texts carry.
QLabel* SummaryLabel(const ResultTabWidgets& ui, const QString& name)
{
    // Links each summary name to its label member; a name missing here makes SummaryLabel return
    // null and that value is skipped silently.
    static const QVector<QPair<QString, QLabel* ResultTabWidgets::*>> labels = {
        {QStringLiteral("result_tlc_loop"), &ResultTabWidgets::tlcLoop},
        {QStringLiteral("result_tlc_th"), &ResultTabWidgets::tlcTh},
        {QStringLiteral("result_slc_loop"), &ResultTabWidgets::slcLoop},
        {QStringLiteral("result_slc_th"), &ResultTabWidgets::slcTh},
        {QStringLiteral("result_rdt_runtime"), &ResultTabWidgets::runTime},
        {QStringLiteral("result_rdt_maxtemp"), &ResultTabWidgets::maxTemp},
        {QStringLiteral("result_rdt_erasefail"), &ResultTabWidgets::eraseFail},
        {QStringLiteral("result_rdt_progfail"), &ResultTabWidgets::progFail},
        {QStringLiteral("result_rdt_readfail"), &ResultTabWidgets::readFail},
        {QStringLiteral("result_rdt_totaldefect"), &ResultTabWidgets::rdtTotalDefect},
        {QStringLiteral("result_factorydefect"), &ResultTabWidgets::factoryDefect},
        {QStringLiteral("result_overall_totaldefect"), &ResultTabWidgets::totalDefect},
        {QStringLiteral("result_failblockth"), &ResultTabWidgets::failBlockTh},
        {QStringLiteral("result_overall_ddrfail"), &ResultTabWidgets::ddrFail},
        {QStringLiteral("result_overall_ddrresult"), &ResultTabWidgets::ddrResult},
    };
    for (const auto& l : labels)
        if (l.first == name)
            return ui.*(l.second);
    return nullptr;
}

void SummaryRDT(const ResultTabWidgets& ui, int fwBase, const MIDMPINFO& info)
{
    // Everything is cleared and both buttons disabled first, so an unfilled summary leaves a blank
    // tab with export and refresh off.
    for (const QString& name : SummaryLabelNames())
        if (QLabel* label = SummaryLabel(ui, name))
            label->clear();
    if (ui.verdict)
        ui.verdict->clear();
    SetEnabled(ui.exportButton, false);
    SetEnabled(ui.refresh, false);

    // The leading :: calls the text builder, not this painting overload of the same name.
    const RdtSummaryTexts s = ::SummaryRDT(fwBase, info);
    if (!s.filled)
        return;
    for (const auto& value : s.values)
        if (QLabel* label = SummaryLabel(ui, value.first))
            label->setText(value.second);
    if (s.totalDiffers) {
        // A mismatch between the summed total and the device's tldfcnt is only printed to stdout;
        // the tab still shows the summed total.
        std::printf("FW calculate incorrect on RDT Rinning sw:%d fw:%d\n", s.computedTotal, int(info.tldfcnt));
        std::fflush(stdout);
    }
    if (ui.verdict) {
        ui.verdict->setText(s.verdict);
        ui.verdict->setStyleSheet(s.verdictStyle);
    }
    // Export and refresh are enabled only once the geometry check has passed.
    SetEnabled(ui.exportButton, true);
    SetEnabled(ui.refresh, true);
}

// A standard NVMe disk runs no RDT and keeps none of its records: "-" in the summary and in
// every table, and the buttons stay as an empty summary leaves them.
void ShowNoRdtRecord(const ResultTabWidgets& ui, const TableLayout& overall)
{
    for (const QString& name : SummaryLabelNames())
        if (QLabel* label = SummaryLabel(ui, name))
            label->setText(QStringLiteral("-"));
    if (ui.verdict) {
        ui.verdict->setText(QStringLiteral("-"));
        ui.verdict->setStyleSheet(QString());
    }
    // The caller passes the overall layout so the Corvin plane columns match what PaintRdtTables
    // would show.
    PaintTable(ui.overall, overall, AbsentRecordRows(overall));
    PaintTable(ui.factory, FactoryLayout, AbsentRecordRows(FactoryLayout));
    PaintTable(ui.rdtDefect, RdtLayout, AbsentRecordRows(RdtLayout));
    PaintTable(ui.cycle, CycleLayout, AbsentRecordRows(CycleLayout));
    PaintTable(ui.ddrReport, DdrReportLayout, AbsentRecordRows(DdrReportLayout));
}

void PaintRdtTables(const ResultTabWidgets& ui, MIDMPINFO& info)
{
    PaintTable(ui.overall, OverallLayout(ProgramInfo.ProjectCode == PROJECT::Corvin), ResultOverallRows(ResultData, info));
    PaintTable(ui.factory, FactoryLayout, ResultFactoryRows(ResultData, info, ResultData.defectlist));
    // The lowered count is what the rest of the station (the report included) reads afterwards.
    if (GeometryValid(info) && info.maxbblistc <= DEFECTLIST_ENTRIES && info.factorybbc <= info.maxbblistc)
        info.rdtfoundbc = uint16_t(RdtFoundCount(info));
    PaintTable(ui.rdtDefect, RdtLayout, ResultRdtRows(ResultData, info, ResultData.defectlist));
    PaintTable(ui.cycle, CycleLayout, CycleRows(info));
    PaintTable(ui.ddrReport, DdrReportLayout, ResultDdrRows(info));
}

std::function<QString(ViewsHost&)>& ExportAsker()
{
    // Empty until SetExportAsker is called; while empty, AskExportFile falls back to the save
    // dialog.
    static std::function<QString(ViewsHost&)> asker;
    return asker;
}

QString AskExportFile(ViewsHost& w)
{
    if (ExportAsker())
        return ExportAsker()(w);
    return QFileDialog::getSaveFileName(w.hostWindow(), QStringLiteral("Save RDT Result"), QString(),
                                        QStringLiteral("Txt files (*.txt)"));
}

}  // namespace

namespace TAB_Result {

void Init(ViewsHost& w)
{
    if (auto* tabs = w.resultTab().pages)
        tabs->setCurrentIndex(0);
}

void GetRDTresult(ViewsHost& w, int port)
{
    // Every value comes from ResultData, so the port does not change what is shown.
    Q_UNUSED(port);  // the fill uses only ResultData
    const ResultTabWidgets& ui = w.resultTab();
    MIDMPINFO& info = ResultData.mpinfo;
    // The summary runs for a standard disk too, then ShowNoRdtRecord writes "-" over its labels
    // and verdict while keeping the buttons as the summary left them.
    SummaryRDT(ui, ResultData.diskinfo.fw_base, info);
    if (IsStandardDisk(ResultData.diskinfo)) {
        ShowNoRdtRecord(ui, OverallLayout(ProgramInfo.ProjectCode == PROJECT::Corvin));
    } else {
        PaintRdtTables(ui, info);
    }

    // The disk-info tables are built from the same info after any rdtfoundbc update above.
    TAB_DiskInfo::FlashIDList(w, info);
    TAB_DiskInfo::Get_Clock(w, info);
    TAB_DiskInfo::Get_DriveStrength(w, info);
    TAB_DiskInfo::Get_DLLValue(w, info);
    TAB_DiskInfo::Get_DDRInfo(w, info);
}

void result_btnexport_clicked(ViewsHost& w)
{
    // The export works on the currently selected disk in ProgramInfo, not on a port passed in.
    const int slot = ProgramInfo.iDiskId;
    const QString file = AskExportFile(w);
    // An empty file name, as when the dialog is cancelled, skips the report and its error message.
    if (!file.isEmpty()) {
        QString error;
        if (!result_save_RDTresult(slot, ResultData.diskinfo, ResultData.mpinfo, ResultData.defectlist, file, &error)) {
            OutputLog(QStringLiteral("[TAB_Result] [%1] result_save_RDTresult ERROR %2").arg(slot).arg(error));
            MsgBox::warning(w.hostWindow(), QStringLiteral("Save RDT Result failed: %1").arg(error));
        }
    }
    // The raw dump needs DbgView set to 1 and a slot inside the port range.
    if (ProgramInfo.DbgView == 1 && slot >= 0 && slot < MaxPorts)
        midSaveMpInfoRAW(slot, Utf16Field(ProgramInfo.DiskList.DiskInfo[slot].PhysicalDrvName), ProgramInfo.ProjectCode,
                         file);
}

void result_btnrefresh_clicked(ViewsHost& w)
{
    const int port = ProgramInfo.iDiskId;
    // With no disk selected the refresh does nothing.
    if (port == NoPort)
        return;
    // The disk-result job runs before both repaints because they read only ResultData, which that
    // job fills.
    w.waitJobs().runDiskResult(QStringLiteral("Wait disk response data ..."), port);
    TAB_DiskInfo::diskinfo_GetDiskInfo(w, port);
    GetRDTresult(w, port);
}

void SetExportAsker(std::function<QString(ViewsHost&)> asker)
{
    // Replaces any asker set earlier; an empty function brings back the file dialog.
    ExportAsker() = std::move(asker);
}

}  // namespace TAB_Result
