// Stand-ins until the production tab lands.
#include "production/tab_mp.h"


namespace TAB_Mp {
// Every body here ignores its arguments and does nothing. IsMpParameterInit, mp_btnscan_clicked
// and UiControl_UpdateDiskInfo always answer false.
void Init(MainWindow&) {}
bool IsMpParameterInit(MainWindow&) { return false; }
bool mp_btnscan_clicked(MainWindow&) { return false; }
bool UiControl_UpdateDiskInfo(MainWindow&) { return false; }
void mp_comboconfig_currentIndexChanged(MainWindow&, int) {}
void mp_combostate_currentIndexChanged(MainWindow&, int) {}
void mp_checkBox_ForceBarcode_clicked(MainWindow&, bool) {}
void mp_btnstart_clicked(MainWindow&) {}
void mp_btnkillfw_clicked(MainWindow&) {}
void mp_lineEdit_Barcode_returnPressed(MainWindow&) {}
void mp_Timer_CheckResult(MainWindow&) {}
void mp_Timer_AutoMode(MainWindow&) {}
}  // namespace TAB_Mp

namespace TAB_Mp {
// Answers 0 whatever port and serial number it is given.
int CheckQCError(MainWindow&, int, const QString&) { return 0; }
}  // namespace TAB_Mp
