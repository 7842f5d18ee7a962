// Auto mode: an outside controller starts each cycle, and may hand over the barcodes, through
// Auto.dat. The station answers RUNNING when it takes a cycle up and END when the cycle is over
// or cannot run; the end of a run writes END in tab_mp_run.cpp. Everything here runs on the
// window thread.
#include <QLineEdit>
#include <QTimer>
#include <array>

#include "production/auto_file.h"
#include "production/mp_host.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace TAB_Mp {

bool AutoMode_WriteStatus(const QString& status)
{
    const QString file = AutoFile::AutoModeIni();
    if (AutoFile::WriteStatus(file, status))
        return true;
    OutputLog(QStringLiteral("[TAB_Mp] Auto Mode : %1 cannot be written to %2").arg(status, file));
    return false;
}

namespace {

// Clears the busy mark of a tick however it ends.
struct TickGuard {
    explicit TickGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~TickGuard() { busy_ = false; }
    bool& busy_;
};

}  // namespace

void AutoMode_Init(MpHost& w)
{
    State* s = GetState(w);
    if (!s)
        return;
    const QString file = AutoFile::AutoModeIni();
    if (!AutoFile::Init(file, ProgramInfo.AutoMode_BarcodeState == 1)) {
        OutputLog(QStringLiteral("[TAB_Mp] Auto Mode : %1 cannot be written").arg(file));
        StationNotices::Raise(QLatin1String(AutoNotice),
                              QStringLiteral("Auto mode on, but %1 cannot be written: the controller is not answered").arg(file));
    } else {
        StationNotices::Raise(QLatin1String(AutoNotice), QStringLiteral("Auto mode on; waiting for START in Auto.dat"));
    }
    if (!s->AutoModeTimer) {
        s->AutoModeTimer = new QTimer(s);
        s->AutoModeTimer->setObjectName(QStringLiteral("AutoModeTimer"));
        QObject::connect(s->AutoModeTimer, &QTimer::timeout, w.hostWindow(), [&w] { mp_Timer_AutoMode(w); });
    }
    s->AutoModeTimer->start(1000);
}

void mp_Timer_AutoMode(MpHost& w)
{
    State* s = GetState(w);
    // A run, a tick still scanning (the timer fires inside the scan's modal loop) or any other
    // wait dialog on screen: the next tick looks again.
    if (!s || ProgramInfo.Thread_Running || s->AutoTickBusy || w.waitDialogOpen())
        return;
    const QString file = AutoFile::AutoModeIni();
    if (!AutoFile::IsStart(AutoFile::Read(file).status))
        return;
    TickGuard guard(s->AutoTickBusy);

    // A cycle is taken up only once RUNNING is in the file: a START that stays would run again.
    if (!AutoMode_WriteStatus(QLatin1String(AutoFile::Running))) {
        StationNotices::Raise(QLatin1String(AutoNotice),
                              QStringLiteral("Auto mode on; a START is not taken up: %1 cannot be written").arg(file));
        return;
    }
    OutputLog(QStringLiteral("[TAB_Mp] Auto Mode : START"));
    StationNotices::Raise(QLatin1String(AutoNotice), QStringLiteral("Auto mode on; a cycle is running"));

    if (ProgramInfo.AutoMode_BarcodeState == 1) {
        OutputLog(QStringLiteral("[TAB_Mp] Auto - get barcode"));
        std::array<QString, AutoFile::Ports> barcodes;
        if (!AutoFile::TakeBarcodes(file, &barcodes))
            OutputLog(QStringLiteral("[TAB_Mp] Auto - barcodes read, but %1 cannot be written").arg(file));
        for (int port = 0; port < MaxPorts; ++port) {
            s->Barcode[port] = barcodes[size_t(port)];
            OutputLog(QStringLiteral("[TAB_Mp] Auto - [%1] %2").arg(port).arg(s->Barcode[port]));
        }
    }

    OutputLog(QStringLiteral("[TAB_Mp] Auto - scan "));
    if (!mp_btnscan_clicked(w)) {
        OutputLog(QStringLiteral("[TAB_Mp] Auto - scan can't start"));
        NoticeStartRefused(QStringLiteral("the scan found nothing that can start (%1)")
                               .arg(s->StartBlock.isEmpty() ? QStringLiteral("see the disks' notes") : s->StartBlock));
        AutoMode_WriteStatus(QLatin1String(AutoFile::End));
        return;
    }
    if (ProgramInfo.AutoMode_BarcodeState != -1 || !CheckNeedBarcode(w)) {
        OutputLog(QStringLiteral("[TAB_Mp] Auto - start (After target start)"));
        mp_btnstart_clicked(w);
    } else {
        StationNotices::Raise(QLatin1String(AutoNotice), QStringLiteral("Auto mode on; the cycle waits for the barcodes"));
    }
}

}  // namespace TAB_Mp
