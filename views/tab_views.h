// The disk information and RDT results tabs.
#pragma once

class ViewsHost;

namespace TAB_DiskInfo {
void Init(ViewsHost& w);
void diskinfo_GetDiskInfo(ViewsHost& w, int port);
}

namespace TAB_Result {
void Init(ViewsHost& w);
void GetRDTresult(ViewsHost& w, int port);
void result_btnexport_clicked(ViewsHost& w);
void result_btnrefresh_clicked(ViewsHost& w);
}
