/*
 * Defines the build constants and the single process-wide ProgramInfo record. reset returns each
 * field to the initial value its declaration gives, leaving only the constant MaxDiskCount as it
 * is.
 */
#include "util/program_info.h"

#include <cstring>

const char* const Project_Title = "Zentrova_1.0.0.36";
const char* const Build_Ver = "218";

PROGRAMINFO ProgramInfo;

void PROGRAMINFO::reset()
{
    mutexChangeDiskTab = false;
    iDiskId = NoPort;
    iUserLevel = 1;
    SocID = 0;
    ProjectCode = 0;
    iAppRunSec = 0;
    iFixPort = 0;
    InitTime.clear();
    MAC.clear();
    std::memset(&DiskList, 0, sizeof(DiskList));
    Thread_Running = false;
    Thread_State = 0;
    cfg_changed = false;
    Log_Folder.clear();
    FW_Folder.clear();
    sn_begin_editbox = nullptr;
    work_order_editbox = nullptr;
    iBinGroup = 0;
    std::memset(vBinValue, 0, sizeof(vBinValue));
    // The per-port atomics are stored one by one, since an array of std::atomic cannot be memset
    // or assigned as a whole.
    for (int i = 0; i < MaxPorts; ++i) {
        ProcessNow[i] = 0;
        ProcessMax[i] = 0;
        ProcessSec[i] = 0;
    }
    AutoMode = 0;
    AutoMode_BarcodeState = -1;
    DbgView = 0;
    SaveDbgLog = 0;
    AutoCfg.clear();
    DbgMpinfo.clear();
    currentTab = 0;
}
