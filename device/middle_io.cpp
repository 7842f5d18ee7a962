// Device operations: every call into the device library goes through here.
#include "device/middle_io.h"

#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

// Set only by midinitial, and only after every symbol has resolved. The wrappers read it without a
// lock, and tests may overwrite it through midFunctions.
MidFunctions g_functions;
QLibrary* g_library = nullptr;  // kept until a library of another path replaces it
QString g_loadedChoice;         // window thread only
// midUpdateFW reads this once on each call. It is atomic so that midSetUpdateFWDelay can change it
// while a download is paused.
std::atomic<int> g_updateDelayMs{2000};

// Guards g_sink only; OutputLog is called before this lock is taken.
std::mutex g_sinkMutex;
std::function<void(const QString&)> g_sink;

// Each line goes to OutputLog first, then to the sink if one is set. The sink runs while
// g_sinkMutex is held, so it must not call midSetLogSink or midLog, because one thread cannot lock
// a std::mutex twice.
void midLog(const QString& line)
{
    OutputLog(line);
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink)
        g_sink(line);
}

// The two lines around a status call: "[port] word=detail" before, the status and its text after.
template <typename Call>
int logged(int port, const QString& word, const QString& detail, Call call)
{
    // The two-argument arg fills %2 and %3 in one pass, so a percent sign inside a disk name or
    // detail is not read as a placeholder.
    midLog(QStringLiteral("[%1] %2=%3").arg(port).arg(word, detail));
    const int status = call();
    // Example: port 3 and status 0x4005 give "[3] midBrandNew Result = 0x4005 - " followed by that
    // code's text, or by "ErrorCode" when the list has no entry for it.
    midLog(QStringLiteral("[%1] %2 Result = %3 - %4").arg(port).arg(word, StatusHex(status), GetErrorCodeString(status)));
    return status;
}

// A library call, or MID_OPEN when the library (or that function) is not there.
template <typename Fn, typename... Args>
int callOr(Fn fn, int missing, Args... args)
{
    // The arguments are taken by value and passed on unchanged; a null function pointer is never
    // called.
    return fn ? fn(args...) : missing;
}

// Cuts the loader's message down to its reason. Traced: "Cannot load library /r/lib.so:
// (/r/lib.so: undefined symbol f)" loses the prefix, then the brackets, then the repeated path,
// and leaves "undefined symbol f". A message in none of these forms passes through unchanged.
QString loaderReason(const QLibrary& library, const QString& file)
{
    QString reason = library.errorString();
    const QString prefix = QStringLiteral("Cannot load library %1: ").arg(file);
    if (reason.startsWith(prefix))
        reason = reason.mid(prefix.size());
    if (reason.startsWith(QLatin1Char('(')) && reason.endsWith(QLatin1Char(')')))
        reason = reason.mid(1, reason.size() - 2);
    if (reason.startsWith(file + QStringLiteral(": ")))
        reason = reason.mid(file.size() + 2);
    return reason;
}

// SRB reserved blocks plus FTL name-space super blocks, by NAND.
int planReserve(const NANDINFO& nand)
{
    // Micron B27B gives 7; any other Micron NAND gives 9.
    if (nand.MajorID == NAND_MAJORID::MICRON)
        return nand.MinorID == NAND_MINORID::Micron_B27B ? 2 + 5 : 2 + 7;
    return 2 + 17;  // Toshiba, YMTC and every other maker
}

}  // namespace

QStringList midLibraryChoices()
{
    // midinitial lists the choices in this order, joined with "|", in its error text.
    return {QStringLiteral("bench"), QStringLiteral("nvme")};
}

QString midLibraryFileOf(const QString& choice)
{
    // The comparisons are exact and case-sensitive; midLibraryChoice lower-cases the stored value
    // before it reaches here.
    if (choice == QLatin1String("bench"))
        return QStringLiteral(ZENTROVA_MIDDLEWARE_FILE);
    if (choice == QLatin1String("nvme"))
        return QStringLiteral("libmiddleware_nvme.so");
    return QString();
}

QString midLibraryChoice()
{
    const QString stored = Reg_ReadItem(QLatin1String(RegKey), QLatin1String(DeviceLibraryValue), QString());
    // A blank or unset value gives "bench". Otherwise the value is trimmed and lower-cased, so "
    // NVMe " becomes "nvme", and an unknown word such as "sata" is returned as it is for
    // midinitial to refuse.
    return stored.trimmed().isEmpty() ? QStringLiteral("bench") : stored.trimmed().toLower();
}

MidFunctions& midFunctions()
{
    return g_functions;
}

void midSetUpdateFWDelay(int milliseconds)
{
    // A negative delay is clamped, so -5 becomes 0.
    g_updateDelayMs = milliseconds < 0 ? 0 : milliseconds;
}

void midSetLogSink(std::function<void(const QString&)> sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    // Passing an empty function turns the sink off, because midLog tests it before calling it.
    g_sink = std::move(sink);
}

bool midinitial(QString* error)
{
    // A station must never run on the simulated bench while its operator believes it drives real
    // disks: a choice it does not know stops the start instead of falling back to the bench.
    const QString choice = midLibraryChoice();
    if (midLibraryFileOf(choice).isEmpty()) {
        if (error)
            *error = QStringLiteral("Unknown device library \"%1\" in the registry value %2 (%3): choose one with "
                                    "zentrova --device-library %4")
                         .arg(choice, QLatin1String(DeviceLibraryValue), Platform::registryFile(),
                              midLibraryChoices().join(QLatin1Char('|')));
        return false;
    }
    const QString file = ResourceFile(midLibraryFileOf(choice));
    // A library is loaded only when none is held, or when the chosen file's absolute path differs
    // from the held one. Otherwise the held handle and functions stay, and only the debug hooks
    // below run again.
    if (!g_library || g_library->fileName() != QFileInfo(file).absoluteFilePath()) {
        // The loader would try other names for a missing file and report the last of them.
        if (!QFileInfo(file).isFile()) {
            if (error)
                *error = QStringLiteral("%1: cannot open shared object file: No such file or directory").arg(file);
            return false;
        }
        // Built from the absolute path, the same form that the comparison above uses.
        auto* library = new QLibrary(QFileInfo(file).absoluteFilePath());
        if (!library->load()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(file, loaderReason(*library, library->fileName()));
            delete library;
            return false;
        }
        // The symbols go into a local table first. g_functions and g_library change only after the
        // new library has passed every check, so any failure leaves the former library in use.
        MidFunctions resolved;
        QString missing;
#define ZENTROVA_MID_RESOLVE(name, args)                                                           \
    resolved.name = reinterpret_cast<name##_fn>(library->resolve(#name));                          \
    if (!resolved.name && missing.isEmpty())                                                       \
        missing = QStringLiteral(#name);
        // Every listed function is resolved, but only the first missing name is kept for the
        // message.
        ZENTROVA_MID_FUNCTIONS(ZENTROVA_MID_RESOLVE)
#undef ZENTROVA_MID_RESOLVE
        if (!missing.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1: undefined symbol %2").arg(file, missing);
            library->unload();
            delete library;
            return false;
        }
        // The library of the former path is not called any more: give its handle back.
        if (g_library) {
            g_library->unload();
            delete g_library;
        }
        g_library = library;
        g_functions = resolved;
    }
    // Set on every successful call, including when the library was already held.
    g_loadedChoice = choice;

    if (ProgramInfo.DbgView == 1) {
        // The library's own trace goes to standard error, where the station's trace lines go
        // too; there is no separate debug viewer to start on this platform.
        callOr(g_functions.MID_TraceEnable, 0);
    }
    const QString mpinfo = ProgramInfo.DbgMpinfo;
    // The path is used only when it names an existing file, and it reaches the library as UTF-16.
    if (!mpinfo.isEmpty() && QFileInfo(mpinfo).isFile())
        callOr(g_functions.MID_DebugMPinfoHex, 0, ToU16(mpinfo).c_str());
    return true;
}

QString midLoadedChoice()
{
    // Returns empty until a library is held, whatever g_loadedChoice contains.
    return g_library ? g_loadedChoice : QString();
}

QString midLibraryTitle(const QString& choice)
{
    if (choice == QLatin1String("nvme"))
        return QStringLiteral("Real NVMe disks");
    if (choice == QLatin1String("bench"))
        return QStringLiteral("Simulated bench");
    return QString();
}

bool midLoaded()
{
    return g_library != nullptr;
}

void midLoadConfigToDLL(PRODUCTIONCONFIG& config)
{
    callOr(g_functions.MID_LoadConfigToDLL, 0, &config);
}

int midGetDiskList(DISKLIST& list, int project, int fixPort)
{
    // The port count passed is always MaxPorts, and a project with no SoC ID sends 0. Without a
    // library the list is left as it was and 0 is returned.
    return callOr(g_functions.MID_DiskScan_SortPort, 0, &list, int32_t(MaxPorts),
                  int32_t(ProjectCode_To_SocID(project)), int32_t(fixPort));
}

int midUpdateFW(int port, const QString& name, const QString& imagePath, int commitMode, int powerOffOnSec,
                int powerOffOn, PRODUCTIONCONFIG& config)
{
    const QFileInfo image(imagePath);
    // Only the image's file name is logged; the library receives its absolute path.
    const QString detail = QStringLiteral("%1, %2, Commit=%3").arg(name, image.fileName()).arg(commitMode);
    const int status = logged(port, QStringLiteral("midUpdateFW"), detail, [&] {
        return callOr(g_functions.MID_UpdateFW, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(),
                      ToU16(image.absoluteFilePath()).c_str(), int32_t(commitMode), int32_t(powerOffOnSec),
                      int32_t(powerOffOn), &config);
    });
    // The disk needs the time to come up with the new firmware before anyone looks for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(g_updateDelayMs.load()));
    // The status is returned only after the pause, which runs for every status, including MID_OPEN
    // when no library is loaded.
    return status;
}

int midBrandNew(int port, const QString& name, int kind)
{
    return logged(port, QStringLiteral("midBrandNew"), name, [&] {
        return callOr(g_functions.MID_BrandNew, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(), int32_t(kind));
    });
}

int midSmartClean(int port, const QString& name)
{
    return logged(port, QStringLiteral("midSmartClean"), name, [&] {
        return callOr(g_functions.MID_SmartClean, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str());
    });
}

int midCleanGrownDefect(int port, const QString& name, int kind, int mask)
{
    return logged(port, QStringLiteral("midCleanGrownDefect"), name, [&] {
        return callOr(g_functions.MID_CleanGrownDefect, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(),
                      int32_t(kind), int32_t(mask));
    });
}

int midToRecoveryMode(int port, const QString& name, int seconds)
{
    return logged(port, QStringLiteral("midToRecoveryMode"), name, [&] {
        return callOr(g_functions.MID_ToRecoveryMode, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(),
                      int32_t(seconds));
    });
}

int midGetDiskInfoByPortID(int port, DISKINFO& disk, int seconds)
{
    // The detail is built from the record before the call, so it shows what the caller set. This
    // record is not cleared first, unlike the one in midGetDiskInfo, so the caller's iCmdType and
    // iPort reach the library.
    const QString detail = QStringLiteral("CmdType=%1, Port=%2, iTime=%3")
                               .arg(disk.iCmdType)
                               .arg(qulonglong(disk.iPort))
                               .arg(seconds);
    return logged(port, QStringLiteral("midGetDiskInfoByPortID"), detail, [&] {
        return callOr(g_functions.MID_GetDiskInfoByPortID, MPSTATUS::MID_OPEN, int32_t(port), &disk, int32_t(seconds));
    });
}

int midGetDiskInfo(int port, const QString& name, DISKINFO& disk)
{
    return logged(port, QStringLiteral("midGetDiskInfo"), name, [&] {
        // The clearing sits inside the lambda, after the line logged before the call. Without a
        // library the caller still gets a zeroed record together with MID_OPEN.
        midMemoryClean(&disk, int(sizeof disk));
        return callOr(g_functions.MID_GetDiskInfoByPhysicalDrvName, MPSTATUS::MID_OPEN, int32_t(port),
                      ToU16(name).c_str(), &disk);
    });
}

int midCreatePartition(int port, const QString& name)
{
    return logged(port, QStringLiteral("midCreatePartition"), name, [&] {
        return callOr(g_functions.MID_CreatePartition, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str());
    });
}

int midDeletePartition(int port, const QString& name)
{
    // This call is logged under the word CleanUserData, so the trace shows that word and not the
    // function's name.
    return logged(port, QStringLiteral("CleanUserData"), name, [&] {
        return callOr(g_functions.MID_DeletePartition, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str());
    });
}

int midGetSmart(int port, const QString& name, NVME_HEALTH_INFO_LOG_QVU& log)
{
    return logged(port, QStringLiteral("midGetSmart"), name, [&] {
        midMemoryClean(&log, int(sizeof log));
        return callOr(g_functions.MID_GetLogPage_SMART, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(), &log);
    });
}

int midSetFWconfig(int port, const QString& name, int kind, PRODUCTIONCONFIG& config)
{
    return logged(port, QStringLiteral("midSetFWconfig"), name, [&] {
        return callOr(g_functions.MID_SetFWconfig, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(),
                      int32_t(kind), &config);
    });
}

int midGetFWconfig(int port, const QString& name, int kind, PRODUCTIONCONFIG& config)
{
    return logged(port, QStringLiteral("midGetFWconfig"), name, [&] {
        midMemoryClean(&config, int(sizeof config));
        return callOr(g_functions.MID_GetFWconfig, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(),
                      int32_t(kind), &config);
    });
}

int midGetMpInfo(int port, const QString& name, int project, MIDMPINFO& mpinfo, DEFECTLIST* defects)
{
    return logged(port, QStringLiteral("midGetMpInfo"), name, [&] {
        midMemoryClean(&mpinfo, int(sizeof mpinfo));
        // The defect list is optional: a null pointer is not cleared and is passed to the library
        // as null.
        if (defects)
            midMemoryClean(defects, int(sizeof *defects));
        return callOr(g_functions.MID_GetMpInfo, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(),
                      int32_t(project), &mpinfo, defects);
    });
}

void midSaveMpInfoRAW(int port, const QString& name, int project, const QString& file)
{
    // Not logged, and the status is dropped.
    callOr(g_functions.MID_SaveMpInfoRAW, 0, int32_t(port), ToU16(name).c_str(), int32_t(project),
           ToU16(file).c_str());
}

int midGetGrownDefect(int port, const QString& name, MPGROWNDEFECT* request, MPGROWNDEFECTLIST& list)
{
    return logged(port, QStringLiteral("midGetGrownDefect"), name, [&] {
        midMemoryClean(&list, int(sizeof list));
        return callOr(g_functions.MID_GetGrownDefect, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(), request,
                      &list);
    });
}

void midMemoryClean(void* record, int size)
{
    // The library's cleaner is used once it has resolved. The fallback skips a null record and any
    // size of zero or less.
    if (g_functions.MID_MemoryClean)
        g_functions.MID_MemoryClean(record, int32_t(size));
    else if (record && size > 0)
        std::memset(record, 0, size_t(size));  // records are zero before every read, library or not
}

int midPowerCtrl(int port, const QString& name, int kind)
{
    return logged(port, QStringLiteral("MID_PowerCtrl"), QStringLiteral("%1, %2").arg(name).arg(kind), [&] {
        return callOr(g_functions.MID_PowerCtrl, MPSTATUS::MID_OPEN, int32_t(port), ToU16(name).c_str(), int32_t(kind));
    });
}

void midPowerKeep(int port, const QString& name)
{
    // Not logged, and the status is dropped.
    callOr(g_functions.MID_PowerKeep, 0, int32_t(port), ToU16(name).c_str());
}

bool midCheckPlanBadTH(int port, int diskSize, int overProvisioning, MIDMPINFO& mpinfo, const NANDINFO& nand)
{
    // A disk size of 0 passes without any library call and leaves mpinfo untouched.
    if (diskSize == 0)
        return true;
    const int32_t reserve = planReserve(nand);
    auto threshold = [&](int32_t size) {
        return callOr(g_functions.MID_GetBadBlockTH, 0, size, int32_t(overProvisioning), &mpinfo, reserve);
    };
    // The threshold is truncated to 16 bits when it is stored.
    mpinfo.overall_BadTH = uint16_t(threshold(diskSize));
    // Without a library both calls give 0, so BadTH is 0 and only a disk with no bad blocks
    // passes.
    int32_t suggested = callOr(g_functions.MID_GetMaxDiskSize, 0, int32_t(overProvisioning), &mpinfo, reserve);
    int32_t trial = threshold(suggested);
    midLog(QStringLiteral("[%1] midCheckPlanBadTH overall_maxBad=%2, BadTH=%3")
               .arg(port)
               .arg(mpinfo.overall_maxBad)
               .arg(mpinfo.overall_BadTH));
    // The plan passes when the threshold for the requested size covers the worst bad-block count.
    // Example: overall_maxBad 40 with BadTH 35 fails. If suggested size 100 gives 45 and 101 gives
    // 39, the loop stops at 101, which becomes disk_sizeTH.
    if (mpinfo.overall_maxBad <= mpinfo.overall_BadTH)
        return true;
    // The suggested size grows until the threshold no longer covers the disk's bad blocks. A
    // library whose threshold never falls would keep this loop going for ever: it stops after a
    // fixed number of rounds with the last size tried.
    for (int round = 0; round < MidPlanSizeRounds && mpinfo.overall_maxBad <= trial; ++round) {
        ++suggested;
        trial = threshold(suggested);
    }
    // Also truncated to 16 bits. After the round limit it holds the last size tried.
    mpinfo.disk_sizeTH = uint16_t(suggested);
    return false;
}
