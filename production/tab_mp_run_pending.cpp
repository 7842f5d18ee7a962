// Stand-ins until barcode entry and auto mode land. Each does nothing.
#include "production/tab_mp.h"

namespace TAB_Mp {
void mp_lineEdit_Barcode_returnPressed(MpHost&) {}
void mp_Timer_AutoMode(MpHost&) {}
void AutoMode_Init(MpHost&) {}
}  // namespace TAB_Mp
