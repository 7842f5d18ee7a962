// Stand-in for the disk-result job until the disk views land: it walks the same progress texts
// and timing but reads nothing from the disk (the ResultData record arrives with the views).
#include <chrono>
#include <thread>

#include "app/dlg_wait_ctl.h"
#include "util/tool.h"

void dlg_wait_DiskResultJob(int port, const QString& base)
{
    OutputLog(QStringLiteral("---------- Wait Disk Result ----------"));
    (void)port;
    for (const char* step : {" ( 10%)", " ( 20%)", " ( 40%)", " ( 60%)", " ( 80%)", " (100%)"})
        dlg_wait::setWaitMsg(base + QLatin1String(step));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    dlg_wait::finishjob = 1;
}
