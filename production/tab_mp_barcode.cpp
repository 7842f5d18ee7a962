// Barcode entry: the scanned barcode of the awaited port, the next port to await, and in the QC
// check state the port's verdict against the scanned serial number.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "config/config_layout.h"
#include "device/middle_struct.h"
#include "production/barcode_check.h"
#include "production/middle_project.h"
#include "production/mp_host.h"
#include "production/tab_mp.h"
#include "production/tab_mp_report.h"
#include "production/tab_mp_state.h"
#include "reports/autosave.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace TAB_Mp {

namespace {

bool Present(int port)
{
    return ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName[0] != 0;
}

// The lowest-numbered present port still without a barcode, or -1.
int NextAwaitedPort(const State& s)
{
    for (int port = 0; port < MaxPorts; ++port)
        if (Present(port) && s.Barcode[port].isEmpty())
            return port;
    return -1;
}

}  // namespace

std::array<QString, MaxPorts> BarcodesOfOtherPorts(const State& s, int port)
{
    std::array<QString, MaxPorts> taken;
    for (int other = 0; other < MaxPorts; ++other)
        if (other != port && Present(other) && s.Barcode[other] != QLatin1String(QcFailedBarcode))
            taken[size_t(other)] = s.Barcode[other];
    return taken;
}

void mp_lineEdit_Barcode_returnPressed(MpHost& w)
{
    State* s = GetState(w);
    const int port = w.barcodePort();
    if (!s || port < 0 || port >= MaxPorts || !CheckNeedBarcode(w))
        return;
    QLineEdit* field = w.mpTab().barcode;
    const QString barcode = field->text();
    const QString mask = ConfigText(w.productConfig().barcode_mask);
    const BarcodeParts parts = BarcodeMask_Parser(mask, barcode);
    field->clear();
    // A scan without a serial number under the mask is dropped; the port stays awaited.
    if (parts.serial.isEmpty())
        return;
    // Where the barcode gives the disk its identity, one whose EUI-64 the disk could not take is
    // refused, and so is one barcode for two disks (both would get one serial number). Where it
    // is only compared with the disk (the QC check), a mislabelled disk is judged by that
    // comparison instead: two equal labels are no reason to stop the check.
    const bool written = BarcodeWritten(w);
    const QString refusal = written ? BarcodeRefusal(w.productConfig(), barcode) : QString();
    if (!refusal.isEmpty()) {
        PortLog(port, QStringLiteral("Barcode %1 refused: %2").arg(barcode, refusal));
        MsgBox::warning(w.hostWindow(), QStringLiteral("Barcode %1 is refused: %2.\n"
                                                       "Please scan the barcode of this disk.")
                                            .arg(barcode, refusal));
        field->setFocus();
        return;
    }
    const int owner = written ? BarcodeOwner(mask, barcode, BarcodesOfOtherPorts(*s, port)) : -1;
    if (owner >= 0) {
        PortLog(port, QStringLiteral("Barcode %1 refused: already entered for [%2]").arg(barcode).arg(owner));
        // Ports are numbered as the port buttons show them, from 1.
        MsgBox::warning(w.hostWindow(), QStringLiteral("Barcode %1 is already entered for Port %2.\n"
                                                       "Please scan the barcode of this disk.")
                                            .arg(barcode)
                                            .arg(owner + 1));
        field->setFocus();
        return;
    }

    s->Barcode[port] = barcode;
    UiControl_SetBarcodeIndex(w, NextAwaitedPort(*s));
    // Every barcode is in: a Start refused for a missing one has lost its cause.
    if (w.barcodePort() < 0)
        StationNotices::Clear(QLatin1String(StartNotice));

    QComboBox* states = w.mpTab().states;
    if (states && states->currentData().toInt() == STATE::QCCheck) {
        const int code = CheckQCError(w, port, parts.serial);
        s->ThreadResult[port].store(code, std::memory_order_release);
        UiControl_DisplayResult(w, port, GetFWBaseString(ProgramInfo.DiskList.DiskInfo[port]), code);
        PostMpReport(w, port);
        if (w.barcodePort() < 0)
            PostMpReport(w, NoPort);
        return;
    }

    QLabel* option = s->UI_mp_option[port];
    option->setTextFormat(Qt::PlainText);
    option->setText(parts.eui64.isEmpty()
                        ? QStringLiteral("Serial No : %1").arg(parts.serial)
                        : QStringLiteral("Serial No : %1\nEUI64 : %2").arg(parts.serial, parts.eui64));
    if (w.barcodePort() < 0 && ProgramInfo.AutoMode == 1) {
        OutputLog(QStringLiteral("[TAB_Mp] Auto - start (After UI Barcode Input)"));
        mp_btnstart_clicked(w);
    }
}

}  // namespace TAB_Mp
