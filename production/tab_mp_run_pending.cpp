// Stand-ins until the production run lands: the start of a run and of a recovery run, the
// workers, the result poll, barcode entry and auto mode. Each does nothing.
#include "production/tab_mp.h"

namespace TAB_Mp {
void mp_btnstart_clicked(MpHost&) {}
void mp_btnkillfw_clicked(MpHost&) {}
void mp_lineEdit_Barcode_returnPressed(MpHost&) {}
void mp_Timer_CheckResult(MpHost&) {}
void mp_Timer_AutoMode(MpHost&) {}
void AutoMode_Init(MpHost&) {}
}  // namespace TAB_Mp
