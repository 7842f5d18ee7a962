// The process-wide state record shared by every part of the station.
#pragma once

#include <QString>
#include <atomic>

#include "abi/middleware_abi.h"

class QWidget;

// Build constants, read by everything that shows them.
extern const char* const Project_Title;  // "Zentrova_1.0.0.36"
extern const char* const Build_Ver;      // "218"
// The lite edition flag. Each executable is linked with the object that defines it (edition/), so
// both editions share every library and an executable's edition can never change while it runs.
// An executable that links none of them is the full edition.
extern const bool Quillet_Mode;

constexpr int MaxPorts = 8;
constexpr int NoPort = 255;

// One instance for the whole process (ProgramInfo), never copied. Fields that worker threads
// write while the window thread reads them are atomics.
struct PROGRAMINFO {
    bool mutexChangeDiskTab = false;
    int iDiskId = NoPort;
    int iUserLevel = 1;
    int SocID = 0;
    int ProjectCode = 0;
    int iAppRunSec = 0;
    int iFixPort = 0;
    QString InitTime;
    QString MAC;
    const int MaxDiskCount = MaxPorts;
    DISKLIST DiskList{};
    std::atomic<bool> Thread_Running{false};
    int Thread_State = 0;
    bool cfg_changed = false;
    QString Log_Folder;
    QString FW_Folder;
    QWidget* sn_begin_editbox = nullptr;
    QWidget* work_order_editbox = nullptr;
    int iBinGroup = 0;
    int vBinValue[16] = {};
    std::atomic<int> ProcessNow[MaxPorts] = {};
    std::atomic<int> ProcessMax[MaxPorts] = {};
    std::atomic<int> ProcessSec[MaxPorts] = {};
    int AutoMode = 0;
    int AutoMode_BarcodeState = -1;
    std::atomic<int> DbgView{0};
    std::atomic<int> SaveDbgLog{0};
    QString AutoCfg;
    QString DbgMpinfo;
    int currentTab = 0;

    PROGRAMINFO() = default;
    PROGRAMINFO(const PROGRAMINFO&) = delete;
    PROGRAMINFO& operator=(const PROGRAMINFO&) = delete;

    // Back to the initial values (tests build several stations in one process).
    void reset();
};

extern PROGRAMINFO ProgramInfo;
