// The production tab: scan, port panel, start, workers, verdicts, results.
#pragma once

#include <QString>

#include "production/verdicts.h"

class MpHost;
class QLabel;

namespace TAB_Mp {
void Init(MpHost& w);
bool IsMpParameterInit(MpHost& w);
bool mp_btnscan_clicked(MpHost& w);
// Repaints every port row from the last scan and sets the buttons; true when a run may start.
bool UiControl_UpdateDiskInfo(MpHost& w);
void mp_comboconfig_currentIndexChanged(MpHost& w, int index);
void mp_combostate_currentIndexChanged(MpHost& w, int index);
void mp_checkBox_ForceBarcode_clicked(MpHost& w, bool checked);
void mp_btnstart_clicked(MpHost& w);
void mp_btnkillfw_clicked(MpHost& w);
// The selector's state, with "AutoSelect" resolved by the first present disk.
int GetRealState(MpHost& w);
// Whether that state writes the barcode's serial number (and EUI-64) to the disk; where it does
// not (the QC check, a disk clean) the barcode is only compared with the disk.
bool BarcodeWritten(MpHost& w);
// Paints the run summary: the last run and the shift's totals from the run records (these grow
// as the workers record, so the window repaints it every second).
void UiControl_ShowRunSummary(MpHost& w);
// Switches the window into or out of the running condition; leaving writes the run's report.
void UiControl_StartProcess(MpHost& w, bool running);
// The running condition's flag and controls alone (a start refused before any disk ran).
void SetRunningControls(MpHost& w, bool running);
// The window closes: waits for the workers of a run (bounded by their own steps), takes their
// results and ends the run, so that no report is lost.
void JoinWorkers(MpHost& w);
void mp_lineEdit_Barcode_returnPressed(MpHost& w);
void mp_Timer_CheckResult(MpHost& w);
void mp_Timer_AutoMode(MpHost& w);
// Auto mode's set-up at the end of Init: Auto.dat, the barcode keys and the auto-mode tick.
void AutoMode_Init(MpHost& w);
// Writes the Status of Auto.dat; a write that fails is logged, and false.
bool AutoMode_WriteStatus(const QString& status);

// Barcodes: whether the state and the force-barcode box ask for them, and the awaited port
// (-1 for none), which places the barcode field over that port's row.
bool CheckNeedBarcode(MpHost& w);
void UiControl_SetBarcodeIndex(MpHost& w, int port);
// Where the barcode field starts over a port's note, from the note's left edge: past the
// "Serial No : " prompt the note shows.
int BarcodeFieldLeft(const QLabel* note);

// Shows a verdict on a port: PASS, or NG with the code's text from the error list.
void UiControl_DisplayResult(MpHost& w, int port, const QString& title, int code,
                             const QString& note = QString());
// The QC pass of the QCCheck state over every present disk.
void UiControl_UpdateQCInfo(MpHost& w);

// Verdicts. CheckMpInfoError also runs on worker threads: it reads only the port's disk entry.
int CheckMpInfoError(MpHost& w, int port, const MIDMPINFO& info);
int CheckQCError(MpHost& w, int port, const QString& serial);
BinVerdict CheckBinLevel(MpHost& w, int port);
}  // namespace TAB_Mp
