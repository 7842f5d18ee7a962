// The automatic RDT result report, written after a scan for each RDT disk whose test has ended.
#include <QDate>
#include <memory>

#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "reports/autosave.h"
#include "reports/rdt_report.h"
#include "reports/rdt_rows.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

bool WriteAutoReport(int iIndex, QString* error)
{
    if (iIndex < 0 || iIndex >= MaxPorts) {
        *error = QStringLiteral("no such slot");
        return false;
    }
    const DISKINFO& disk = ProgramInfo.DiskList.DiskInfo[iIndex];
    auto mpinfo = std::make_unique<MIDMPINFO>();
    auto defects = std::make_unique<DEFECTLIST>();
    const int status =
        midGetMpInfo(iIndex, Utf16Field(disk.PhysicalDrvName), ProgramInfo.ProjectCode, *mpinfo, defects.get());
    if (status != MPSTATUS::SUCCESS) {
        *error = QStringLiteral("midGetMpInfo %1").arg(StatusHex(status));
        return false;
    }

    // The names come from the shared cache; the positions are always this disk's own, so a report
    // never shows another disk's map. The inspected disk's record and maps stay as they are.
    auto positions = std::make_unique<RESULTDATA>();
    positions->PhyName = ResultData.PhyName;
    LoadPhysicalMap(*positions, *mpinfo);
    CheckValid_CHCE(*positions, *mpinfo);

    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const bool fail = ReportVerdict(*mpinfo, disk.fw_base) == QLatin1String("FAIL");
    const QString file = AutoRdtReportPath(ProgramInfo.Log_Folder, day, Utf16Field(disk.DrvSN), fail);
    if (!Platform::makeFoldersBelow(ProgramInfo.Log_Folder, QStringLiteral("RDT_Result/") + day, error))
        return false;
    OutputLog(QStringLiteral("[TAB_Mp] [%1] RDT Result File:%2").arg(iIndex).arg(file));
    return result_save_RDTresult(iIndex, disk, *mpinfo, *defects, file, *positions, ProgramInfo.ProjectCode, error);
}

}  // namespace

void AutoSave_RDT_Result(const PRODUCTIONCONFIG&, int iIndex)
{
    OutputLog(QStringLiteral("[TAB_Mp] [%1] AutoSave RDT Result").arg(iIndex));
    QString error;
    if (!WriteAutoReport(iIndex, &error))
        OutputLog(QStringLiteral("[TAB_Mp] [%1] AutoSave_RDT_Result ERROR %2").arg(iIndex).arg(error));
}
