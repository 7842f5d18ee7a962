// Device operations: the only code that calls the device library. Each wrapper logs one line
// before the call and one after it with the status and its text, and returns the status.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "device/middle_struct.h"

// The device libraries of a station folder, chosen by the registry value "device_library":
// "bench" (the default, the simulated bench) loads Resource/libmiddleware.so, "nvme" (real NVMe
// disks through the kernel's driver) Resource/libmiddleware_nvme.so.
constexpr const char* DeviceLibraryValue = "device_library";
QStringList midLibraryChoices();
// The Resource file of a choice; empty for a name that is none.
QString midLibraryFileOf(const QString& choice);
// The choice the registry holds ("bench" when none).
QString midLibraryChoice();

// Loads the chosen library from the Resource folder and runs its debug hooks. Returns false with the
// file and the loader's reason in *error when the library cannot be loaded.
bool midinitial(QString* error = nullptr);
// True once the library is loaded.
bool midLoaded();
// The choice midinitial loaded ("bench" or "nvme"; empty before), which the registry value may
// no longer name; and what the operator reads for a choice ("Simulated bench", "Real NVMe disks").
QString midLoadedChoice();
QString midLibraryTitle(const QString& choice);

void midLoadConfigToDLL(PRODUCTIONCONFIG& config);
int midGetDiskList(DISKLIST& list, int project, int fixPort);
int midUpdateFW(int port, const QString& name, const QString& imagePath, int commitMode,
                int powerOffOnSec, int powerOffOn, PRODUCTIONCONFIG& config);
int midBrandNew(int port, const QString& name, int kind);
int midSmartClean(int port, const QString& name);
int midCleanGrownDefect(int port, const QString& name, int kind, int mask);
int midToRecoveryMode(int port, const QString& name, int seconds);
int midGetDiskInfoByPortID(int port, DISKINFO& disk, int seconds);
int midGetDiskInfo(int port, const QString& name, DISKINFO& disk);
int midCreatePartition(int port, const QString& name);
int midDeletePartition(int port, const QString& name);
int midGetSmart(int port, const QString& name, NVME_HEALTH_INFO_LOG_QVU& log);
int midSetFWconfig(int port, const QString& name, int kind, PRODUCTIONCONFIG& config);
int midGetFWconfig(int port, const QString& name, int kind, PRODUCTIONCONFIG& config);
int midGetMpInfo(int port, const QString& name, int project, MIDMPINFO& mpinfo, DEFECTLIST* defects);
void midSaveMpInfoRAW(int port, const QString& name, int project, const QString& file);
int midGetGrownDefect(int port, const QString& name, MPGROWNDEFECT* request, MPGROWNDEFECTLIST& list);
void midMemoryClean(void* record, int size);
int midPowerCtrl(int port, const QString& name, int kind);
void midPowerKeep(int port, const QString& name);
bool midCheckPlanBadTH(int port, int diskSize, int overProvisioning, MIDMPINFO& mpinfo,
                       const NANDINFO& nand);

// ---- seams for tests ----

// The library's functions as midinitial resolved them (null until then). Tests may put fakes in
// their place to see exactly what a wrapper passes.
struct MidFunctions {
#define ZENTROVA_MID_FIELD(name, args) name##_fn name = nullptr;
    ZENTROVA_MID_FUNCTIONS(ZENTROVA_MID_FIELD)
#undef ZENTROVA_MID_FIELD
};
MidFunctions& midFunctions();
// The pause after every firmware download: 2000 ms, shortened by tests.
void midSetUpdateFWDelay(int milliseconds);
// Receives every line the wrappers log, in addition to OutputLog; an empty function stops it.
void midSetLogSink(std::function<void(const QString&)> sink);
// Rounds after which the suggested-size search of midCheckPlanBadTH gives up.
constexpr int MidPlanSizeRounds = 65535;
