// Stand-ins until barcode entry and auto mode land. Each does nothing.
#include "production/tab_mp.h"

namespace TAB_Mp {
void mp_lineEdit_Barcode_returnPressed(MainWindow&) {}
void mp_Timer_AutoMode(MainWindow&) {}
void AutoMode_Init(MainWindow&) {}
}  // namespace TAB_Mp
