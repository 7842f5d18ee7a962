// The production tab: scan, port panel, start, workers, verdicts, results.
#pragma once

#include <QString>

#include "production/verdicts.h"

class MainWindow;

namespace TAB_Mp {
void Init(MainWindow& w);
bool IsMpParameterInit(MainWindow& w);
bool mp_btnscan_clicked(MainWindow& w);
// Repaints every port row from the last scan and sets the buttons; true when a run may start.
bool UiControl_UpdateDiskInfo(MainWindow& w);
void mp_comboconfig_currentIndexChanged(MainWindow& w, int index);
void mp_combostate_currentIndexChanged(MainWindow& w, int index);
void mp_checkBox_ForceBarcode_clicked(MainWindow& w, bool checked);
void mp_btnstart_clicked(MainWindow& w);
void mp_btnkillfw_clicked(MainWindow& w);
// The selector's state, with "AutoSelect" resolved by the first present disk.
int GetRealState(MainWindow& w);
// Switches the window into or out of the running condition; leaving writes the run's report.
void UiControl_StartProcess(MainWindow& w, bool running);
// The window closes: waits for the workers of a run (bounded by their own steps), takes their
// results and ends the run, so that no report is lost.
void JoinWorkers(MainWindow& w);
void mp_lineEdit_Barcode_returnPressed(MainWindow& w);
void mp_Timer_CheckResult(MainWindow& w);
void mp_Timer_AutoMode(MainWindow& w);
// Auto mode's set-up at the end of Init: Auto.dat, the barcode keys and the auto-mode tick.
void AutoMode_Init(MainWindow& w);

// Barcodes: whether the state and the force-barcode box ask for them, and the awaited port
// (-1 for none), which places the barcode field over that port's row.
bool CheckNeedBarcode(MainWindow& w);
void UiControl_SetBarcodeIndex(MainWindow& w, int port);

// Shows a verdict on a port: PASS, or NG with the code's text from the error list.
void UiControl_DisplayResult(MainWindow& w, int port, const QString& title, int code,
                             const QString& note = QString());
// The QC pass of the QCCheck state over every present disk.
void UiControl_UpdateQCInfo(MainWindow& w);

// Verdicts. CheckMpInfoError also runs on worker threads: it reads only the port's disk entry.
int CheckMpInfoError(MainWindow& w, int port, const MIDMPINFO& info);
int CheckQCError(MainWindow& w, int port, const QString& serial);
BinVerdict CheckBinLevel(MainWindow& w, int port);
}  // namespace TAB_Mp
