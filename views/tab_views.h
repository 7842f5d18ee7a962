// The disk information and RDT results tabs.
#pragma once

class MainWindow;

namespace TAB_DiskInfo {
void Init(MainWindow& w);
void diskinfo_GetDiskInfo(MainWindow& w, int port);
}

namespace TAB_Result {
void Init(MainWindow& w);
void GetRDTresult(MainWindow& w, int port);
void result_btnexport_clicked(MainWindow& w);
void result_btnrefresh_clicked(MainWindow& w);
}
