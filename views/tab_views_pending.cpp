// Stand-ins until the disk information and RDT results tabs land.
#include "views/tab_views.h"

namespace TAB_DiskInfo {
void Init(MainWindow&) {}
void diskinfo_GetDiskInfo(MainWindow&, int) {}
}

namespace TAB_Result {
void Init(MainWindow&) {}
void GetRDTresult(MainWindow&, int) {}
void result_btnexport_clicked(MainWindow&) {}
void result_btnrefresh_clicked(MainWindow&) {}
}
