// The production tab: scan, port panel, start, workers, verdicts, results.
#pragma once

#include <QString>

#include "production/verdicts.h"

class MainWindow;

namespace TAB_Mp {
void Init(MainWindow& w);
bool IsMpParameterInit(MainWindow& w);
bool mp_btnscan_clicked(MainWindow& w);
bool UiControl_UpdateDiskInfo(MainWindow& w);
void mp_comboconfig_currentIndexChanged(MainWindow& w, int index);
void mp_combostate_currentIndexChanged(MainWindow& w, int index);
void mp_checkBox_ForceBarcode_clicked(MainWindow& w, bool checked);
void mp_btnstart_clicked(MainWindow& w);
void mp_btnkillfw_clicked(MainWindow& w);
void mp_lineEdit_Barcode_returnPressed(MainWindow& w);
void mp_Timer_CheckResult(MainWindow& w);
void mp_Timer_AutoMode(MainWindow& w);

// Verdicts. CheckMpInfoError also runs on worker threads: it reads only the port's disk entry.
int CheckMpInfoError(MainWindow& w, int port, const MIDMPINFO& info);
int CheckQCError(MainWindow& w, int port, const QString& serial);
BinVerdict CheckBinLevel(MainWindow& w, int port);
}  // namespace TAB_Mp
