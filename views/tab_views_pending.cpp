// Stand-ins until the disk information and RDT results tabs land.
#include "views/tab_views.h"

namespace TAB_DiskInfo {
void Init(ViewsHost&) {}
void diskinfo_GetDiskInfo(ViewsHost&, int) {}
}

namespace TAB_Result {
void Init(ViewsHost&) {}
void GetRDTresult(ViewsHost&, int) {}
void result_btnexport_clicked(ViewsHost&) {}
void result_btnrefresh_clicked(ViewsHost&) {}
}
