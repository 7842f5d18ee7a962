// The simulated device library, driven through its C ABI the way the station drives it.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/device/sim_fixture.h"

using namespace simtest;

namespace {

// Clears the whole field before copying, so every byte past the copied text is zero. The copy
// stops at the field's size, so a longer text is cut short: a 10-character serial in a 16-byte
// field leaves 6 zero bytes, while a 20-character one keeps only its first 16.
void setText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Takes the size from the array's own type, so callers cannot pass a wrong length. It binds only
// to real char arrays, not to pointers.
template <size_t N>
void setText(char (&field)[N], const std::string& text)
{
    setText(field, N, text);
}

// Builds one production record whose fields are all fixed except the serial. The tests then check
// these values on the disk: the RDT loops and ECC thresholds come back in the MP info, and the
// model, serial and IDs come back after the FTK download.
PRODUCTIONCONFIG identityRecord(const std::string& serial)
{
    // Value-initialised, so every field not set below is zero. The FTK checks rely on this: an
    // empty fw_reversion means the image's version is kept, and disk_size 0 means full capacity.
    PRODUCTIONCONFIG c{};
    c.SocID = SOCID_CORVIN;
    c.ProjectCode = 4;
    setText(c.model_name, "ZENTROVA Z7 512G");
    setText(c.sn_begin, serial);
    setText(c.pci_vid, "1E4B");
    setText(c.pci_ssvid, "1E4C");
    setText(c.gen_eui64, "1A2B3C000000007B");
    setText(c.psid, "PSIDPSIDPSIDPSIDPSIDPSIDPSIDPSID");
    setText(c.msid, "MSID0123456789");
    c.rdt_tcl_loop = 3;
    c.rdt_tcl_ecc_th = 60;
    c.rdt_scl_loop = 2;
    c.rdt_scl_ecc_th = 20;
    c.ftk_op = 75;
    return c;
}

// Adds two helpers to the shared fixture that reproduce the station's download-then-relocate
// sequence.
class SimAbi : public SimTest {
protected:
    // Downloads an image into the disk and finds it again by its port ID, as the workers do.
    int32_t download(DISKINFO& disk, int port, const std::string& file, PRODUCTIONCONFIG* cfg)
    {
        // The ABI takes UTF-16 paths, so the image path is converted first.
        std::u16string img = u16(path(file));
        int32_t st = sim().MID_UpdateFW(port, disk.PhysicalDrvName, img.c_str(), 1, 0, 0, cfg);
        // On failure the disk is not looked up again, so the caller's DISKINFO keeps its old
        // contents.
        if (st != MPSTATUS::SUCCESS)
            return st;
        // The lookup status becomes the helper's result. SUCCESS therefore means the disk answered
        // again and the DISKINFO was refreshed, not just that the image was accepted.
        return sim().MID_GetDiskInfoByPortID(port, &disk, 60);
    }

    // Scans and returns the disk at position 0.
    DISKINFO firstDisk()
    {
        // Uses a fresh list on each call. Slot 0 is returned even if the scan found nothing, so
        // callers check fw_base or the drive name.
        auto list = newList();
        scan(*list);
        return list->DiskInfo[0];
    }
};

TEST_F(SimAbi, DefaultBenchListsEightDisksOnPositionsZeroToSevenAndRemovalLeavesSeven)
{
    // The station folder's default bench, copied so the station's own state stays untouched.
    fs::copy_file(fs::path(ZENTROVA_STATION_DIR) / "Resource" / "bench.json", bench_,
                  fs::copy_options::overwrite_existing);
    int code = -1;
    // The bench tool runs as a separate process; its exit code and printed listing are checked
    // before the library scans.
    std::string listing = run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " list", &code);
    ASSERT_EQ(code, 0) << listing;
    EXPECT_NE(listing.find("8 disk(s)"), std::string::npos) << listing;

    auto list = newList();
    // With one disk per port ID 1 to 8, each disk lands at position ID minus one. Every default
    // disk starts in the boot ROM with a 2 GB size.
    EXPECT_EQ(scan(*list, SOCID_CORVIN, 0), 8);
    for (int i = 0; i < 8; ++i) {
        const DISKINFO& d = list->DiskInfo[i];
        EXPECT_FALSE(str(d.PhysicalDrvName).empty()) << "position " << i;
        EXPECT_EQ(d.iPort, uint64_t(i + 1));
        EXPECT_EQ(d.SocID, uint32_t(SOCID_CORVIN));
        EXPECT_EQ(d.fw_base, FWBASE::ROM);
        EXPECT_EQ(d.iDiskSizeGB, 2u);
        EXPECT_EQ(d.ArventixDisk, ARVENTIXDISK::DRV_ROM_DISK);
    }
    // The slot after the last disk must stay empty; this is how the test tells "eight" from "more
    // than eight".
    EXPECT_TRUE(str(list->DiskInfo[8].PhysicalDrvName).empty());

    // Removing port 8 and scanning into the same list must also clear slot 7. A scan therefore
    // empties the slots it does not fill.
    run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " remove 8", &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(scan(*list, SOCID_CORVIN, 0), 7);
    EXPECT_TRUE(str(list->DiskInfo[7].PhysicalDrvName).empty());
    EXPECT_FALSE(str(list->DiskInfo[6].PhysicalDrvName).empty());
}

TEST_F(SimAbi, ScanListsOnlyTheControllerAskedFor)
{
    // Port 2 has no soc key, yet the SOCID_CORVIN scan must find it. Each scan below reuses the
    // list and overwrites slot 0.
    instantBench("{\"port_id\": 1, \"soc\": \"Tamber\"}, {\"port_id\": 2}, {\"port_id\": 3, \"soc\": \"0x7120\"}");
    auto list = newList();
    EXPECT_EQ(scan(*list, SOCID_TAMBER), 1);
    EXPECT_EQ(list->DiskInfo[0].iPort, 1u);
    EXPECT_EQ(scan(*list, SOCID_CORVIN), 1);
    EXPECT_EQ(list->DiskInfo[0].iPort, 2u);
    EXPECT_EQ(scan(*list, SOCID_TAMBER_PLUS), 1);
    EXPECT_EQ(list->DiskInfo[0].iPort, 3u);
}

TEST_F(SimAbi, ProgrammerRdtFtkEndsWithTheConfiguredIdentity)
{
    // With only one disk on the bench, it sits at position 0 even though its port_id is 4. The ABI
    // calls below pass 0, the position.
    instantBench("{\"port_id\": 4, \"nand\": \"micron-b27b\", \"capacity_gb\": 512, \"rdt\": {\"defects\": 10}}");
    DISKINFO disk = firstDisk();
    ASSERT_EQ(disk.fw_base, FWBASE::ROM);
    std::u16string romName = disk.PhysicalDrvName;
    PRODUCTIONCONFIG cfg = identityRecord("SN00000123");

    // Each download must bring the disk back under its old name and with its new fw_base.
    ASSERT_EQ(download(disk, 0, "programmer.fw", &cfg), MPSTATUS::SUCCESS);
    EXPECT_EQ(disk.fw_base, FWBASE::PROGRAMMER);
    EXPECT_EQ(std::u16string(disk.PhysicalDrvName), romName) << "a disk comes back on its port under its name";
    EXPECT_EQ(str(disk.FWVersion), "1.5.0.2");
    EXPECT_EQ(disk.nand_devids[0], 0x2C);
    // Declared here but filled only after the RDT download.
    MIDMPINFO info{};

    ASSERT_EQ(download(disk, 0, "rdt.fw", &cfg), MPSTATUS::SUCCESS);
    EXPECT_EQ(disk.fw_base, FWBASE::RDT);
    // Kept on the heap rather than the stack; the same is done for the grown-defect list later.
    auto defects = std::make_unique<DEFECTLIST>();
    ASSERT_EQ(sim().MID_GetMpInfo(0, disk.PhysicalDrvName, 4, &info, defects.get()), MPSTATUS::SUCCESS);
    EXPECT_EQ(info.signature, 0x5A);
    // With an instant bench, the RDT has already ended by the time the first query arrives.
    EXPECT_EQ(info.flags, 3) << "an instant RDT has finished";
    // These four values echo the record's rdt_tcl_loop 3, rdt_scl_loop 2, rdt_tcl_ecc_th 60 and
    // rdt_scl_ecc_th 20.
    EXPECT_EQ(info.aging_loop_init, 3);
    EXPECT_EQ(info.SLCLOOP, 2);
    EXPECT_EQ(info.aging_ecc_threshold, 60);
    EXPECT_EQ(info.SLCECC, 20);
    // Matches the bench's "defects": 10.
    EXPECT_EQ(info.rdtfoundbc, 10);
    EXPECT_EQ(info.tldfcnt, info.factorybbc + info.rdtfoundbc);
    // Each of the five loop counts must equal the sum of its three sub-counts, and the loops
    // together must account for all 10 RDT defects.
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(info.loopec[i], info.loopefc[i] + info.looppfc[i] + info.looprfc[i]);
        sum += info.loopec[i];
    }
    EXPECT_EQ(sum, info.rdtfoundbc);
    EXPECT_EQ(info.chcnts, 8);
    EXPECT_EQ(info.fullcap_ssdsize, 512u);
    // RDT entries follow the factory and SRB entries, carry their loop and an RDT failure kind,
    // SLC loops (1 and 2) first.
    int first = info.factorybbc + info.srbusedbc;
    for (int i = 0; i < info.rdtfoundbc; ++i) {
        const DEFECTINFO& e = defects->dft[first + i];
        EXPECT_GE(e.rdtloop(), 1);
        EXPECT_LE(e.rdtloop(), 5);
        // Loops 1 and 2 must carry types of 5 or more, and loops 3 to 5 types of 4 or less. This
        // matches the split the comment above describes.
        if (e.rdtloop() <= 2) {
            EXPECT_GE(e.dfecttype(), 5);
        } else {
            EXPECT_LE(e.dfecttype(), 4);
        }
        EXPECT_LT(e.ch(), info.chcnts);
    }
    // Entry 0 is a factory entry, so it has loop 0 and a real block number.
    EXPECT_EQ(defects->dft[0].rdtloop(), 0);
    EXPECT_NE(defects->dft[0].blkno(), 0);

    ASSERT_EQ(download(disk, 0, "ftk.fw", &cfg), MPSTATUS::SUCCESS);
    EXPECT_EQ(disk.fw_base, FWBASE::FTK);
    // The FTK firmware changes how the disk is reported. The config calls below pass this new
    // ArventixDisk value back in.
    EXPECT_EQ(disk.ArventixDisk, ARVENTIXDISK::DRV_FWCFG_DISK);
    EXPECT_EQ(str(disk.ModelName), "ZENTROVA Z7 512G");
    EXPECT_EQ(str(disk.DrvSN), "SN00000123");
    EXPECT_EQ(str(disk.eui64), "1A2B3C000000007B");
    EXPECT_EQ(str(disk.FWVersion), "5.1.0.2") << "no fw_reversion: the image's version";
    EXPECT_EQ(str(disk.origin_fw_name), "5.1.0.2");
    EXPECT_EQ(disk.iDiskSizeGB, 512u) << "disk_size 0: the full capacity";
    EXPECT_EQ(disk.MaxLBA, 1000215216ull);
    // The record holds the IDs as hex text, "1E4B" and "1E4C"; the disk reports them as numbers.
    EXPECT_EQ(disk.pci_vid, 0x1E4Bu);
    EXPECT_EQ(disk.pci_ssvid, 0x1E4Cu);
    EXPECT_EQ(disk.MpInfo.flags, 3) << "the RDT result stays with the disk";

    PRODUCTIONCONFIG back{};
    // Reads the stored record back; the PSID and MSID come back as they were written.
    ASSERT_EQ(sim().MID_GetFWconfig(0, disk.PhysicalDrvName, disk.ArventixDisk, &back), MPSTATUS::SUCCESS);
    EXPECT_STREQ(back.psid, "PSIDPSIDPSIDPSIDPSIDPSIDPSIDPSID");
    EXPECT_STREQ(back.msid, "MSID0123456789");

    // A configuration write changes the identity the disk reports.
    setText(back.sn_begin, "SN00000999");
    setText(back.fw_reversion, "9.9.9.9");
    back.disk_size = 480;
    ASSERT_EQ(sim().MID_SetFWconfig(0, disk.PhysicalDrvName, disk.ArventixDisk, &back), MPSTATUS::SUCCESS);
    // Looked up by name, since a configuration write is expected not to rename the disk.
    ASSERT_EQ(sim().MID_GetDiskInfoByPhysicalDrvName(0, disk.PhysicalDrvName, &disk), MPSTATUS::SUCCESS);
    EXPECT_EQ(str(disk.DrvSN), "SN00000999");
    EXPECT_EQ(str(disk.FWVersion), "9.9.9.9");
    EXPECT_EQ(disk.iDiskSizeGB, 480u);
    // 600 exceeds the 512 GB the bench gives this NAND, so the write is refused with the
    // config-specific status.
    back.disk_size = 600;
    EXPECT_EQ(sim().MID_SetFWconfig(0, disk.PhysicalDrvName, disk.ArventixDisk, &back), MPSTATUS::MID_SETFWCONFIG)
        << "a size the NAND cannot hold is refused";
}

TEST_F(SimAbi, ADiskReportsTheIdentityItsLastProductionRecordWrote)
{
    // The bench's serial is what the boot ROM reports until a production record is written.
    instantBench("{\"port_id\": 1, \"serial\": \"BENCH0001\"}");
    DISKINFO disk = firstDisk();
    EXPECT_EQ(str(disk.DrvSN), "BENCH0001");

    // The record loaded into the library is no disk's own: a download without one writes nothing.
    PRODUCTIONCONFIG loaded = identityRecord("SN00000777");
    // The record loaded into the library does not reach a disk on its own. A download with a null
    // record leaves the serial as the bench's and the EUI-64 all zero.
    ASSERT_EQ(sim().MID_LoadConfigToDLL(&loaded), MPSTATUS::SUCCESS);
    ASSERT_EQ(download(disk, 0, "programmer.fw", nullptr), MPSTATUS::SUCCESS);
    EXPECT_EQ(str(disk.DrvSN), "BENCH0001");
    EXPECT_EQ(str(disk.eui64), "0000000000000000");

    // FT1: the programmer and RDT firmware take the disk's own record and report it afterwards.
    PRODUCTIONCONFIG ft1 = identityRecord("00000001");
    // The programmer download writes the record's serial right away. The later RDT download keeps
    // it and adds the EUI-64.
    ASSERT_EQ(download(disk, 0, "programmer.fw", &ft1), MPSTATUS::SUCCESS);
    EXPECT_EQ(str(disk.DrvSN), "00000001");
    ASSERT_EQ(download(disk, 0, "rdt.fw", &ft1), MPSTATUS::SUCCESS);
    EXPECT_EQ(disk.fw_base, FWBASE::RDT);
    EXPECT_EQ(str(disk.DrvSN), "00000001");
    EXPECT_EQ(str(disk.eui64), "1A2B3C000000007B");
    // As a real disk keeps it in its flash: a later scan (another station run) reads it again.
    EXPECT_EQ(str(firstDisk().DrvSN), "00000001");

    // A download that did not commit wrote nothing.
    int code = -1;
    // The stay_rom=rdt fault makes an RDT download come back in the boot ROM. It only takes effect
    // after the rescan on the next line.
    std::string out = run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " fault 1 stay_rom=rdt", &code);
    ASSERT_EQ(code, 0) << out;
    disk = firstDisk();  // the library reads the bench's faults at a scan
    PRODUCTIONCONFIG other = identityRecord("00000099");
    // Called directly rather than through download(). The call reports SUCCESS, yet the disk lands
    // in the ROM, and the record with serial 00000099 is never stored.
    ASSERT_EQ(sim().MID_UpdateFW(0, disk.PhysicalDrvName, u16(path("rdt.fw")).c_str(), 1, 0, 0, &other), MPSTATUS::SUCCESS);
    EXPECT_EQ(str(firstDisk().DrvSN), "BENCH0001") << "back in the boot ROM";
    // Its exit code is not checked; the programmer download that follows must succeed anyway.
    run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " clear-faults 1", &code);
    disk = firstDisk();
    // With no record passed, the serial shown is 00000001 from the earlier FT1 write. This proves
    // the failed commit did not overwrite it.
    ASSERT_EQ(download(disk, 0, "programmer.fw", nullptr), MPSTATUS::SUCCESS);
    EXPECT_EQ(str(disk.DrvSN), "00000001");

    // The boot ROM reports the bench's serial number; reset forgets the written one.
    ASSERT_EQ(sim().MID_ToRecoveryMode(0, disk.PhysicalDrvName, 8), MPSTATUS::SUCCESS);
    ASSERT_EQ(sim().MID_GetDiskInfoByPortID(0, &disk, 30), MPSTATUS::SUCCESS);
    EXPECT_EQ(disk.fw_base, FWBASE::ROM);
    EXPECT_EQ(str(disk.DrvSN), "BENCH0001");
    ASSERT_EQ(download(disk, 0, "programmer.fw", nullptr), MPSTATUS::SUCCESS);
    EXPECT_EQ(str(disk.DrvSN), "00000001");
    out = run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " reset", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(str(firstDisk().DrvSN), "BENCH0001");
}

TEST_F(SimAbi, RdtRunsForItsDurationWithFlagsNotThree)
{
    // time_scale 1 with a 3600 RDT makes the RDT far outlast the test. Every other timing is 0, so
    // only the RDT takes time.
    writeText(bench_, R"({"time_scale": 1,
        "timing": {"scan": 0, "download": 0, "reenumerate": 0, "power_cycle": 0, "recovery": 0, "command": 0, "rdt": 3600},
        "disks": [{"port_id": 1, "fw_base": "PROGRAMMER"}]})");
    DISKINFO disk = firstDisk();
    ASSERT_EQ(disk.fw_base, FWBASE::PROGRAMMER);
    // A disk that starts with the programmer firmware reports flags 0 before any RDT.
    EXPECT_EQ(disk.MpInfo.flags, 0);
    PRODUCTIONCONFIG cfg = identityRecord("A");
    ASSERT_EQ(download(disk, 0, "rdt.fw", &cfg), MPSTATUS::SUCCESS);
    MIDMPINFO info{};
    ASSERT_EQ(sim().MID_GetMpInfo(0, disk.PhysicalDrvName, 4, &info, nullptr), MPSTATUS::SUCCESS);
    EXPECT_EQ(info.signature, 0x5A);
    EXPECT_NE(info.flags, 3);
    // Until the RDT ends, the DRAM result stays 0.
    EXPECT_EQ(info.ddr_result, 0) << "the DRAM test ends with the RDT";
    // Leaving the RDT early keeps an unfinished result.
    ASSERT_EQ(download(disk, 0, "ftk.fw", &cfg), MPSTATUS::SUCCESS);
    EXPECT_NE(disk.MpInfo.flags, 3);
}

TEST_F(SimAbi, DownloadsThatCannotWorkFailWithMidDownload)
{
    instantBench("{\"port_id\": 1}");
    writeText(dir_ / "junk.fw", "not an image at all");
    // A well-formed programmer image built for a different soc value, so only the controller check
    // can refuse it.
    writeText(dir_ / "tamber.fw", image("programmer", "1.2.0.3", "0x7110"));
    DISKINFO disk = firstDisk();
    struct Case {
        const char* file;
        const char* why;
    } cases[] = {
        {"rdt.fw", "the boot ROM takes only a programmer"},
        {"junk.fw", "not an image"},
        {"missing.fw", "no such file"},
        {"tamber.fw", "built for another controller"},
    };
    // No lookup follows these calls. A refused download is expected not to re-enumerate the disk,
    // so its name stays valid for the next call.
    for (const Case& c : cases) {
        std::u16string img = u16(path(c.file));
        EXPECT_EQ(sim().MID_UpdateFW(0, disk.PhysicalDrvName, img.c_str(), 1, 0, 0, nullptr), MPSTATUS::MID_DOWNLOAD)
            << c.why;
    }
    ASSERT_EQ(sim().MID_GetDiskInfoByPhysicalDrvName(0, disk.PhysicalDrvName, &disk), MPSTATUS::SUCCESS)
        << "a refused download leaves the disk where it was";
    EXPECT_EQ(disk.fw_base, FWBASE::ROM);
}

TEST_F(SimAbi, FailFaultsFireOnTheCallsTheyName)
{
    struct Case {
        const char* fault;
        // A value of 0 means SUCCESS; each entry is the expected status of the next programmer
        // download.
        std::vector<int32_t> expected;  // status of successive programmer downloads
    } cases[] = {
        {R"({"fail": "UpdateFW", "when": "once"})", {MPSTATUS::MID_DOWNLOAD, 0, 0}},
        {R"({"fail": "MID_UpdateFW", "status": "0x3004", "when": 2})", {0, MPSTATUS::MID_COMMIT, 0}},
        {R"({"fail": "UpdateFW", "status": "MID_OPEN"})", {MPSTATUS::MID_OPEN, MPSTATUS::MID_OPEN, MPSTATUS::MID_OPEN}},
        {R"({"fail": "UpdateFW", "image": "ftk"})", {0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new bench folder per case: fault counters belong to the disk's state.
        fs::path sub = dir_ / ("case" + std::to_string(n++));
        fs::create_directories(sub);
        // Sets where the library reads its bench. The path changes per case, so each case starts
        // with fresh fault counters.
        setenv("ZENTROVA_BENCH", (sub / "bench.json").c_str(), 1);
        writeText(sub / "bench.json", std::string("{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"fw_base\": \"PROGRAMMER\", "
                                                  "\"faults\": [") + c.fault + "]}]}");
        DISKINFO disk = firstDisk();
        ASSERT_FALSE(str(disk.PhysicalDrvName).empty()) << c.fault;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            std::u16string img = u16(path("programmer.fw"));
            int32_t st = sim().MID_UpdateFW(0, disk.PhysicalDrvName, img.c_str(), 1, 0, 0, nullptr);
            EXPECT_EQ(st, c.expected[i]) << c.fault << " call " << i + 1;
            // A successful download re-enumerates the disk, so it is found again by position
            // before the next call. A failed one leaves the name as it was.
            if (st == 0) {
                ASSERT_EQ(sim().MID_GetDiskInfoByPortID(0, &disk, 30), 0);
            }
        }
    }
}

TEST_F(SimAbi, MpInfoStayRomVanishAndReportFaults)
{
    // Port 1's mpinfo fault applies only while RDT firmware runs. Port 2 comes back in the ROM
    // after a programmer download. Port 3 disappears on a power cycle. Port 4 reports an altered
    // size and version.
    instantBench(R"({"port_id": 1, "faults": [{"mpinfo": {"opencarderrcode": 68, "aging_err_code": 6}, "base": "RDT"}]},
                    {"port_id": 2, "faults": [{"stay_rom": "programmer"}]},
                    {"port_id": 3, "fw_base": "FTK", "faults": [{"vanish": "PowerCtrl"}]},
                    {"port_id": 4, "fw_base": "FTK", "faults": [{"report_size": 256}, {"report_fw_version": "0.0.0.1"}]})");
    auto list = newList();
    ASSERT_EQ(scan(*list), 4);
    PRODUCTIONCONFIG cfg = identityRecord("X");

    DISKINFO d1 = list->DiskInfo[0];
    ASSERT_EQ(download(d1, 0, "programmer.fw", &cfg), 0);
    MIDMPINFO info{};
    ASSERT_EQ(sim().MID_GetMpInfo(0, d1.PhysicalDrvName, 4, &info, nullptr), 0);
    EXPECT_EQ(info.opencarderrcode, 0) << "the fault names the RDT firmware only";
    ASSERT_EQ(download(d1, 0, "rdt.fw", &cfg), 0);
    ASSERT_EQ(sim().MID_GetMpInfo(0, d1.PhysicalDrvName, 4, &info, nullptr), 0);
    EXPECT_EQ(info.opencarderrcode, 68);
    EXPECT_EQ(info.aging_err_code, 6);

    DISKINFO d2 = list->DiskInfo[1];
    // Position 1, the second scanned disk. The download reports success while the disk is back in
    // the ROM.
    ASSERT_EQ(download(d2, 1, "programmer.fw", &cfg), 0);
    EXPECT_EQ(d2.fw_base, FWBASE::ROM) << "the download succeeded but the disk came back in its boot ROM";

    DISKINFO d3 = list->DiskInfo[2];
    // The power cycle itself returns 0; the disk is lost only afterwards.
    ASSERT_EQ(sim().MID_PowerCtrl(2, d3.PhysicalDrvName, POWER_CTRL::POWER_OFFON), 0);
    EXPECT_EQ(sim().MID_GetDiskInfoByPortID(2, &d3, 30), MPSTATUS::MID_DISKLOST);
    // Rescanning into the same list moves port 4 from position 3 to position 2, which the next
    // lines read.
    EXPECT_EQ(scan(*list), 3) << "a vanished disk is not found by scans either";

    DISKINFO d4 = list->DiskInfo[2];
    ASSERT_EQ(d4.iPort, 4u);
    EXPECT_EQ(d4.iDiskSizeGB, 256u);
    EXPECT_EQ(str(d4.FWVersion), "0.0.0.1");
}

TEST_F(SimAbi, DrivesKeepTheirNamesUnlessARenameFaultFires)
{
    // Re-enumeration takes 0.5 s of real time, so the wait for the re-link can be seen even on a
    // loaded machine or under a sanitizer (the waits below allow 3 s).
    writeText(bench_, R"({"time_scale": 0.1,
        "timing": {"scan": 0, "download": 0, "reenumerate": 5, "power_cycle": 0, "recovery": 0, "command": 0},
        "disks": [{"port_id": 1, "fw_base": "PROGRAMMER"},
                  {"port_id": 2, "fw_base": "FTK", "cmd_type": "NVM"},
                  {"port_id": 3, "fw_base": "FTK", "faults": [{"rename": "PowerCtrl", "when": 2}]},
                  {"port_id": 4, "fw_base": "PROGRAMMER", "faults": [{"rename": "UpdateFW", "image": "rdt"}]}]})");
    auto list = newList();
    ASSERT_EQ(scan(*list), 4);
    DISKINFO d = list->DiskInfo[0];
    std::u16string name = d.PhysicalDrvName;
    PRODUCTIONCONFIG cfg = identityRecord("A");
    std::u16string img = u16(path("rdt.fw"));
    // The download returns only once the disk answers again: the very next call by name works.
    ASSERT_EQ(sim().MID_UpdateFW(0, name.c_str(), img.c_str(), 1, 0, 0, &cfg), MPSTATUS::SUCCESS);
    MIDMPINFO info{};
    EXPECT_EQ(sim().MID_GetMpInfo(0, name.c_str(), 4, &info, nullptr), MPSTATUS::SUCCESS);
    EXPECT_EQ(info.signature, 0x5A);
    ASSERT_EQ(sim().MID_ToRecoveryMode(0, name.c_str(), 8), MPSTATUS::SUCCESS);
    ASSERT_EQ(sim().MID_GetDiskInfoByPortID(0, &d, 30), MPSTATUS::SUCCESS);
    EXPECT_EQ(std::u16string(d.PhysicalDrvName), name) << "recovery keeps the name";
    EXPECT_EQ(d.fw_base, FWBASE::ROM);

    // A power cycle keeps the name too, but the disk is away until it has re-linked.
    DISKINFO d3 = list->DiskInfo[2];
    std::u16string before = d3.PhysicalDrvName;
    NVME_HEALTH_INFO_LOG_QVU log{};
    // The name is copied first, because the DISKINFO is overwritten by the lookup.
    ASSERT_EQ(sim().MID_PowerCtrl(2, before.c_str(), POWER_CTRL::POWER_OFFON), 0);
    // Right after the power cycle the disk has not re-linked, so a call by name fails. The lookup
    // by position on the next line waits for it.
    EXPECT_EQ(sim().MID_GetLogPage_SMART(2, before.c_str(), &log), MPSTATUS::MID_DISKLOST) << "not back yet";
    ASSERT_EQ(sim().MID_GetDiskInfoByPortID(2, &d3, 30), 0);
    EXPECT_EQ(std::u16string(d3.PhysicalDrvName), before);
    // The second power cycle fires the rename fault: the old name is lost for good.
    ASSERT_EQ(sim().MID_PowerCtrl(2, before.c_str(), POWER_CTRL::POWER_OFFON), 0);
    ASSERT_EQ(sim().MID_GetDiskInfoByPortID(2, &d3, 30), 0);
    EXPECT_NE(std::u16string(d3.PhysicalDrvName), before);
    EXPECT_EQ(sim().MID_GetLogPage_SMART(2, before.c_str(), &log), MPSTATUS::MID_DISKLOST);
    EXPECT_EQ(sim().MID_GetLogPage_SMART(2, d3.PhysicalDrvName, &log), 0);

    // A rename fault limited to RDT images fires on the RDT download only.
    DISKINFO d4 = list->DiskInfo[3];
    std::u16string n4 = d4.PhysicalDrvName;
    ASSERT_EQ(download(d4, 3, "programmer.fw", &cfg), 0);
    EXPECT_EQ(std::u16string(d4.PhysicalDrvName), n4);
    // The RDT download by the old name succeeds, but afterwards that name no longer reaches the
    // disk; only a lookup by position finds the new one.
    ASSERT_EQ(sim().MID_UpdateFW(3, n4.c_str(), img.c_str(), 1, 0, 0, &cfg), 0);
    EXPECT_EQ(sim().MID_GetMpInfo(3, n4.c_str(), 4, &info, nullptr), MPSTATUS::MID_DISKLOST);
    ASSERT_EQ(sim().MID_GetDiskInfoByPortID(3, &d4, 30), 0);
    EXPECT_NE(std::u16string(d4.PhysicalDrvName), n4);

    // An NVMe slot has no bridge to switch power with.
    DISKINFO nvm = list->DiskInfo[1];
    // A power cycle requested on the NVMe disk is refused with the command-type status.
    EXPECT_EQ(sim().MID_PowerCtrl(1, nvm.PhysicalDrvName, POWER_CTRL::POWER_OFFON), MPSTATUS::MID_CMDTYPE_ERR);
}

TEST_F(SimAbi, CleaningOperationsChangeWhatTheDiskReports)
{
    // Port 1 runs FTK with five grown defects and one media error; port 2 stays in the boot ROM
    // for the refusal checks.
    instantBench(R"({"port_id": 1, "fw_base": "FTK", "grown_defects": 5, "smart": {"MediaErrors": 1}},
                    {"port_id": 2})");
    auto list = newList();
    ASSERT_EQ(scan(*list), 2);
    DISKINFO d = list->DiskInfo[0];
    auto grown = std::make_unique<MPGROWNDEFECTLIST>();
    ASSERT_EQ(sim().MID_GetGrownDefect(0, d.PhysicalDrvName, nullptr, grown.get()), 0);
    EXPECT_EQ(grown->Count, 5);
    EXPECT_EQ(grown->Item[0].origin_spbid, 65535);
    // The cleaning call is given the count just read.
    ASSERT_EQ(sim().MID_CleanGrownDefect(0, d.PhysicalDrvName, d.ArventixDisk, grown->Count), 0);
    ASSERT_EQ(sim().MID_GetGrownDefect(0, d.PhysicalDrvName, nullptr, grown.get()), 0);
    EXPECT_EQ(grown->Count, 0);

    NVME_HEALTH_INFO_LOG_QVU log{};
    ASSERT_EQ(sim().MID_GetLogPage_SMART(0, d.PhysicalDrvName, &log), 0);
    EXPECT_GT(log.PowerOnHours[0], 0);
    // SmartClean zeroes the counters the disk accumulated, while values set on the bench, here
    // MediaErrors 1, are reported unchanged.
    ASSERT_EQ(sim().MID_SmartClean(0, d.PhysicalDrvName), 0);
    ASSERT_EQ(sim().MID_GetLogPage_SMART(0, d.PhysicalDrvName, &log), 0);
    EXPECT_EQ(log.DataUnitWritten[0], 0);
    EXPECT_EQ(log.MediaErrors[0], 1) << "the bench's values are what the disk reports";

    // Creating a partition gives the disk a volume name. Deleting it followed by BrandNew must
    // leave no volume name.
    EXPECT_EQ(sim().MID_CreatePartition(0, d.PhysicalDrvName), 0);
    ASSERT_EQ(sim().MID_GetDiskInfoByPhysicalDrvName(0, d.PhysicalDrvName, &d), 0);
    EXPECT_FALSE(str(d.VolumeName).empty());
    EXPECT_EQ(sim().MID_DeletePartition(0, d.PhysicalDrvName), 0);
    EXPECT_EQ(sim().MID_BrandNew(0, d.PhysicalDrvName, d.ArventixDisk), 0);
    ASSERT_EQ(sim().MID_GetDiskInfoByPhysicalDrvName(0, d.PhysicalDrvName, &d), 0);
    EXPECT_TRUE(str(d.VolumeName).empty());

    // Recovery takes the disk back to the boot ROM, which reports the same 2 GB size the default
    // ROM disks have.
    ASSERT_EQ(sim().MID_ToRecoveryMode(0, d.PhysicalDrvName, 8), 0);
    ASSERT_EQ(sim().MID_GetDiskInfoByPortID(0, &d, 30), 0);
    EXPECT_EQ(d.fw_base, FWBASE::ROM);
    EXPECT_EQ(d.iDiskSizeGB, 2u);

    // Operations that need the FTK firmware refuse a boot-ROM disk.
    DISKINFO rom = list->DiskInfo[1];
    MIDMPINFO info{};
    PRODUCTIONCONFIG cfg{};
    // Each refusal carries its own status, named after the failing operation.
    EXPECT_EQ(sim().MID_GetMpInfo(1, rom.PhysicalDrvName, 4, &info, nullptr), MPSTATUS::MID_GETMPINFO);
    EXPECT_EQ(sim().MID_GetFWconfig(1, rom.PhysicalDrvName, rom.ArventixDisk, &cfg), MPSTATUS::MID_GETFWCONFIG);
    EXPECT_EQ(sim().MID_BrandNew(1, rom.PhysicalDrvName, rom.ArventixDisk), MPSTATUS::MID_BRANDNEW);
    EXPECT_EQ(sim().MID_SmartClean(1, rom.PhysicalDrvName), MPSTATUS::MID_SMARTCLEAN);
}

TEST_F(SimAbi, UserMapFollowsTheRegistryListAndScanAllListsEveryDisk)
{
    std::string disks;
    for (int p = 1; p <= 10; ++p)
        disks += std::string(p > 1 ? ", " : "") + "{\"port_id\": " + std::to_string(p) + "}";
    instantBench(disks);
    // The fixed-port list is positional, and 0 leaves a slot free. "3,0,1,0,0,0,0,9" pins port 3
    // at position 0, port 1 at 2 and port 9 at 7. The free slots take the remaining ports in
    // ascending order (2, 4, 5, 6, 7), so ports 8 and 10 get no position.
    writeText(dir_ / "registry.ini", "[SOFTWARE\\Zentrova]\r\nifixport = dword:1\r\n"
                                     "userdef_port_list = sz:3,0,1,0,0,0,0,9,\r\n\r\n");
    auto list = newList();
    EXPECT_EQ(scan(*list, SOCID_CORVIN, 1), 8);
    std::vector<uint64_t> ports;
    for (int i = 0; i < 8; ++i)
        ports.push_back(list->DiskInfo[i].iPort);
    EXPECT_EQ(ports, (std::vector<uint64_t>{3, 2, 1, 4, 5, 6, 7, 9}));

    // Mode 0 ignores the user list, so port 3 sits at position 2 again.
    EXPECT_EQ(scan(*list, SOCID_CORVIN, 0), 8);
    EXPECT_EQ(list->DiskInfo[2].iPort, 3u) << "automatic mapping follows the port IDs";

    // Mode 2 returns all ten disks, more than the eight positions the other modes fill.
    EXPECT_EQ(scan(*list, SOCID_CORVIN, 2), 10);
    EXPECT_EQ(list->DiskInfo[9].iPort, 10u);
}

TEST_F(SimAbi, StateSurvivesARestartAndResetBringsTheDescriptionBack)
{
    instantBench("{\"port_id\": 1}");
    DISKINFO disk = firstDisk();
    ASSERT_EQ(download(disk, 0, "programmer.fw", nullptr), 0);
    std::string name = str(disk.PhysicalDrvName);

    // Another station run sees the same bench folder with fresh memory: copy it elsewhere.
    fs::path other = dir_ / "restart";
    fs::create_directories(other);
    fs::copy_file(bench_, other / "bench.json");
    // Along with the bench, the state file the library wrote in the same folder is copied.
    // Pointing the library at the copy makes it read that state from disk instead of reusing
    // anything cached for the old path.
    fs::copy_file(dir_ / "bench.state.json", other / "bench.state.json");
    setenv("ZENTROVA_BENCH", (other / "bench.json").c_str(), 1);
    DISKINFO again = firstDisk();
    EXPECT_EQ(again.fw_base, FWBASE::PROGRAMMER);
    // The name is part of the saved state and is expected to survive the switch.
    EXPECT_EQ(str(again.PhysicalDrvName), name);

    int code = -1;
    std::string out = run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + (other / "bench.json").string() + " reset", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(firstDisk().fw_base, FWBASE::ROM) << "the next scan re-reads the state";
}

TEST_F(SimAbi, MalformedBenchesGiveAMessageAndWhatIsSound)
{
    std::string many;
    // 27 disks, one more than the limit, so 26 are expected to be found.
    for (int p = 1; p <= 27; ++p)
        many += std::string(p > 1 ? ", " : "") + "{\"port_id\": " + std::to_string(p) + "}";
    struct Case {
        std::string bench;
        // A broken entry is dropped while its sound neighbours are kept. A file that cannot be
        // parsed yields 0.
        int disks;            // found by a scan of every disk
        const char* message;  // part of the standard-error text
    } cases[] = {
        {"{\"disks\": [ {\"port_id\": 1}, ", 0, "not valid JSON"},
        {"[1, 2]", 0, "must be a JSON object"},
        {"{\"time_scale\": 0}", 0, "\"disks\" is missing"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"serail\": \"X\"}, {\"port_id\": 2}]}", 1, "unknown key \"serail\""},
        {"{\"time_scale\": 0, \"disks\": [{\"nand\": \"tsb-bics4\"}, {\"port_id\": 2}]}", 1, "\"port_id\" is missing"},
        {"{\"time_scale\": 0, \"disks\": [" + many + "]}", 26, "more than the 26"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"geometry\": {\"max_ce\": 2, \"populated\": [\"CH0_CE3\"]}}]}", 0,
         "impossible geometry"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"geometry\": {\"channels\": 8, \"max_ch\": 4}}]}", 0,
         "impossible geometry"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"factory_bad_per_die\": 900}]}", 0, "impossible geometry"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1}, {\"port_id\": 1}]}", 1, "already used"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"faults\": [{\"fail\": \"Explode\"}]}]}", 0, "must name an operation"},
        {"{\"time_scale\": 0, \"disks\": [{\"port_id\": 1, \"smart\": {\"Tempreature\": 1}}]}", 0, "unknown health-log field"},
    };
    int n = 0;
    for (const Case& c : cases) {
        fs::path sub = dir_ / ("bad" + std::to_string(n++));
        fs::create_directories(sub);
        setenv("ZENTROVA_BENCH", (sub / "bench.json").c_str(), 1);
        writeText(sub / "bench.json", c.bench);
        auto list = newList();
        // Captures standard error before the scan, which is where the message is expected to
        // appear.
        StderrCapture err(sub / "stderr.txt");
        // Called directly with mode 2, which lists every disk, so 26 disks are not cut down to
        // eight positions.
        int found = sim().MID_DiskScan_SortPort(list.get(), 8, SOCID_CORVIN, 2);
        std::string text = err.text();
        EXPECT_EQ(found, c.disks) << c.bench;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.bench << "\n" << text;
    }
}

TEST_F(SimAbi, EightPortsRunTheirProductionAtOnce)
{
    std::string disks;
    for (int p = 1; p <= 8; ++p)
        disks += std::string(p > 1 ? ", " : "") + "{\"port_id\": " + std::to_string(p) + "}";
    instantBench(disks);
    auto list = newList();
    ASSERT_EQ(scan(*list), 8);
    std::vector<std::thread> workers;
    // Each worker writes only its own pre-sized slot, so no two threads write the same element.
    // The shared list is only read.
    std::vector<int32_t> results(8, -1);
    std::vector<DISKINFO> finals(8);
    for (int port = 0; port < 8; ++port) {
        // The port is captured by value because the loop variable changes while threads are still
        // starting.
        workers.emplace_back([&, port] {
            DISKINFO d = list->DiskInfo[port];
            PRODUCTIONCONFIG cfg = identityRecord("SN0000000" + std::to_string(port));
            int32_t st = download(d, port, "programmer.fw", &cfg);
            if (st == 0)
                st = download(d, port, "rdt.fw", &cfg);
            // Fifty MP-info queries per worker keep all eight disks busy at once; the first
            // failure ends the loop.
            for (int i = 0; st == 0 && i < 50; ++i) {
                MIDMPINFO info{};
                st = sim().MID_GetMpInfo(port, d.PhysicalDrvName, 4, &info, nullptr);
            }
            if (st == 0)
                st = download(d, port, "ftk.fw", &cfg);
            results[port] = st;
            finals[port] = d;
        });
    }
    for (auto& t : workers)
        t.join();
    for (int port = 0; port < 8; ++port) {
        EXPECT_EQ(results[port], 0) << "port " << port;
        EXPECT_EQ(str(finals[port].DrvSN), "SN0000000" + std::to_string(port));
        EXPECT_EQ(finals[port].fw_base, FWBASE::FTK);
    }
}

TEST_F(SimAbi, BadBlockFormulasAreMonotoneAndAgree)
{
    instantBench("{\"port_id\": 1, \"fw_base\": \"PROGRAMMER\"}");
    DISKINFO disk = firstDisk();
    MIDMPINFO info = disk.MpInfo;
    ASSERT_GT(info.overall_maxBad, 0);
    // Starts far above any threshold so the first comparison passes; after that, each threshold
    // may not exceed the previous one.
    int previous = 1 << 30;
    for (int size = 0; size <= 600; size += 8) {
        int th = sim().MID_GetBadBlockTH(size, 75, &info, 7);
        EXPECT_LE(th, previous) << "size " << size;
        previous = th;
    }
    // For the same size, a last argument of 19 must give a lower threshold than 7.
    EXPECT_GT(sim().MID_GetBadBlockTH(480, 75, &info, 7), sim().MID_GetBadBlockTH(480, 75, &info, 19));
    // The maximum size is the last one whose threshold still reaches overall_maxBad: at max the
    // threshold is at least overall_maxBad, and one gigabyte more drops it below.
    int max = sim().MID_GetMaxDiskSize(75, &info, 7);
    EXPECT_GE(sim().MID_GetBadBlockTH(max, 75, &info, 7), info.overall_maxBad);
    EXPECT_LT(sim().MID_GetBadBlockTH(max + 1, 75, &info, 7), info.overall_maxBad);
    EXPECT_GT(max, 400);
    EXPECT_LT(max, 512);
}

TEST_F(SimAbi, RawMpInfoSavesAndAHexDumpLoadsBack)
{
    instantBench("{\"port_id\": 1, \"fw_base\": \"PROGRAMMER\"}");
    DISKINFO disk = firstDisk();
    std::u16string report = u16(path("RDT_SN1.txt"));
    // From the report path RDT_SN1.txt, the library writes RDT_SN1.mpinfo.bin and
    // RDT_SN1.mpinfo.hex beside it. The .bin file holds exactly the MIDMPINFO bytes.
    ASSERT_EQ(sim().MID_SaveMpInfoRAW(0, disk.PhysicalDrvName, 4, report.c_str()), 0);
    std::string raw = readText(dir_ / "RDT_SN1.mpinfo.bin");
    ASSERT_EQ(raw.size(), sizeof(MIDMPINFO));
    EXPECT_EQ(std::memcmp(raw.data(), &disk.MpInfo, sizeof(MIDMPINFO)), 0);
    std::u16string none;
    // An empty path cannot be opened, so the save fails with MID_OPEN.
    EXPECT_EQ(sim().MID_SaveMpInfoRAW(0, disk.PhysicalDrvName, 4, none.c_str()), MPSTATUS::MID_OPEN);

    // Edit the dump: the library then reports the loaded record.
    std::string hex = readText(dir_ / "RDT_SN1.mpinfo.hex");
    // The first dump line starts with "0000: ". The two hex digits after those six characters are
    // byte 0, the signature.
    size_t at = hex.find("0000: ");
    ASSERT_NE(at, std::string::npos);
    hex.replace(at + 6, 2, "33");  // signature 0x33
    writeText(dir_ / "edited.hex", hex);
    std::u16string hexPath = u16(path("edited.hex"));
    // After loading, queries report the loaded record rather than the disk's own.
    ASSERT_EQ(sim().MID_DebugMPinfoHex(hexPath.c_str()), 0);
    MIDMPINFO info{};
    ASSERT_EQ(sim().MID_GetMpInfo(0, disk.PhysicalDrvName, 4, &info, nullptr), 0);
    EXPECT_EQ(info.signature, 0x33);
    // Three bytes are too few for a MIDMPINFO, so the load is refused, and the message names the
    // file.
    writeText(dir_ / "short.hex", "00 01 02\n");
    std::u16string shortPath = u16(path("short.hex"));
    StderrCapture err(dir_ / "stderr.txt");
    EXPECT_EQ(sim().MID_DebugMPinfoHex(shortPath.c_str()), MPSTATUS::MPIFNO_STRUCT_ERROR);
    EXPECT_NE(err.text().find("short.hex"), std::string::npos);
}

TEST_F(SimAbi, TraceGoesToStandardError)
{
    instantBench("{\"port_id\": 1}");
    StderrCapture err(dir_ / "stderr.txt");
    // Once tracing is on, each ABI call is echoed to standard error with a "[middleware]" prefix
    // and the call's name.
    ASSERT_EQ(sim().MID_TraceEnable(), 0);
    auto list = newList();
    scan(*list);
    std::string text = err.text();
    EXPECT_NE(text.find("[middleware] MID_DiskScan_SortPort"), std::string::npos) << text;
}

}  // namespace
