// The device operations: loading the library, the two log lines of every wrapper, the clearing of
// records before reads, and the bad-block plan check.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <vector>

#include "device/middle_io.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

// What the fake library saw and answers.
struct Fake {
    // The value every status-returning fake gives back, so tests can check that the wrappers pass
    // it through.
    int32_t status = 0;
    std::vector<std::pair<void*, int32_t>> cleaned;  // MID_MemoryClean calls
    // Each fake that inspects a record overwrites this flag, so it describes only the most recent
    // call.
    bool recordsZeroAtCall = false;                  // every record passed was all zero
    bool defectsPassed = false;
    std::u16string name, image;
    // The integer arguments of the latest call, in order; what each slot means depends on the fake
    // that stored it.
    int32_t ints[4] = {};
    std::vector<int32_t> reserves;                   // reserve of every plan call
    std::function<int32_t(int32_t)> threshold;       // bad-block threshold by size
    int32_t maxSize = 0;
    int thresholdCalls = 0, maxSizeCalls = 0, traceCalls = 0, hexCalls = 0;
};
// The fakes are plain C functions and cannot capture state, so SetUp points this at the fixture's
// Fake and TearDown resets it. Fakes may only run between the two.
Fake* g_fake = nullptr;

bool allZero(const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

// A null pointer becomes an empty string, so a null name compares equal to an empty one.
std::u16string copy(const char16_t* s)
{
    return s ? std::u16string(s) : std::u16string();
}

extern "C" {
// Besides recording the pointer and size, this zeroes the n bytes. The fake that the wrapper calls
// next then sees, through allZero, whether the wrapper cleared the record through the library
// first.
int32_t fakeClean(void* r, int32_t n)
{
    g_fake->cleaned.emplace_back(r, n);
    std::memset(r, 0, size_t(n));
    return 0;
}
int32_t fakeUpdate(int32_t, const char16_t* name, const char16_t* image, int32_t commit, int32_t sec, int32_t flag,
                   PRODUCTIONCONFIG* cfg)
{
    g_fake->name = copy(name);
    g_fake->image = copy(image);
    g_fake->ints[0] = commit;
    g_fake->ints[1] = sec;
    g_fake->ints[2] = flag;
    // midUpdateFW gets its record as it is; the update test gives the record a serial so that
    // clearing would show here.
    g_fake->recordsZeroAtCall = allZero(cfg, sizeof *cfg);
    return g_fake->status;
}
int32_t fakeNamed(int32_t, const char16_t* name)
{
    g_fake->name = copy(name);
    return g_fake->status;
}
int32_t fakeNamedInt(int32_t, const char16_t* name, int32_t v)
{
    g_fake->name = copy(name);
    g_fake->ints[0] = v;
    return g_fake->status;
}
int32_t fakeGrownClean(int32_t, const char16_t* name, int32_t kind, int32_t mask)
{
    g_fake->name = copy(name);
    g_fake->ints[0] = kind;
    g_fake->ints[1] = mask;
    return g_fake->status;
}
// Stores the timeout in ints[0]. The record holds the port the library looks up, so the read test
// expects it to arrive non-zero.
int32_t fakeByPort(int32_t, DISKINFO* d, int32_t seconds)
{
    g_fake->ints[0] = seconds;
    g_fake->recordsZeroAtCall = allZero(d, sizeof *d);
    return g_fake->status;
}
int32_t fakeByName(int32_t, const char16_t* name, DISKINFO* d)
{
    g_fake->name = copy(name);
    g_fake->recordsZeroAtCall = allZero(d, sizeof *d);
    return g_fake->status;
}
int32_t fakeSmart(int32_t, const char16_t*, NVME_HEALTH_INFO_LOG_QVU* log)
{
    g_fake->recordsZeroAtCall = allZero(log, sizeof *log);
    return g_fake->status;
}
int32_t fakeConfig(int32_t, const char16_t*, int32_t kind, PRODUCTIONCONFIG* cfg)
{
    g_fake->ints[0] = kind;
    g_fake->recordsZeroAtCall = allZero(cfg, sizeof *cfg);
    return g_fake->status;
}
int32_t fakeMpInfo(int32_t, const char16_t*, int32_t project, MIDMPINFO* info, DEFECTLIST* defects)
{
    g_fake->ints[0] = project;
    g_fake->defectsPassed = defects != nullptr;
    // A null defect list counts as zero, so the flag then depends only on the production
    // information.
    g_fake->recordsZeroAtCall = allZero(info, sizeof *info) && (!defects || allZero(defects, sizeof *defects));
    return g_fake->status;
}
int32_t fakeGrown(int32_t, const char16_t*, MPGROWNDEFECT* request, MPGROWNDEFECTLIST* list)
{
    // Here defectsPassed reports the request pointer, not a list.
    g_fake->defectsPassed = request != nullptr;
    g_fake->recordsZeroAtCall = allZero(list, sizeof *list);
    return g_fake->status;
}
// Records the reserve of every call. With no threshold function set, the threshold is 0.
int32_t fakeThreshold(int32_t size, int32_t, MIDMPINFO*, int32_t reserve)
{
    ++g_fake->thresholdCalls;
    g_fake->reserves.push_back(reserve);
    return g_fake->threshold ? g_fake->threshold(size) : 0;
}
int32_t fakeMaxSize(int32_t, MIDMPINFO*, int32_t reserve)
{
    ++g_fake->maxSizeCalls;
    g_fake->reserves.push_back(reserve);
    return g_fake->maxSize;
}
int32_t fakeTrace()
{
    ++g_fake->traceCalls;
    return 0;
}
// The file path is stored in name, so the debug-hook test can compare it with the file it created.
int32_t fakeHex(const char16_t* path)
{
    ++g_fake->hexCalls;
    g_fake->name = copy(path);
    return 0;
}
}

// A resource folder with the error texts and the built library, and the log lines the wrappers
// write.
class DeviceOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The registry and bench files the code under test reads are redirected into the temporary
        // folder, so Reg_SetItem in the tests writes only there.
        qputenv("ZENTROVA_REGISTRY", dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
        qputenv("ZENTROVA_BENCH", dir.filePath(QStringLiteral("bench.json")).toLocal8Bit());
        QDir(dir.path()).mkpath(QStringLiteral("Resource"));
        // The shipped error texts are copied in, so GetErrorCodeString returns the texts that the
        // expected log lines are built from.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROVA_SOURCE_DIR "/resources/ErrCodeList.ini"),
                                dir.filePath(QStringLiteral("Resource/ErrCodeList.ini"))));
        // A symlink is enough here. Tests that need a file the loader keeps separate copy the
        // library instead.
        ASSERT_TRUE(QFile::link(QStringLiteral(ZENTROVA_SIM_LIBRARY), dir.filePath(QStringLiteral("Resource/libmiddleware.so"))));
        // midinitial looks for the library under the Resource folder of this base.
        SetResourceBase(dir.path());
        ProgramInfo.DbgView = 0;
        ProgramInfo.SaveDbgLog = 0;
        ProgramInfo.DbgMpinfo.clear();
        // With no delay, midUpdateFW returns at once; TearDown puts back 2000 ms.
        midSetUpdateFWDelay(0);
        // Every log line a wrapper writes is collected in lines, in order.
        midSetLogSink([this](const QString& line) { lines.push_back(line); });
        g_fake = &fake;
    }

    void TearDown() override
    {
        midSetLogSink({});
        midSetUpdateFWDelay(2000);
        // Restores the function table taken before the fakes went in, so later tests do not call
        // fakes while g_fake is null.
        midFunctions() = saved;
        SetResourceBase(QString());
        ProgramInfo.DbgView = 0;
        ProgramInfo.DbgMpinfo.clear();
        g_fake = nullptr;
    }

    // Loads the real library, then puts fakes in place of every function.
    void useFakes()
    {
        QString error;
        // The real library must load first, because midinitial fills the table that the fakes then
        // overwrite.
        ASSERT_TRUE(midinitial(&error)) << error.toStdString();
        // Saves the table filled by the real library; TearDown writes it back.
        saved = midFunctions();
        MidFunctions& f = midFunctions();
        f.MID_MemoryClean = fakeClean;
        f.MID_UpdateFW = fakeUpdate;
        f.MID_BrandNew = fakeNamedInt;
        f.MID_SmartClean = fakeNamed;
        f.MID_CleanGrownDefect = fakeGrownClean;
        f.MID_ToRecoveryMode = fakeNamedInt;
        f.MID_GetDiskInfoByPortID = fakeByPort;
        f.MID_GetDiskInfoByPhysicalDrvName = fakeByName;
        f.MID_CreatePartition = fakeNamed;
        f.MID_DeletePartition = fakeNamed;
        f.MID_GetLogPage_SMART = fakeSmart;
        f.MID_SetFWconfig = fakeConfig;
        f.MID_GetFWconfig = fakeConfig;
        f.MID_GetMpInfo = fakeMpInfo;
        f.MID_GetGrownDefect = fakeGrown;
        f.MID_PowerCtrl = fakeNamedInt;
        f.MID_GetBadBlockTH = fakeThreshold;
        f.MID_GetMaxDiskSize = fakeMaxSize;
        f.MID_TraceEnable = fakeTrace;
        f.MID_DebugMPinfoHex = fakeHex;
    }

    QTemporaryDir dir;
    Fake fake;
    // This is taken when the fixture is built, so TearDown has a table to restore even in tests
    // that never call useFakes.
    MidFunctions saved = midFunctions();
    std::vector<QString> lines;
};

std::string s(const QString& q)
{
    return q.toStdString();
}

TEST_F(DeviceOps, InitialLoadsTheLibraryFromTheResourceFolder)
{
    QString error;
    ASSERT_TRUE(midinitial(&error)) << s(error);
    EXPECT_TRUE(midLoaded());
    // Two entries of the filled table are checked as a sample of the resolved symbols.
    for (auto fn : {reinterpret_cast<void*>(midFunctions().MID_UpdateFW), reinterpret_cast<void*>(midFunctions().MID_DebugMPinfoHex)})
        EXPECT_NE(fn, nullptr);
}

TEST_F(DeviceOps, InitialGivesBackTheLibraryOfAFormerPath)
{
    // A second copy of the library (its own file, so the loader keeps it apart from the first).
    QTemporaryDir other;
    QDir(other.path()).mkpath(QStringLiteral("Resource"));
    const QString copy = other.filePath(QStringLiteral("Resource/libmiddleware.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROVA_SIM_LIBRARY), copy));
    const QByteArray copyName = QFile::encodeName(copy);
    QString error;
    SetResourceBase(other.path());
    ASSERT_TRUE(midinitial(&error)) << s(error);
    // RTLD_NOLOAD returns a handle only when the file is already loaded. It raises the reference
    // count, so the dlclose that follows balances it.
    void* held = dlopen(copyName.constData(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(held, nullptr) << "the copy is loaded";
    dlclose(held);

    SetResourceBase(dir.path());
    ASSERT_TRUE(midinitial(&error)) << s(error);
    // Loading from the first folder again must unload the copy, so the probe finds nothing.
    EXPECT_EQ(dlopen(copyName.constData(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << "the replaced library is unloaded";
    EXPECT_NE(midFunctions().MID_DiskScan_SortPort, nullptr);
}

TEST_F(DeviceOps, InitialNamesTheFileAndTheReasonWhenTheLibraryCannotLoad)
{
    QTemporaryDir empty;
    SetResourceBase(empty.path());
    QString error;
    EXPECT_FALSE(midinitial(&error));
    const QString file = empty.path() + QStringLiteral("/Resource/libmiddleware.so");
    // With no file at all, the message is the full path followed by the loader's reason.
    EXPECT_EQ(s(error), s(file) + ": cannot open shared object file: No such file or directory");

    QDir(empty.path()).mkpath(QStringLiteral("Resource"));
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a shared library");
    junk.close();
    EXPECT_FALSE(midinitial(&error));
    EXPECT_TRUE(error.startsWith(file + QStringLiteral(": "))) << s(error);
    EXPECT_GT(error.size(), file.size() + 2) << "the loader's reason follows the file";
    // The path appears exactly once, even though the loader's reason follows it.
    EXPECT_EQ(error.count(file), 1) << s(error);
}

// The registry value device_library chooses the file; a value that names none stops the start.
TEST_F(DeviceOps, InitialLoadsTheLibraryTheRegistryChooses)
{
    // A copy of the simulated library under the NVMe library's name: what is loaded is the file.
    const QString nvme = dir.filePath(QStringLiteral("Resource/libmiddleware_nvme.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZENTROVA_SIM_LIBRARY), nvme));
    const QByteArray nvmeName = QFile::encodeName(nvme);
    struct Case {
        // With no value, nothing is written. A written value stays for the cases after it, so each
        // case sees the value set by the latest non-null entry.
        const char* stored;  // nullptr: no value
        bool loads;
        bool nvmeLoaded;
    } cases[] = {
        {nullptr, true, false}, {"bench", true, false}, {"", true, false}, {" NVMe ", true, true},
        {"real", false, false}, {"bench", true, false},
    };
    for (const Case& c : cases) {
        if (c.stored)
            Reg_SetItem(QLatin1String(RegKey), QLatin1String(DeviceLibraryValue), QString::fromLatin1(c.stored));
        QString error;
        EXPECT_EQ(midinitial(&error), c.loads) << (c.stored ? c.stored : "(none)") << ": " << s(error);
        // This probe shows whether the NVMe-named copy is the file currently loaded.
        void* held = dlopen(nvmeName.constData(), RTLD_LAZY | RTLD_NOLOAD);
        // A refused choice leaves the loaded library as it was.
        EXPECT_TRUE(!c.loads || (held != nullptr) == c.nvmeLoaded) << (c.stored ? c.stored : "(none)");
        if (held)
            dlclose(held);
        if (!c.loads) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Unknown device library \"real\" in the registry value device_library")))
                << s(error);
        }
    }
    // Names map to file names regardless of case, and an unknown name gives an empty string.
    EXPECT_EQ(midLibraryFileOf(QStringLiteral("nvme")), QStringLiteral("libmiddleware_nvme.so"));
    EXPECT_EQ(midLibraryFileOf(QStringLiteral("bench")), QStringLiteral("libmiddleware.so"));
    EXPECT_EQ(midLibraryFileOf(QStringLiteral("x")), QString());
}

TEST_F(DeviceOps, InitialRunsTheDebugHooks)
{
    useFakes();
    QString error;
    ASSERT_TRUE(midinitial(&error));
    // With DbgView 0 and no hex file set, neither debug hook is called.
    EXPECT_EQ(fake.traceCalls, 0);
    EXPECT_EQ(fake.hexCalls, 0);

    // A repeated midinitial keeps the fakes in place, which is why these counters can see the
    // hooks.
    ProgramInfo.DbgView = 1;
    ProgramInfo.DbgMpinfo = dir.filePath(QStringLiteral("missing.hex"));
    ASSERT_TRUE(midinitial(&error));
    EXPECT_EQ(fake.traceCalls, 1);
    EXPECT_EQ(fake.hexCalls, 0) << "no file, no call";

    QFile hex(dir.filePath(QStringLiteral("mp.hex")));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.close();
    ProgramInfo.DbgMpinfo = hex.fileName();
    ASSERT_TRUE(midinitial(&error));
    EXPECT_EQ(fake.hexCalls, 1);
    EXPECT_EQ(fake.name, hex.fileName().toStdU16String());
}

TEST_F(DeviceOps, EveryStatusWrapperLogsTwoLinesAndReturnsTheStatus)
{
    useFakes();
    // 12292 is 0x3004, the code whose text the result lines must show.
    fake.status = 12292;
    const QString name = QStringLiteral("sim:nvme7");
    const QString text = GetErrorCodeString(0x3004);
    ASSERT_NE(s(text), "ErrorCode") << "the shipped texts name 0x3004";
    PRODUCTIONCONFIG cfg{};
    DISKINFO disk{};
    // These two fields of the port record are what the port-ID case writes in its first log line.
    disk.iCmdType = 2;
    disk.iPort = 7;
    NVME_HEALTH_INFO_LOG_QVU log{};
    auto info = std::make_unique<MIDMPINFO>();
    auto grown = std::make_unique<MPGROWNDEFECTLIST>();
    struct Case {
        const char* first;
        const char* word;
        std::function<int()> call;
    } cases[] = {
        {"[3] midUpdateFW=sim:nvme7, ftk.fw, Commit=1", "midUpdateFW",
         [&] { return midUpdateFW(3, name, QStringLiteral("/opt/st/FW_Demo/ftk.fw"), 1, 10, 0, cfg); }},
        {"[3] midBrandNew=sim:nvme7", "midBrandNew", [&] { return midBrandNew(3, name, 3); }},
        {"[3] midSmartClean=sim:nvme7", "midSmartClean", [&] { return midSmartClean(3, name); }},
        {"[3] midCleanGrownDefect=sim:nvme7", "midCleanGrownDefect", [&] { return midCleanGrownDefect(3, name, 3, 5); }},
        {"[3] midToRecoveryMode=sim:nvme7", "midToRecoveryMode", [&] { return midToRecoveryMode(3, name, 8); }},
        {"[3] midGetDiskInfoByPortID=CmdType=2, Port=7, iTime=30", "midGetDiskInfoByPortID",
         [&] { return midGetDiskInfoByPortID(3, disk, 30); }},
        {"[3] midGetDiskInfo=sim:nvme7", "midGetDiskInfo", [&] { return midGetDiskInfo(3, name, disk); }},
        {"[3] midCreatePartition=sim:nvme7", "midCreatePartition", [&] { return midCreatePartition(3, name); }},
        {"[3] CleanUserData=sim:nvme7", "CleanUserData", [&] { return midDeletePartition(3, name); }},
        {"[3] midGetSmart=sim:nvme7", "midGetSmart", [&] { return midGetSmart(3, name, log); }},
        {"[3] midSetFWconfig=sim:nvme7", "midSetFWconfig", [&] { return midSetFWconfig(3, name, 3, cfg); }},
        {"[3] midGetFWconfig=sim:nvme7", "midGetFWconfig", [&] { return midGetFWconfig(3, name, 3, cfg); }},
        {"[3] midGetMpInfo=sim:nvme7", "midGetMpInfo", [&] { return midGetMpInfo(3, name, 4, *info, nullptr); }},
        {"[3] midGetGrownDefect=sim:nvme7", "midGetGrownDefect", [&] { return midGetGrownDefect(3, name, nullptr, *grown); }},
        {"[3] MID_PowerCtrl=sim:nvme7, 0", "MID_PowerCtrl", [&] { return midPowerCtrl(3, name, 0); }},
    };
    for (const Case& c : cases) {
        lines.clear();
        EXPECT_EQ(c.call(), 12292) << c.first;
        // Each wrapper writes exactly two lines: the call with its arguments, then the result code
        // in four hex digits with its text.
        ASSERT_EQ(lines.size(), 2u) << c.first;
        EXPECT_EQ(s(lines[0]), c.first);
        EXPECT_EQ(s(lines[1]), std::string("[3] ") + c.word + " Result = 0x3004 - " + s(text));
    }
    // A code without a text in ErrCodeList.ini.
    fake.status = 0x7777;
    lines.clear();
    midSmartClean(0, name);
    ASSERT_EQ(lines.size(), 2u);
    // A code that has no text in the list falls back to the word ErrorCode.
    EXPECT_EQ(s(lines[1]), "[0] midSmartClean Result = 0x7777 - ErrorCode");
    // Calls without a status log nothing.
    lines.clear();
    midPowerKeep(0, name);
    midSaveMpInfoRAW(0, name, 4, QStringLiteral("/tmp/x.txt"));
    midLoadConfigToDLL(cfg);
    EXPECT_TRUE(lines.empty());
}

TEST_F(DeviceOps, UpdateFWPassesTheFullImagePathAndWaitsAfterTheCall)
{
    useFakes();
    PRODUCTIONCONFIG cfg{};
    // The serial makes the record non-zero, so recordsZeroAtCall would show if the wrapper cleared
    // it.
    std::strcpy(cfg.sn_begin, "SN1");
    // The relative image path is resolved against the current folder, giving dir/FW_Demo/cv.fw.
    QDir::setCurrent(dir.path());
    // The wrapper must wait at least the 60 ms set here after the library call returns.
    midSetUpdateFWDelay(60);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(midUpdateFW(1, QStringLiteral("sim:nvme1"), QStringLiteral("FW_Demo/cv.fw"), 3, 10, 1, cfg), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(60));
    EXPECT_EQ(fake.image, (dir.path() + QStringLiteral("/FW_Demo/cv.fw")).toStdU16String());
    EXPECT_EQ(fake.name, u"sim:nvme1");
    EXPECT_EQ(fake.ints[0], 3);
    EXPECT_EQ(fake.ints[1], 10);
    EXPECT_EQ(fake.ints[2], 1);
    EXPECT_FALSE(fake.recordsZeroAtCall) << "the identity record is passed as it is, never cleared";
    EXPECT_TRUE(fake.cleaned.empty());
}

TEST_F(DeviceOps, ReadsClearTheirRecordsThroughTheLibraryFirst)
{
    useFakes();
    const QString name = QStringLiteral("sim:nvme2");
    auto info = std::make_unique<MIDMPINFO>();
    auto defects = std::make_unique<DEFECTLIST>();
    // Filling the records with 0xAB means that zeros at call time prove the wrapper cleared them.
    std::memset(info.get(), 0xAB, sizeof *info);
    std::memset(defects.get(), 0xAB, sizeof *defects);

    midGetMpInfo(2, name, 4, *info, defects.get());
    EXPECT_TRUE(fake.defectsPassed);
    EXPECT_TRUE(fake.recordsZeroAtCall);
    ASSERT_EQ(fake.cleaned.size(), 2u);
    // The production information is cleared before the defect list, each one with the full size of
    // its struct.
    EXPECT_EQ(fake.cleaned[0], std::make_pair(static_cast<void*>(info.get()), int32_t(sizeof(MIDMPINFO))));
    EXPECT_EQ(fake.cleaned[1], std::make_pair(static_cast<void*>(defects.get()), int32_t(sizeof(DEFECTLIST))));
    EXPECT_EQ(fake.ints[0], 4);

    // Without a defect list: a null pointer, and only the production information is cleared.
    fake.cleaned.clear();
    std::memset(info.get(), 0xAB, sizeof *info);
    std::memset(defects.get(), 0xAB, sizeof *defects);
    midGetMpInfo(2, name, 4, *info, nullptr);
    EXPECT_FALSE(fake.defectsPassed);
    ASSERT_EQ(fake.cleaned.size(), 1u);
    EXPECT_EQ(fake.cleaned[0].first, static_cast<void*>(info.get()));
    // The defect list that was not passed keeps its 0xAB bytes.
    EXPECT_EQ(static_cast<unsigned char*>(static_cast<void*>(defects.get()))[0], 0xAB);

    DISKINFO disk;
    std::memset(&disk, 0xAB, sizeof disk);
    midGetDiskInfo(2, name, disk);
    EXPECT_TRUE(fake.recordsZeroAtCall);
    NVME_HEALTH_INFO_LOG_QVU log;
    std::memset(&log, 0xAB, sizeof log);
    midGetSmart(2, name, log);
    EXPECT_TRUE(fake.recordsZeroAtCall);
    PRODUCTIONCONFIG cfg;
    std::memset(&cfg, 0xAB, sizeof cfg);
    midGetFWconfig(2, name, 3, cfg);
    EXPECT_TRUE(fake.recordsZeroAtCall);
    auto grown = std::make_unique<MPGROWNDEFECTLIST>();
    std::memset(grown.get(), 0xAB, sizeof *grown);
    midGetGrownDefect(2, name, nullptr, *grown);
    EXPECT_TRUE(fake.recordsZeroAtCall);

    // Writes pass their record untouched.
    fake.cleaned.clear();
    std::memset(&cfg, 0xAB, sizeof cfg);
    midSetFWconfig(2, name, 3, cfg);
    EXPECT_FALSE(fake.recordsZeroAtCall);
    EXPECT_TRUE(fake.cleaned.empty());
    // midGetDiskInfo above left disk zeroed. Setting iPort makes it non-zero again, so a wrapper
    // that cleared it would show.
    disk.iPort = 5;
    midGetDiskInfoByPortID(2, disk, 60);
    EXPECT_FALSE(fake.recordsZeroAtCall) << "the port ID in the record is what the library looks for";
}

NANDINFO nand(int major, int minor)
{
    // Only the two IDs take part in the choice of reserve.
    NANDINFO n;
    n.MajorID = major;
    n.MinorID = minor;
    return n;
}

TEST_F(DeviceOps, PlanCheckPassesTheReserveOfTheNand)
{
    useFakes();
    fake.threshold = [](int32_t) { return 100; };
    struct Case {
        NANDINFO nand;
        int reserve;
    } cases[] = {
        {nand(NAND_MAJORID::MICRON, NAND_MINORID::Micron_B27B), 7},
        {nand(NAND_MAJORID::MICRON, NAND_MINORID::Micron_B47R), 9},
        {nand(NAND_MAJORID::MICRON, NAND_MINORID::Micron_B17A), 9},
        {nand(NAND_MAJORID::MICRON, 0), 9},
        {nand(NAND_MAJORID::TOSHIBA, NAND_MINORID::TSB_BiCS4), 19},
        {nand(NAND_MAJORID::YMTC, NAND_MINORID::YMTC_X2_9060), 19},
        {nand(NAND_MAJORID::SANDISK, NAND_MINORID::Sandisk_BiCS4), 19},
        {nand(0, NAND_MINORID::Micron_B27B), 19},
    };
    for (const Case& c : cases) {
        fake.reserves.clear();
        MIDMPINFO info{};
        info.overall_maxBad = 500;  // over the threshold: every call of the check is made
        fake.maxSize = 10;
        // Every library call made by the check, whether for the threshold or the maximum size,
        // must carry the same reserve.
        midCheckPlanBadTH(0, 480, 75, info, c.nand);
        ASSERT_FALSE(fake.reserves.empty());
        for (int32_t r : fake.reserves)
            EXPECT_EQ(r, c.reserve) << "NAND " << c.nand.MajorID << "/" << c.nand.MinorID;
    }
}

TEST_F(DeviceOps, PlanCheckWithSizeZeroDoesNothing)
{
    useFakes();
    MIDMPINFO info{};
    info.overall_maxBad = 900;
    info.disk_sizeTH = 11;
    info.overall_BadTH = 22;
    // A size of zero returns true at once, makes no calls, writes no line, and leaves the record's
    // thresholds alone.
    EXPECT_TRUE(midCheckPlanBadTH(0, 0, 75, info, nand(NAND_MAJORID::MICRON, NAND_MINORID::Micron_B27B)));
    EXPECT_EQ(fake.thresholdCalls + fake.maxSizeCalls, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(info.disk_sizeTH, 11);
    EXPECT_EQ(info.overall_BadTH, 22);
}

TEST_F(DeviceOps, PlanCheckWithinTheThresholdKeepsTheSuggestedSize)
{
    useFakes();
    // 70000 - 65536 = 4464, so the threshold is kept to 16 bits. It equals overall_maxBad, and
    // equal counts as within the threshold.
    fake.threshold = [](int32_t size) { return size == 480 ? 70000 : 5; };  // low 16 bits: 4464
    MIDMPINFO info{};
    info.overall_maxBad = 4464;
    info.disk_sizeTH = 1234;
    EXPECT_TRUE(midCheckPlanBadTH(2, 480, 75, info, nand(NAND_MAJORID::TOSHIBA, 0)));
    EXPECT_EQ(info.overall_BadTH, 4464);
    EXPECT_EQ(info.disk_sizeTH, 1234);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(s(lines[0]), "[2] midCheckPlanBadTH overall_maxBad=4464, BadTH=4464");
}

TEST_F(DeviceOps, PlanCheckOverTheThresholdStoresTheSuggestedSize)
{
    useFakes();
    // At 480 the threshold is 120, below 150 bad blocks, so the check fails. The suggested 400
    // gives 200, and the search moves up: 450 gives 150, which is not below, and 451 gives 149.
    fake.threshold = [](int32_t size) { return 600 - size; };
    fake.maxSize = 400;
    MIDMPINFO info{};
    info.overall_maxBad = 150;
    EXPECT_FALSE(midCheckPlanBadTH(5, 480, 75, info, nand(NAND_MAJORID::MICRON, NAND_MINORID::Micron_B27B)));
    EXPECT_EQ(info.overall_BadTH, 120);
    EXPECT_EQ(info.disk_sizeTH, 451) << "the first size whose threshold falls below the bad blocks";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(s(lines[0]), "[5] midCheckPlanBadTH overall_maxBad=150, BadTH=120");

    // A suggested size whose threshold already falls short is taken as it is.
    fake.maxSize = 500;
    // At 500 the threshold is 100, already below 150, so 500 is stored without a search.
    EXPECT_FALSE(midCheckPlanBadTH(5, 480, 75, info, nand(NAND_MAJORID::MICRON, NAND_MINORID::Micron_B27B)));
    EXPECT_EQ(info.disk_sizeTH, 500);
}

TEST_F(DeviceOps, PlanCheckSearchStopsAfterItsBound)
{
    useFakes();
    // Only the first call, for size 480, gives 10, below 50 bad blocks; every later size gives
    // 1000, so the search runs all its rounds.
    fake.threshold = [calls = 0](int32_t) mutable { return calls++ == 0 ? 10 : 1000; };  // never falls again
    fake.maxSize = 100;
    MIDMPINFO info{};
    info.overall_maxBad = 50;
    EXPECT_FALSE(midCheckPlanBadTH(0, 480, 75, info, nand(NAND_MAJORID::YMTC, 0)));
    // The calls are one at size 480, one at the suggested size, and then one per round.
    EXPECT_EQ(fake.thresholdCalls, 2 + MidPlanSizeRounds);
    EXPECT_EQ(info.disk_sizeTH, uint16_t(100 + MidPlanSizeRounds)) << "the last size tried";
}

TEST_F(DeviceOps, WrappersDriveTheSimulatedLibrary)
{
    QFile bench(dir.filePath(QStringLiteral("bench.json")));
    ASSERT_TRUE(bench.open(QIODevice::WriteOnly));
    // With time_scale 0 the simulated library does not wait. The two disks sit on port IDs 1 and
    // 2, so the list holds two.
    bench.write(R"({"time_scale": 0, "disks": [{"port_id": 1}, {"port_id": 2}]})");
    bench.close();
    QFile image(dir.filePath(QStringLiteral("programmer_cv.fw")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // A programmer-kind image; after the download, the disk reports the PROGRAMMER firmware base.
    image.write("ZENTROVA-FW 1\nkind: programmer\nsoc: 0x7130\nversion: r1.5.0.2\nend\n");
    image.close();
    QString error;
    ASSERT_TRUE(midinitial(&error)) << s(error);

    auto list = std::make_unique<DISKLIST>();
    EXPECT_EQ(midGetDiskList(*list, 4, 0), 2);
    DISKINFO& disk = list->DiskInfo[1];
    const QString name = QString::fromStdU16String(disk.PhysicalDrvName);
    ASSERT_FALSE(name.isEmpty());
    PRODUCTIONCONFIG cfg{};
    lines.clear();
    EXPECT_EQ(midUpdateFW(1, name, image.fileName(), 1, 0, 0, cfg), 0);
    EXPECT_EQ(midGetDiskInfoByPortID(1, disk, 60), 0);
    EXPECT_EQ(disk.fw_base, FWBASE::PROGRAMMER);
    // Two wrappers ran, each writing its two lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(s(lines[1]), "[1] midUpdateFW Result = 0x0000 - " + s(GetErrorCodeString(0)));
    EXPECT_EQ(QString::fromStdU16String(disk.PhysicalDrvName), name) << "the disk keeps its drive name";
    // The name was read from the list before the update, and the SMART read must still find the
    // disk by it.
    EXPECT_EQ(midGetSmart(1, name, *std::make_unique<NVME_HEALTH_INFO_LOG_QVU>()), MPSTATUS::SUCCESS)
        << "the name before the download still reaches the disk";
}

}  // namespace
