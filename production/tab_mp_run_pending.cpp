// Stand-ins until the production run lands: the start of a run and of a recovery run, the
// workers, the result poll, barcode entry and auto mode. Each does nothing.
#include "production/tab_mp.h"

namespace TAB_Mp {
void mp_btnstart_clicked(MainWindow&) {}
void mp_btnkillfw_clicked(MainWindow&) {}
void mp_lineEdit_Barcode_returnPressed(MainWindow&) {}
void mp_Timer_CheckResult(MainWindow&) {}
void mp_Timer_AutoMode(MainWindow&) {}
void AutoMode_Init(MainWindow&) {}
}  // namespace TAB_Mp
