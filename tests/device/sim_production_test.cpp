// The production call orders walked through the simulated library (dlopen, C ABI only): the main
// worker's FT1, FT2 and pre-test steps and the four service workers, each written out here step
// by step, against a bench disk with one fault, and the code each run must end with.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "tests/device/sim_fixture.h"

using namespace simtest;

namespace {

// The order must match the names array in stageName, which is indexed by the enum's integer value.
enum class Stage { FT1, FT2, PreTest, Recovery, DiskClean, SetOEMInfo, UpdateFTK };

const char* stageName(Stage s)
{
    // A new Stage needs its name added at the same position, or the lookup returns the wrong text
    // or reads past the end.
    static const char* names[] = {"FT1", "FT2", "PreTest", "Recovery", "DiskClean", "SetOEMInfo", "UpdateFTK"};
    return names[int(s)];
}

// The note a recovery ends with when the disk does not come back by itself.
const char kPowerReset[] = "Must Power Reset Disk to back ROM Code.";

// code stays -1 until end() sets it. newPhy gets one entry for each successful re-read in a run.
struct Outcome {
    int32_t code = -1;
    std::string note;
    std::vector<std::string> newPhy;  // drive names the "New Phy" lines would show
};

// Clears the whole field, then copies at most size - 1 bytes, so the field always ends in a zero
// byte. A 30-character text in a 20-byte field keeps its first 19 characters.
void setText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

template <size_t N>
void setText(char (&field)[N], const std::string& text)
{
    setText(field, N, text);
}

// Removes only space characters, not tabs or newlines. An empty or all-space string gives an empty
// string, because a is npos.
std::string trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Error fields of the production information to a code: the rules of the verdict, in order.
int32_t checkMpInfoError(const MIDMPINFO& m, int recordBase)
{
    // The checks run in a fixed order, and the first match wins. A broken signature hides every
    // other field.
    if (m.signature != 0x5A)
        return MPSTATUS::MPIFNO_STRUCT_ERROR;
    if (m.ddr_result == 1)
        return MPSTATUS::DDR_CYCLE_CHECK_ERROR;
    if (m.nanddllnowind == 1)
        return MPSTATUS::NAND_DLL_NO_WINDOW;
    // Code 68 maps only the listed aging codes. Any other aging code, such as 4, falls through to
    // the base check below and can pass.
    if (m.opencarderrcode == 68) {
        static const std::pair<int, int32_t> detail[] = {{1, 0x0001}, {2, 0x0002}, {3, 0x0003}, {6, 0x0004},
                                                         {7, 0x0005}, {8, 0x0006}, {12, 0x000F}};
        for (const auto& d : detail)
            if (d.first == m.aging_err_code)
                return d.second;
    } else if (m.opencarderrcode == 18 && m.aging_err_code >= 1 && m.aging_err_code <= 4) {
        // For example, aging code 3 gives 0x1203. Aging codes outside 1..4 fall through.
        return 0x1200 + m.aging_err_code;
    } else if (m.opencarderrcode == 21 && m.aging_err_code == 1) {
        return 0x1501;
    } else if (m.opencarderrcode == 2) {
        return 0x000D;
    } else if (m.opencarderrcode == 17) {
        return MPSTATUS::SO_MANY_DEFECTS;
    }
    // On an RDT record, a clean verdict still means RUNNING until flags reaches 3. Every other
    // base passes once no error field is set.
    if (recordBase == FWBASE::RDT)
        return m.flags == 3 ? int32_t(MPSTATUS::SUCCESS) : int32_t(MPSTATUS::RUNNING);
    return MPSTATUS::SUCCESS;
}

// The station's side: images from the demonstration package, one disk on position 0.
class Station {
public:
    // Keeps a reference to the library table and its own copy of the configuration. run() never
    // changes that copy.
    Station(const Sim& lib, PRODUCTIONCONFIG cfg, std::string fwFolder)
        : l(lib), cfg(cfg), fw(std::move(fwFolder)) {}

    // Each run loads the configuration, rescans, and takes a copy of the disk at position 0. The
    // stage then works on that copy, and findAgain updates it.
    Outcome run(Stage stage)
    {
        auto list = std::make_unique<DISKLIST>();
        // The statuses of the load and the scan are not checked; a scan that finds nothing shows
        // up in the stage's first call.
        l.MID_LoadConfigToDLL(&cfg);
        l.MID_DiskScan_SortPort(list.get(), 8, 0, 0);
        disk = list->DiskInfo[0];
        // Clears the code, note and newPhy list from any earlier run on this Station.
        out = Outcome();
        switch (stage) {
        case Stage::FT1:
        case Stage::FT2:
        case Stage::PreTest:
            mpProcess(stage);
            break;
        case Stage::Recovery:
            recovery();
            break;
        case Stage::DiskClean:
            diskClean();
            break;
        case Stage::SetOEMInfo:
            setOemInfo();
            break;
        case Stage::UpdateFTK:
            updateFtk();
            break;
        }
        return out;
    }

    // Public so tests can read the base and size after a run. The next run's scan overwrites it.
    DISKINFO disk{};

private:
    // Returns false so each stage can stop with a single "return end(...)". Success also returns
    // false, and run() ignores the value.
    bool end(int32_t code, const std::string& note)
    {
        out.code = code;
        out.note = note;
        return false;
    }
    // The pointer is into disk, so findAgain changes the name it points at.
    const char16_t* name() const { return disk.PhysicalDrvName; }
    std::u16string path(const std::string& file) const { return u16(fw + "/" + file); }
    // An empty name counts as missing. When search finds no image, the stage ends with
    // FW_FILE_LOST.
    bool exists(const std::string& file) const { return !file.empty() && fs::exists(fw + "/" + file); }

    // NAND token of the Corvin image search.
    std::string token() const
    {
        // 12 hex digits for the six ID bytes, plus the terminating zero.
        char hex[13];
        for (int i = 0; i < 6; ++i)
            std::snprintf(hex + 2 * i, 3, "%02X", disk.nand_devids[i]);
        std::string id(hex);
        std::string t = "tsb";
        // The first ID byte picks the token, and any unlisted value gives "tsb". For example, 0xAD
        // gives "hynx".
        switch (disk.nand_devids[0]) {
        case 0x2C: t = "b27b"; break;
        case 0x45: t = "sndk"; break;
        case 0xAD: t = "hynx"; break;
        case 0x9B: t = "ymtc"; break;
        default: break;
        }
        // These IDs override the token chosen above wherever they occur in the hex string. IDs
        // starting 2C D3 89 32 EA give "b47r", while other IDs starting 2C stay "b27b".
        for (const char* p : {"2CC30832EA", "2CD38932EA", "2CE38A32EA"})
            if (id.find(p) != std::string::npos)
                t = "b47r";
        return t;
    }
    std::string search(const char* kind) const
    {
        std::vector<std::string> names;
        // Directory order is unspecified, so the names are sorted and the first match in
        // alphabetical order is always chosen.
        for (const auto& e : fs::directory_iterator(fw))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // A match must end in ".fw" and contain the NAND token, the kind and "cmfg". If none does,
        // the result is empty.
        for (const std::string& n : names)
            if (n.size() > 3 && n.substr(n.size() - 3) == ".fw" && n.find(token()) != std::string::npos
                && n.find(kind) != std::string::npos && n.find("cmfg") != std::string::npos)
                return n;
        return std::string();
    }
    std::string programmerFile() const
    {
        // On Tamber, a disk whose FWVersion contains "1.0.0.d" gets the v1 programmer, and any
        // other version gets v2.
        if (cfg.SocID == SOCID_TAMBER)
            return str(disk.FWVersion).find("1.0.0.d") != std::string::npos ? "programmer_tb_v1.fw" : "programmer_tb_v2.fw";
        return "programmer_cv.fw";
    }
    // Tamber uses one fixed RDT file; other SoCs search by NAND token. The FTK image is searched
    // for on every SoC.
    std::string rdtFile() const { return cfg.SocID == SOCID_TAMBER ? "rdt_tb_tp.fw" : search("rdt"); }
    std::string ftkFile() const { return search("cdisk"); }
    std::string versionOf(const std::string& file) const
    {
        std::string text = readText(fw + "/" + file);
        size_t at = text.find("version: r");
        return at == std::string::npos ? std::string() : text.substr(at + 10, text.find('\n', at) - at - 10);
    }

    int32_t updateFw(const std::string& file, int commit, int seconds, int flag, PRODUCTIONCONFIG* record)
    {
        std::u16string p = path(file);
        // Always position 0, named by the drive name the last scan or re-read found.
        return l.MID_UpdateFW(0, name(), p.c_str(), commit, seconds, flag, record);
    }
    int32_t findAgain(int seconds)
    {
        // Re-reads position 0 into disk, waiting up to the given number of seconds. Only a
        // successful read adds a name to newPhy.
        int32_t st = l.MID_GetDiskInfoByPortID(0, &disk, seconds);
        if (st == MPSTATUS::SUCCESS)
            out.newPhy.push_back(str(disk.PhysicalDrvName));
        return st;
    }
    int32_t readMpInfo()
    {
        // Cleared first, so fields from an earlier read cannot pass as new data.
        std::memset(&disk.MpInfo, 0, sizeof disk.MpInfo);
        return l.MID_GetMpInfo(0, name(), 4, &disk.MpInfo, nullptr);
    }
    // The bad-block plan check of Corvin disks; true within the threshold.
    bool planBadTh()
    {
        // A configured size of 0 skips the check.
        if (cfg.disk_size == 0)
            return true;
        // The reserve is 19 unless the first ID byte is 0x2C. Then a "b47r" token gives 9, and
        // otherwise 0xE6 in byte 4 gives 7 and anything else gives 9.
        int reserve = 19;
        if (disk.nand_devids[0] == 0x2C)
            reserve = token() == "b47r" ? 9 : (disk.nand_devids[4] == 0xE6 ? 7 : 9);
        MIDMPINFO& m = disk.MpInfo;
        // Stores the threshold in the record itself, cut to 16 bits.
        m.overall_BadTH = uint16_t(l.MID_GetBadBlockTH(cfg.disk_size, cfg.ftk_op, &m, reserve));
        // A count above the threshold also stores the largest size the library allows at this
        // reserve; the test case with overall_maxBad 500 fails here with the demo configuration.
        if (m.overall_maxBad > m.overall_BadTH) {
            m.disk_sizeTH = uint16_t(l.MID_GetMaxDiskSize(cfg.ftk_op, &m, reserve));
            return false;
        }
        return true;
    }

    // Thread_MpProcess: FT1, FT2 and the pre-test.
    bool mpProcess(Stage stage)
    {
        // The base at the start is kept because the programmer download and each re-read change
        // disk.fw_base. The data clean, the delay, the grown-defect clean and the version check
        // all depend on where the disk began.
        const int startBase = disk.fw_base;
        std::string option = "Serial No : " + std::string(cfg.sn_begin);
        if (disk.fw_base == FWBASE::ROM) {
            std::string file = programmerFile();
            option += "\nFW : " + file;
            if (!exists(file))
                return end(MPSTATUS::FW_FILE_LOST, option);
            if (int32_t st = updateFw(file, 1, 0, 0, &cfg))
                return end(st, option);
            if (int32_t st = findAgain(60))
                return end(st, option);
            // The disk came back but is still in the boot ROM, so the programmer never took over.
            if (disk.fw_base == FWBASE::ROM)
                return end(MPSTATUS::USB_RELINK_FAIL, option);
        }
        if (int32_t st = readMpInfo())
            return end(st, option);
        // RUNNING is accepted at this point, so a disk whose RDT is still going can go on to the
        // checks below.
        int32_t verdict = checkMpInfoError(disk.MpInfo, disk.fw_base);
        if (verdict != MPSTATUS::SUCCESS && verdict != MPSTATUS::RUNNING)
            return end(verdict, option);
        // The pre-test ends after the first verdict and passes only if the disk is now in the
        // programmer base. A disk that comes back as RDT gets STATE_ERR.
        if (stage == Stage::PreTest)
            return end(disk.fw_base == FWBASE::PROGRAMMER ? int32_t(MPSTATUS::SUCCESS) : int32_t(MPSTATUS::STATE_ERR),
                       option);
        // For example, the demo's 480 GB against a record reporting 256 gives CONFIG_OVERNANDSIZE.
        if (cfg.disk_size > int32_t(disk.MpInfo.fullcap_ssdsize))
            return end(MPSTATUS::CONFIG_OVERNANDSIZE, option);
        if (stage == Stage::FT2 && !planBadTh())
            return end(MPSTATUS::BADBLOCK_OVER_TH, option);
        // Only FT2 with check_rdt_result set needs flags at 3. Without it, a running RDT is
        // overwritten by the FTK download.
        if (stage == Stage::FT2 && cfg.check_rdt_result == 1 && disk.MpInfo.flags != 3)
            return end(MPSTATUS::MID_CHECKRDTRESULTFAIL, option);
        // A disk that is already FTK has its data cleared first. These failures end with an empty
        // note, as the tests expect.
        if (startBase == FWBASE::FTK) {
            if (int32_t st = l.MID_DeletePartition(0, name()))
                return end(st, "");
            if (int32_t st = l.MID_BrandNew(0, name(), disk.ArventixDisk))
                return end(st, "");
        }
        // FT1 loads the RDT image and FT2 loads the FTK image. Only FT2 needs the image's version,
        // for the check after the power cycle.
        std::string file = stage == Stage::FT1 ? rdtFile() : ftkFile();
        std::string binVersion = stage == Stage::FT2 ? versionOf(file) : std::string();
        option = "Serial No : " + std::string(cfg.sn_begin) + "\nFW : " + file;
        if (!exists(file))
            return end(MPSTATUS::FW_FILE_LOST, option);
        // A copy, so zeroing the extra delay for a disk that started in FTK or RDT leaves cfg
        // intact for the next run.
        PRODUCTIONCONFIG identity = cfg;
        if (startBase == FWBASE::FTK || startBase == FWBASE::RDT)
            identity.fwcommit_extradelay = 0;
        if (int32_t st = updateFw(file, 1, 10, 0, &identity))
            return end(st, option);
        if (int32_t st = readMpInfo())
            return end(st, option);
        verdict = checkMpInfoError(disk.MpInfo, disk.fw_base);
        // Unlike the first verdict, only SUCCESS passes after the download.
        if (verdict != MPSTATUS::SUCCESS)
            return end(verdict, option);
        // Grown defects are cleared only when FT2 starts from FTK. Both statuses are ignored, so
        // this step never fails the run.
        if (stage == Stage::FT2 && startBase == FWBASE::FTK) {
            auto grown = std::make_unique<MPGROWNDEFECTLIST>();
            l.MID_GetGrownDefect(0, name(), nullptr, grown.get());
            l.MID_CleanGrownDefect(0, name(), disk.ArventixDisk, grown->Count);
        }
        if (stage == Stage::FT2 && identity.usb_power_reset == 1)
            l.MID_PowerCtrl(0, name(), POWER_CTRL::POWER_OFFON);
        // After the power cycle, the disk has 30 seconds to appear again.
        if (int32_t st = findAgain(30))
            return end(st, option);
        if (stage == Stage::FT2) {
            // Still in ROM after the re-read means the FTK image was not committed, whether or not
            // the disk was power-cycled.
            if (disk.fw_base == FWBASE::ROM)
                return end(MPSTATUS::MID_COMMIT, option);
            if (int32_t st = l.MID_SmartClean(0, name()))
                return end(st, option);
            // Size and version are only checked after a power cycle. For example, a reported 256
            // GB against the configured 480 gives DISKSIZE_NOTMATCH.
            if (identity.usb_power_reset == 1) {
                if (identity.disk_size != 0 && int32_t(disk.iDiskSizeGB) != identity.disk_size)
                    return end(MPSTATUS::DISKSIZE_NOTMATCH, option);
                if (startBase == FWBASE::FTK) {
                    std::string expected = trimmed(identity.fw_reversion).empty() ? binVersion : identity.fw_reversion;
                    if (trimmed(str(disk.FWVersion)) != trimmed(expected))
                        return end(MPSTATUS::FWVERSION_NOTMATCH, option);
                }
            }
        }
        if (cfg.create_partition) {
            // Uses the size from the last re-read. A reported 8 GB gives MID_CREATE_PARTITION
            // before the library is even called.
            if (disk.iDiskSizeGB < 16)
                return end(MPSTATUS::MID_CREATE_PARTITION, option);
            if (int32_t st = l.MID_CreatePartition(0, name()))
                return end(st, option);
        }
        return end(MPSTATUS::SUCCESS, option);
    }

    bool recovery()
    {
        // Only a ROM disk reporting 2 GB gets the programmer first. Neither branch returns on
        // success, so both fall through to the recovery command below.
        if (disk.fw_base == FWBASE::ROM && disk.iDiskSizeGB == 2) {
            std::string file = programmerFile();
            std::string option = "FW : " + file;
            if (!exists(file))
                return end(MPSTATUS::FW_FILE_LOST, option);
            if (int32_t st = updateFw(file, 1, 0, 0, &cfg))
                return end(st, option);
            if (int32_t st = findAgain(60))
                return end(st, option);
        } else if (cfg.SocID == SOCID_TAMBER && disk.iDiskSizeGB >= 16 && cfg.usb_power_reset == 1) {
            // Tamber, with power reset on, sends recovery mode 2 first.
            if (int32_t st = l.MID_ToRecoveryMode(0, name(), 2))
                return end(st, "");
            // A disk that does not come back counts as a success, with a note telling the operator
            // to power-reset it.
            if (findAgain(60))
                return end(MPSTATUS::SUCCESS, kPowerReset);
            std::string file = programmerFile();
            if (exists(file)) {
                // The download status is ignored; only whether the disk comes back afterwards
                // decides the outcome.
                updateFw(file, 1, 0, 0, &cfg);
                if (findAgain(60))
                    return end(MPSTATUS::SUCCESS, kPowerReset);
            }
        }
        // Every recovery that gets this far sends mode 8.
        if (int32_t st = l.MID_ToRecoveryMode(0, name(), 8))
            return end(st, "");
        if (findAgain(30))
            return end(MPSTATUS::SUCCESS, kPowerReset);
        // Uses the size from the re-read just done. At 2 GB the note is empty; any other size,
        // such as 512, gets the power-reset note.
        return end(MPSTATUS::SUCCESS, disk.iDiskSizeGB == 2 ? "" : kPowerReset);
    }

    bool diskClean()
    {
        // The order is fixed: delete, brand-new, SMART clean. The first failure ends the run with
        // an empty note.
        if (int32_t st = l.MID_DeletePartition(0, name()))
            return end(st, "");
        if (int32_t st = l.MID_BrandNew(0, name(), disk.ArventixDisk))
            return end(st, "");
        if (int32_t st = l.MID_SmartClean(0, name()))
            return end(st, "");
        // The grown-defect statuses are ignored, which is why a failing GetGrownDefect or
        // CleanGrownDefect still gives SUCCESS.
        if (disk.fw_base == FWBASE::FTK) {
            auto grown = std::make_unique<MPGROWNDEFECTLIST>();
            l.MID_GetGrownDefect(0, name(), nullptr, grown.get());
            l.MID_CleanGrownDefect(0, name(), disk.ArventixDisk, grown->Count);
        }
        return end(MPSTATUS::SUCCESS, "");
    }

    bool setOemInfo()
    {
        // Compares against disk.MpInfo as the scan in run() left it, before readMpInfo refreshes
        // it below.
        if (cfg.disk_size > int32_t(disk.MpInfo.fullcap_ssdsize))
            return end(MPSTATUS::CONFIG_OVERNANDSIZE, "");
        // The status is ignored. A failed read leaves the cleared record for the plan check.
        readMpInfo();
        // Only Corvin disks get the bad-block plan check here.
        if (cfg.SocID == SOCID_CORVIN && !planBadTh())
            return end(MPSTATUS::BADBLOCK_OVER_TH, "");
        PRODUCTIONCONFIG onDisk{};
        int32_t st = l.MID_GetFWconfig(0, name(), disk.ArventixDisk, &onDisk);
        // The station's SoC is put into the record the disk returned, replacing whatever it held.
        onDisk.SocID = cfg.SocID;
        if (st)
            return end(st, "");
        // Only the model name, serial and size come from the station. Every other field keeps the
        // value read from the disk.
        std::memcpy(onDisk.model_name, cfg.model_name, sizeof onDisk.model_name);
        std::memcpy(onDisk.sn_begin, cfg.sn_begin, sizeof onDisk.sn_begin);
        onDisk.disk_size = cfg.disk_size;
        if (int32_t st2 = l.MID_SetFWconfig(0, name(), disk.ArventixDisk, &onDisk))
            return end(st2, "");
        // Power-cycles only when power reset is on and a size is configured. The same two
        // conditions guard the size check after the re-read.
        if (cfg.usb_power_reset == 1 && cfg.disk_size != 0)
            l.MID_PowerCtrl(0, name(), POWER_CTRL::POWER_OFFON);
        if (int32_t st3 = findAgain(60))
            return end(st3, "");
        if (cfg.usb_power_reset == 1 && cfg.disk_size != 0 && int32_t(disk.iDiskSizeGB) != cfg.disk_size)
            return end(MPSTATUS::DISKSIZE_NOTMATCH, "");
        return end(MPSTATUS::SUCCESS, "");
    }

    bool updateFtk()
    {
        PRODUCTIONCONFIG onDisk{};
        // The disk's own configuration supplies the serial for the note and the record passed with
        // the download.
        int32_t st = l.MID_GetFWconfig(0, name(), disk.ArventixDisk, &onDisk);
        onDisk.SocID = cfg.SocID;
        if (st)
            return end(st, "");
        std::string file = ftkFile();
        std::string binVersion = versionOf(file);
        std::string option = "Serial No : " + std::string(onDisk.sn_begin) + "\nFW : " + file;
        if (!exists(file))
            return end(MPSTATUS::FW_FILE_LOST, option);
        // The station's power-reset setting is passed as the flag, and the disk's configuration as
        // the record.
        if (int32_t st2 = updateFw(file, 1, 10, cfg.usb_power_reset, &onDisk))
            return end(st2, option);
        if (int32_t st3 = findAgain(30))
            return end(st3, option);
        if (cfg.usb_power_reset == 1) {
            // The same expected-version rule as in FT2, but taken from the configuration read from
            // the disk.
            std::string expected = trimmed(onDisk.fw_reversion).empty() ? binVersion : onDisk.fw_reversion;
            if (trimmed(str(disk.FWVersion)) != trimmed(expected))
                return end(MPSTATUS::FWVERSION_NOTMATCH, option);
        }
        return end(MPSTATUS::SUCCESS, option);
    }

    // The library table returned by sim(), which lives for the whole process.
    const Sim& l;
    PRODUCTIONCONFIG cfg;
    std::string fw;
    Outcome out;
};

// Any field not set here is zero, so power reset, the RDT-result check and partition creation are
// off unless a case's config function turns them on.
PRODUCTIONCONFIG demoConfig()
{
    PRODUCTIONCONFIG c{};
    c.SocID = SOCID_CORVIN;
    c.ProjectCode = 4;
    setText(c.model_name, "ZENTROVA Z7 480G");
    setText(c.sn_begin, "ZT0000000001");
    setText(c.pci_vid, "1E4B");
    setText(c.pci_ssvid, "1E4B");
    // 480 GB is also the size the default-bench test expects every finished disk to report.
    c.disk_size = 480;
    c.ftk_op = 75;
    c.rdt_tcl_loop = 3;
    c.rdt_scl_loop = 2;
    c.rdt_tcl_ecc_th = 60;
    c.rdt_scl_ecc_th = 20;
    return c;
}

struct Case {
    const char* what;
    Stage stage;
    // Spliced into a bench entry after "port_id": 1, so it must be JSON members with no trailing
    // comma.
    const char* disk;   // bench members of the one disk besides port_id
    std::function<void(PRODUCTIONCONFIG&)> config;
    int32_t code;
    // nullptr leaves the note unchecked; an empty string requires the note to be empty.
    const char* note = nullptr;  // expected note when it matters
};

void none(PRODUCTIONCONFIG&) {}
void powerReset(PRODUCTIONCONFIG& c) { c.usb_power_reset = 1; }
void checkRdt(PRODUCTIONCONFIG& c) { c.check_rdt_result = 1; }
void partition(PRODUCTIONCONFIG& c) { c.create_partition = 1; }
// Also turns on power reset, which the Tamber branch of the recovery requires.
void tamber(PRODUCTIONCONFIG& c)
{
    c.SocID = SOCID_TAMBER;
    c.ProjectCode = 1;
    c.usb_power_reset = 1;
}

class SimProduction : public SimTest {
protected:
    // Each case gets its own folder and bench file, with one disk on port 1. The registry set in
    // SetUp is not changed.
    Outcome runCase(const Case& c, int n)
    {
        fs::path sub = dir_ / ("case" + std::to_string(n));
        fs::create_directories(sub);
        setenv("ZENTROVA_BENCH", (sub / "bench.json").c_str(), 1);
        writeText(sub / "bench.json", std::string(R"({"time_scale": 0, "disks": [{"port_id": 1, )") + c.disk + "}]}");
        PRODUCTIONCONFIG cfg = demoConfig();
        c.config(cfg);
        // The images come from the station's demonstration folder, which has to provide the files
        // the searches above expect.
        Station station(sim(), cfg, std::string(ZENTROVA_STATION_DIR) + "/FW_Demo");
        return station.run(c.stage);
    }
};

TEST_F(SimProduction, EveryFailureCodeComesFromOneFaultThroughTheRealCallOrder)
{
    const std::vector<Case> cases = {
        // FT1 from the boot ROM: programmer, production information, RDT.
        {"FT1 passes", Stage::FT1, R"("fw_base": "ROM")", none, MPSTATUS::SUCCESS},
        {"programmer download fails", Stage::FT1, R"("faults": [{"fail": "UpdateFW", "image": "programmer"}])", none,
         MPSTATUS::MID_DOWNLOAD},
        {"re-read after the programmer fails", Stage::FT1, R"("faults": [{"fail": "GetDiskInfoByPortID", "when": 1}])",
         none, MPSTATUS::MID_DISKLOST},
        {"still in ROM after the programmer", Stage::FT1, R"("faults": [{"stay_rom": "programmer"}])", none,
         MPSTATUS::USB_RELINK_FAIL},
        {"production information unreadable", Stage::FT1, R"("faults": [{"fail": "GetMpInfo"}])", none,
         MPSTATUS::MID_GETMPINFO},
        {"verdict before the download", Stage::FT1,
         R"("faults": [{"mpinfo": {"opencarderrcode": 68, "aging_err_code": 6}, "base": "PROGRAMMER"}])", none,
         MPSTATUS::FLASHID_NOT_SAME},
        {"broken record", Stage::FT1, R"("faults": [{"mpinfo": {"signature": 0}}])", none,
         MPSTATUS::MPIFNO_STRUCT_ERROR},
        {"configured size over the NAND", Stage::FT1, R"("faults": [{"mpinfo": {"fullcap_ssdsize": 256}}])", none,
         MPSTATUS::CONFIG_OVERNANDSIZE},
        {"RDT download fails", Stage::FT1, R"("faults": [{"fail": "UpdateFW", "image": "rdt"}])", none,
         MPSTATUS::MID_DOWNLOAD},
        {"image for another NAND", Stage::FT1, R"("nand": "intel-b17a")", none, MPSTATUS::MID_DOWNLOAD},
        {"verdict after the download", Stage::FT1,
         R"("faults": [{"mpinfo": {"opencarderrcode": 21, "aging_err_code": 1}, "base": "RDT"}])", none, 0x1501},
        {"renamed after the download", Stage::FT1, R"("faults": [{"rename": "UpdateFW", "image": "rdt"}])", none,
         MPSTATUS::MID_DISKLOST},
        {"gone after the download", Stage::FT1, R"("faults": [{"vanish": "UpdateFW", "image": "rdt"}])", none,
         MPSTATUS::MID_DISKLOST},
        {"partition on a small disk", Stage::FT1, R"("faults": [{"report_size": 8, "base": "RDT"}])", partition,
         MPSTATUS::MID_CREATE_PARTITION},
        {"partition creation fails", Stage::FT1, R"("faults": [{"fail": "CreatePartition", "status": "MID_OPEN"}])",
         partition, MPSTATUS::MID_OPEN},
        // Pre-test.
        {"pre-test passes", Stage::PreTest, R"("fw_base": "ROM")", none, MPSTATUS::SUCCESS},
        {"pre-test on a disk that comes back in another base", Stage::PreTest,
         R"("faults": [{"come_back_as": "RDT", "image": "programmer"}])", none, MPSTATUS::STATE_ERR},
        // FT2 of an RDT disk whose RDT has finished.
        {"FT2 passes", Stage::FT2, R"("fw_base": "RDT")", powerReset, MPSTATUS::SUCCESS},
        {"RDT result not complete", Stage::FT2, R"("fw_base": "RDT", "faults": [{"mpinfo": {"flags": 1}, "base": "RDT"}])",
         checkRdt, MPSTATUS::MID_CHECKRDTRESULTFAIL},
        {"bad-block plan over the threshold", Stage::FT2,
         R"("fw_base": "RDT", "faults": [{"mpinfo": {"overall_maxBad": 500}}])", none, MPSTATUS::BADBLOCK_OVER_TH},
        {"FTK download fails", Stage::FT2, R"("fw_base": "RDT", "faults": [{"fail": "UpdateFW", "image": "ftk"}])",
         none, MPSTATUS::MID_DOWNLOAD},
        {"FTK not committed, power cycle", Stage::FT2, R"("fw_base": "RDT", "faults": [{"stay_rom": "ftk"}])",
         powerReset, MPSTATUS::MID_COMMIT},
        {"FTK not committed, no power cycle", Stage::FT2, R"("fw_base": "RDT", "faults": [{"stay_rom": "ftk"}])", none,
         MPSTATUS::MID_COMMIT},
        {"SMART clean fails", Stage::FT2, R"("fw_base": "RDT", "faults": [{"fail": "SmartClean"}])", none,
         MPSTATUS::MID_SMARTCLEAN},
        {"size differs", Stage::FT2, R"("fw_base": "RDT", "faults": [{"report_size": 256}])", powerReset,
         MPSTATUS::DISKSIZE_NOTMATCH},
        {"re-run FT2 on an FTK disk", Stage::FT2, R"("fw_base": "FTK", "grown_defects": 3)", powerReset,
         MPSTATUS::SUCCESS},
        {"version differs", Stage::FT2, R"("fw_base": "FTK", "faults": [{"report_fw_version": "0.0.0.1"}])", powerReset,
         MPSTATUS::FWVERSION_NOTMATCH},
        {"data clean fails", Stage::FT2, R"("fw_base": "FTK", "faults": [{"fail": "DeletePartition"}])", none,
         MPSTATUS::MID_SECURE_ERASE, ""},
        {"brand-new fails", Stage::FT2, R"("fw_base": "FTK", "faults": [{"fail": "BrandNew"}])", none,
         MPSTATUS::MID_BRANDNEW, ""},
        // Recovery.
        {"recovery of a ROM disk", Stage::Recovery, R"("fw_base": "ROM")", none, MPSTATUS::SUCCESS, ""},
        {"recovery: programmer download fails", Stage::Recovery,
         R"("faults": [{"fail": "UpdateFW", "image": "programmer"}])", none, MPSTATUS::MID_DOWNLOAD,
         "FW : programmer_cv.fw"},
        {"recovery: re-read after the programmer fails", Stage::Recovery,
         R"("faults": [{"fail": "GetDiskInfoByPortID", "when": 1}])", none, MPSTATUS::MID_DISKLOST,
         "FW : programmer_cv.fw"},
        {"recovery command refused", Stage::Recovery, R"("fw_base": "FTK", "faults": [{"fail": "ToRecoveryMode"}])",
         none, MPSTATUS::MID_TORECOVERYMODE, ""},
        {"disk does not come back", Stage::Recovery, R"("fw_base": "FTK", "faults": [{"vanish": "ToRecoveryMode"}])",
         none, MPSTATUS::SUCCESS, kPowerReset},
        {"ROM disk reporting another size", Stage::Recovery, R"("faults": [{"report_size": 512, "base": "ROM"}])",
         none, MPSTATUS::SUCCESS, kPowerReset},
        {"Tamber FTK disk goes through the programmer first", Stage::Recovery,
         R"("soc": "Tamber", "fw_base": "FTK")", tamber, MPSTATUS::SUCCESS, ""},
        {"Tamber: gone after the first recovery command", Stage::Recovery,
         R"("soc": "Tamber", "fw_base": "FTK", "faults": [{"vanish": "ToRecoveryMode", "when": 1}])", tamber,
         MPSTATUS::SUCCESS, kPowerReset},
        // Disk clean.
        {"disk clean passes", Stage::DiskClean, R"("fw_base": "FTK", "grown_defects": 4)", none, MPSTATUS::SUCCESS, ""},
        {"disk clean: delete fails", Stage::DiskClean, R"("fw_base": "FTK", "faults": [{"fail": "DeletePartition"}])",
         none, MPSTATUS::MID_SECURE_ERASE, ""},
        {"disk clean: brand-new fails", Stage::DiskClean, R"("fw_base": "FTK", "faults": [{"fail": "BrandNew"}])", none,
         MPSTATUS::MID_BRANDNEW, ""},
        {"disk clean: SMART clean fails", Stage::DiskClean, R"("fw_base": "FTK", "faults": [{"fail": "SmartClean"}])",
         none, MPSTATUS::MID_SMARTCLEAN, ""},
        {"disk clean: grown-defect clean never fails the run", Stage::DiskClean,
         R"("fw_base": "FTK", "faults": [{"fail": "CleanGrownDefect"}, {"fail": "GetGrownDefect"}])", none,
         MPSTATUS::SUCCESS, ""},
        // OEM information.
        {"OEM information passes", Stage::SetOEMInfo, R"("fw_base": "FTK")", powerReset, MPSTATUS::SUCCESS, ""},
        {"OEM: size over the NAND", Stage::SetOEMInfo,
         R"("fw_base": "FTK", "faults": [{"mpinfo": {"fullcap_ssdsize": 256}}])", none, MPSTATUS::CONFIG_OVERNANDSIZE, ""},
        {"OEM: bad-block plan", Stage::SetOEMInfo, R"("fw_base": "FTK", "faults": [{"mpinfo": {"overall_maxBad": 500}}])",
         none, MPSTATUS::BADBLOCK_OVER_TH, ""},
        {"OEM: configuration read fails", Stage::SetOEMInfo, R"("fw_base": "FTK", "faults": [{"fail": "GetFWconfig"}])",
         none, MPSTATUS::MID_GETFWCONFIG, ""},
        {"OEM: configuration write fails", Stage::SetOEMInfo, R"("fw_base": "FTK", "faults": [{"fail": "SetFWconfig"}])",
         none, MPSTATUS::MID_SETFWCONFIG, ""},
        {"OEM: re-read fails", Stage::SetOEMInfo, R"("fw_base": "FTK", "faults": [{"fail": "GetDiskInfoByPortID"}])",
         powerReset, MPSTATUS::MID_DISKLOST, ""},
        {"OEM: size differs", Stage::SetOEMInfo, R"("fw_base": "FTK", "faults": [{"report_size": 256}])", powerReset,
         MPSTATUS::DISKSIZE_NOTMATCH, ""},
        // FTK update.
        {"FTK update passes", Stage::UpdateFTK, R"("fw_base": "FTK")", powerReset, MPSTATUS::SUCCESS},
        {"FTK update: configuration read fails", Stage::UpdateFTK,
         R"("fw_base": "FTK", "faults": [{"fail": "GetFWconfig"}])", none, MPSTATUS::MID_GETFWCONFIG, ""},
        {"FTK update: download fails", Stage::UpdateFTK, R"("fw_base": "FTK", "faults": [{"fail": "UpdateFW"}])", none,
         MPSTATUS::MID_DOWNLOAD},
        {"FTK update: image for another NAND", Stage::UpdateFTK, R"("fw_base": "FTK", "nand": "samsung")", none,
         MPSTATUS::MID_DOWNLOAD},
        {"FTK update: re-read fails", Stage::UpdateFTK,
         R"("fw_base": "FTK", "faults": [{"fail": "GetDiskInfoByPortID"}])", none, MPSTATUS::MID_DISKLOST},
        {"FTK update: version differs", Stage::UpdateFTK,
         R"("fw_base": "FTK", "faults": [{"report_fw_version": "0.0.0.1"}])", powerReset, MPSTATUS::FWVERSION_NOTMATCH},
    };
    int n = 0;
    for (const Case& c : cases) {
        Outcome o = runCase(c, n++);
        // Adds the received code in hex so a wrong code can be matched to its constant.
        EXPECT_EQ(o.code, c.code) << stageName(c.stage) << ": " << c.what << std::hex << " (got 0x" << o.code << ")";
        if (c.note) {
            EXPECT_EQ(o.note, c.note) << stageName(c.stage) << ": " << c.what;
        }
    }
}

TEST_F(SimProduction, DefaultBenchPassesFt1ThenFt2OnEveryDiskUnderItsOwnName)
{
    // The repository's default bench, switched to instant time by replacing its 15 characters
    // "\"time_scale\": 1".
    std::string bench = readText(std::string(ZENTROVA_SOURCE_DIR) + "/simulator/bench.json");
    size_t at = bench.find("\"time_scale\": 1");
    ASSERT_NE(at, std::string::npos);
    bench.replace(at, 15, "\"time_scale\": 0");
    writeText(bench_, bench);
    auto list = newList();
    // The default bench is expected to attach eight disks.
    ASSERT_EQ(scan(*list), 8);
    // Each pass takes one disk through FT1 and FT2, then removes it from the bench.
    for (int port = 0; port < 8; ++port) {
        // One disk at a time: an automatic scan puts the lowest port ID on position 0.
        PRODUCTIONCONFIG cfg = demoConfig();
        // Power reset and the RDT-result check are both on, so FT2 runs its size and version
        // checks and needs the RDT to have finished.
        cfg.usb_power_reset = 1;
        cfg.check_rdt_result = 1;
        Station station(sim(), cfg, std::string(ZENTROVA_STATION_DIR) + "/FW_Demo");
        Outcome ft1 = station.run(Stage::FT1);
        EXPECT_EQ(ft1.code, MPSTATUS::SUCCESS) << "FT1, port ID " << port + 1;
        Outcome ft2 = station.run(Stage::FT2);
        EXPECT_EQ(ft2.code, MPSTATUS::SUCCESS) << "FT2, port ID " << port + 1;
        EXPECT_EQ(station.disk.fw_base, FWBASE::FTK);
        EXPECT_EQ(station.disk.iDiskSizeGB, 480u);
        // FT2 re-reads the disk at least once when it passes, so newPhy has at least one name.
        ASSERT_FALSE(ft2.newPhy.empty());
        // Every name FT1 saw must equal the name FT2 ended with.
        for (const std::string& phy : ft1.newPhy)
            EXPECT_EQ(phy, ft2.newPhy.back()) << "the disk keeps its drive name through the whole production";
        // Take the finished disk off the bench so the next one comes to position 0.
        std::string text = readText(bench_);
        // Relies on each disk's entry starting with "{\"port_id\": N,". The first closing brace
        // ends the cut, so this needs an entry with no nested object.
        size_t pos = text.find("{\"port_id\": " + std::to_string(port + 1) + ",");
        ASSERT_NE(pos, std::string::npos);
        size_t close = text.find('}', pos);
        // Also removes the comma after the entry if there is one, so the remaining list stays
        // valid JSON.
        text.erase(pos, close - pos + 1 + (text[close + 1] == ',' ? 1 : 0));
        writeText(bench_, text);
    }
}

TEST_F(SimProduction, Ft1ThenFt2PassWithSimulatedTimeRunning)
{
    // The default timing at a hundredth of real time: every download, re-link and the RDT take
    // real milliseconds, and the steps after a download run at once, as the station's do.
    writeText(bench_, R"({"time_scale": 0.01, "timing": {"scan": 0.5, "download": 3, "reenumerate": 2,
        "power_cycle": 2, "recovery": 2, "command": 0.3, "read": 0, "rdt": 30},
        "disks": [{"port_id": 1, "nand": "micron-b47r"}]})");
    // The same settings as the default-bench test: power reset on and the RDT result checked.
    PRODUCTIONCONFIG cfg = demoConfig();
    cfg.usb_power_reset = 1;
    cfg.check_rdt_result = 1;
    Station station(sim(), cfg, std::string(ZENTROVA_STATION_DIR) + "/FW_Demo");
    ASSERT_EQ(station.run(Stage::FT1).code, MPSTATUS::SUCCESS);
    // The first FT2 accepts the running RDT at its first verdict, then stops at the RDT-result
    // check because flags is not yet 3.
    EXPECT_EQ(station.run(Stage::FT2).code, MPSTATUS::MID_CHECKRDTRESULTFAIL) << "the RDT runs for 0.3 s";
    // Wait (bounded) for the RDT to finish, then open the disk.
    MIDMPINFO info{};
    // Polls at most 200 times at 20 ms, about 4 seconds, using the drive name FT2's scan left in
    // station.disk.
    for (int i = 0; i < 200 && info.flags != 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(sim().MID_GetMpInfo(0, station.disk.PhysicalDrvName, 4, &info, nullptr), MPSTATUS::SUCCESS);
    }
    ASSERT_EQ(info.flags, 3);
    // With the RDT finished, the record's verdict is SUCCESS, and FT2 goes on to load FTK.
    EXPECT_EQ(station.run(Stage::FT2).code, MPSTATUS::SUCCESS);
    EXPECT_EQ(station.disk.fw_base, FWBASE::FTK);
}

}  // namespace
