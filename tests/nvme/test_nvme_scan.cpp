// Scans, identities and health records of the standard NVMe library (fake machine), and the
// kernel machine's reading of sysfs and /proc (a laid-out tree of its own).
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "nvme/nvme_kernel.h"
#include "nvme/nvme_ports.h"
#include "nvme/nvme_records.h"
#include "nvme_fake.h"

namespace {

// The config starts zeroed, and strncpy copies at most one byte less than the field. The PCI
// device filter string therefore always ends in a terminator and is cut short if too long.
void LoadConfig(const std::string& pciDid)
{
    PRODUCTIONCONFIG config{};
    std::strncpy(config.pci_did, pciDid.c_str(), sizeof config.pci_did - 1);
    MID_LoadConfigToDLL(&config);
}

// The model names of entries 0 to 7 ("" for an empty position).
std::vector<std::string> Models(const DISKLIST& list, int entries = 8)
{
    // An empty entry has an empty model name, so the vector shows both order and gaps.
    std::vector<std::string> out;
    for (int i = 0; i < entries; ++i)
        out.push_back(Text(list.DiskInfo[i].ModelName));
    return out;
}

}  // namespace

TEST(NvmeRecords, DiskInfoFromIdentify)
{
    FakeMachine m;
    // The model has leading spaces, and the serial ends in a control character (0x07). The block
    // count is taken as 4 KiB blocks.
    FakeDisk& d = m.add(3, "0000:00:05.0", "  Fast Disk 1TB", "S1234\x07", 244190646);  // 4 KiB blocks
    d.controller.pciDevice = 0x5845;
    d.id.vid = htole16(0x8086);
    d.id.ssvid = htole16(0x1AF4);
    FakeMachine::pad(d.id.fr, sizeof d.id.fr, "FW.2 3");
    for (int i = 0; i < 8; ++i)
        d.namespaces[0].eui64[i] = uint8_t(0xA0 + i);
    // 0x77 in every byte exposes any field the library leaves unwritten.
    DISKINFO disk;
    std::memset(&disk, 0x77, sizeof disk);
    ASSERT_EQ(MID_GetDiskInfoByPhysicalDrvName(2, u"/dev/nvme3", &disk), MPSTATUS::SUCCESS);
    EXPECT_EQ(Text(disk.PhysicalDrvName), "/dev/nvme3");
    EXPECT_EQ(Text(disk.ModelName), "Fast Disk 1TB");
    EXPECT_EQ(Text(disk.DrvSN), "S1234?") << "a control character never reaches the station's texts";
    EXPECT_EQ(Text(disk.FWVersion), "FW.2 3");
    EXPECT_EQ(disk.iCmdType, CMDTYPE::NVM);
    // The port ID packs the PCI address as device << 3 | function, so device 5, function 0 gives
    // 40 = 0x28.
    EXPECT_EQ(disk.iPort, 0x28u) << "0000:00:05.0: device 5, function 0";
    EXPECT_EQ(disk.iSectorSize, 4096u);
    // MaxLBA is the last block, the count minus one.
    EXPECT_EQ(disk.MaxLBA, 244190645u);
    // 244190646 × 4096 = 1,000,204,886,016 bytes, which gives 1000 when cut to whole units of 10^9
    // bytes.
    EXPECT_EQ(disk.iDiskSizeGB, 1000u) << "244190646 blocks of 4096 bytes";
    EXPECT_EQ(disk.pci_vid, 0x8086u);
    EXPECT_EQ(disk.pci_ssvid, 0x1AF4u);
    EXPECT_EQ(disk.SocID, 0x5845u);
    EXPECT_EQ(disk.fw_base, FWBASE::FTK);
    EXPECT_EQ(disk.ArventixDisk, ARVENTIXDISK::DRV_NOT_ARVENTI_XDISK);
    // The EUI-64 bytes are written as 16 upper-case hex digits, in order.
    EXPECT_EQ(Text(disk.eui64), "A0A1A2A3A4A5A6A7");
    EXPECT_EQ(disk.bMasterDisk, 0);
    EXPECT_EQ(Text(disk.VolumeName), "");
    EXPECT_EQ(Text(disk.origin_fw_name), "");
    const MIDMPINFO none{};
    EXPECT_EQ(std::memcmp(&disk.MpInfo, &none, sizeof none), 0) << "no production information is made up";

    // EUI-64 absent: the NGUID; both absent: sixteen '0'. A 40-character model fills its field.
    std::memset(d.namespaces[0].eui64, 0, 8);
    // With the EUI-64 zeroed and only the last NGUID byte set, the identifier is the 32-digit
    // NGUID: thirty zeros, then 01.
    d.namespaces[0].nguid[15] = 0x01;
    FakeMachine::pad(d.id.mn, sizeof d.id.mn, std::string(40, 'M'));
    // The in-use reason marks the disk as the system's disk and is copied into VolumeName.
    d.inUse = "/ on nvme3n1p2";
    ASSERT_EQ(MID_GetDiskInfoByPhysicalDrvName(2, u"/dev/nvme3", &disk), MPSTATUS::SUCCESS);
    EXPECT_EQ(Text(disk.eui64), std::string(30, '0') + "01");
    EXPECT_EQ(Text(disk.ModelName), std::string(40, 'M'));
    EXPECT_EQ(disk.bMasterDisk, 1);
    EXPECT_EQ(Text(disk.VolumeName), "/ on nvme3n1p2");
    std::memset(d.namespaces[0].nguid, 0, 16);
    d.namespaces.clear();  // a controller without namespace: identity, no capacity
    ASSERT_EQ(MID_GetDiskInfoByPhysicalDrvName(2, u"/dev/nvme3", &disk), MPSTATUS::SUCCESS);
    EXPECT_EQ(disk.iDiskSizeGB, 0u);
    EXPECT_EQ(Text(disk.eui64), "0000000000000000");
}

TEST(NvmeRecords, HealthLogIsTheStandardLogWithoutTheMakersPart)
{
    FakeMachine m;
    FakeDisk& d = m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    // Byte i of the fake's log holds i + 1, so each copied byte shows its own offset.
    auto* raw = reinterpret_cast<uint8_t*>(&d.smart);
    for (size_t i = 0; i < sizeof d.smart; ++i)
        raw[i] = uint8_t(i + 1);
    NVME_HEALTH_INFO_LOG_QVU health;
    // Starting from 0x33 proves that the bytes from defect_cnt on are zeroed, not just left as
    // they were.
    std::memset(&health, 0x33, sizeof health);
    ASSERT_EQ(MID_GetLogPage_SMART(0, u"/dev/nvme0", &health), MPSTATUS::SUCCESS);
    const auto* got = reinterpret_cast<const uint8_t*>(&health);
    EXPECT_EQ(std::memcmp(got, raw, offsetof(NVME_HEALTH_INFO_LOG_QVU, defect_cnt)), 0);
    for (size_t i = offsetof(NVME_HEALTH_INFO_LOG_QVU, defect_cnt); i < sizeof health; ++i)
        ASSERT_EQ(got[i], 0) << "offset " << i;
    // Available Spare is byte 3 of the standard log, so it holds 3 + 1 = 4.
    EXPECT_EQ(health.AvailableSpare, int8_t(4));
    // Data Units Written starts at byte 48, so its eight bytes hold 0x31 to 0x38. Read
    // little-endian, they give 0x3837363534333231.
    EXPECT_EQ(health.DataUnitWritten[0], int64_t(0x3837363534333231));
}

TEST(NvmeScan, ControllersInPciOrderFilteredByTheConfigurationsPciDid)
{
    FakeMachine m;
    // In PCI order the controllers run A (00:04.0), B (00:05.0), Broken (00:06.0), then C
    // (03:00.0). The fabric controller has no PCI address and is never listed.
    m.add(0, "0000:03:00.0", "Disk C", "SN-C", 1000);
    m.add(1, "0000:00:04.0", "Disk A", "SN-A", 1000).controller.pciDevice = 0x5845;
    m.add(2, "0000:00:05.0", "Disk B", "SN-B", 1000);
    m.add(3, "", "Fabric", "SN-F", 1000).controller.transport = "tcp";
    m.add(4, "0000:00:06.0", "Broken", "SN-X", 1000).identifyAnswer = 0x0006;
    struct Case {
        const char* pciDid;
        std::vector<std::string> models;
    } cases[] = {
        // The controller that does not answer Identify keeps its position empty: the others keep theirs.
        {"", {"Disk A", "Disk B", "", "Disk C", "", "", "", ""}},
        {"0010", {"Disk B", "", "Disk C", "", "", "", "", ""}},
        {"5845", {"Disk A", "", "", "", "", "", "", ""}},
        {"zz", {"", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        LoadConfig(c.pciDid);
        DISKLIST list;
        // The list is filled with 0x55 so that entry 8, past the count of 8, can be shown
        // unchanged.
        std::memset(&list, 0x55, sizeof list);
        const int listed = MID_DiskScan_SortPort(&list, 8, SOCID_CORVIN, FIXPORT::AUTOMAP);
        EXPECT_EQ(Models(list), c.models) << c.pciDid;
        // The return value counts only the filled entries, not the empty places.
        EXPECT_EQ(listed, int(std::count_if(c.models.begin(), c.models.end(), [](const std::string& s) { return !s.empty(); })));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(list.DiskInfo[i].PhysicalDrvName[0] != 0, !c.models[size_t(i)].empty()) << c.pciDid << " " << i;
        EXPECT_EQ(list.DiskInfo[8].iPort, 0x5555555555555555u) << "entries past the count are left alone";
    }
    // The empty filter is restored so later tests scan without a filter.
    LoadConfig("");
    EXPECT_EQ(m.opened, m.closed);
}

TEST(NvmeScan, PortMappingModes)
{
    FakeMachine m;
    LoadConfig("");
    m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);  // port ID 32
    m.add(1, "0000:00:05.0", "Disk B", "SN-B", 1000);  // 40
    m.add(2, "0000:00:06.0", "Disk C", "SN-C", 1000);  // 48
    struct Case {
        const char* list;
        int mode;
        std::vector<std::string> models;
    } cases[] = {
        {"0,0,0,0,0,0,0,0,", FIXPORT::AUTOMAP, {"Disk A", "Disk B", "Disk C", "", "", "", "", ""}},
        {"40,0,32,0,0,0,0,0,", FIXPORT::AUTOMAP, {"Disk A", "Disk B", "Disk C", "", "", "", "", ""}},
        {"40,0,32,0,0,0,0,0,", FIXPORT::USERMAP, {"Disk B", "Disk C", "Disk A", "", "", "", "", ""}},
        {"0,0,0,0,0,0,0,48,", FIXPORT::USERMAP, {"Disk A", "Disk B", "", "", "", "", "", "Disk C"}},
        {"99,0,0,0,0,0,0,0,", FIXPORT::USERMAP, {"", "Disk A", "Disk B", "Disk C", "", "", "", ""}},
        {"x,y", FIXPORT::USERMAP, {"Disk A", "Disk B", "Disk C", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        FakeRegistry registry(std::string("userdef_port_list = sz:") + c.list + "\r\n");
        DISKLIST list{};
        MID_DiskScan_SortPort(&list, 8, 0, c.mode);
        EXPECT_EQ(Models(list), c.models) << c.list << " mode " << c.mode;
    }
    // Scan-all lists every controller for the port-mapping dialog, past eight.
    for (int n = 3; n < 12; ++n) {
        char pci[16];
        std::snprintf(pci, sizeof pci, "0000:01:%02x.0", n);
        m.add(n, pci, "Disk " + std::to_string(n), "SN", 1000);
    }
    DISKLIST list{};
    // SCANALL ignores the count of 8 and returns all 12 controllers.
    EXPECT_EQ(MID_DiskScan_SortPort(&list, 8, 0, FIXPORT::SCANALL), 12);
    EXPECT_EQ(Text(list.DiskInfo[11].ModelName), "Disk 11");
    EXPECT_EQ(list.DiskInfo[0].iPort, 32u);
}

TEST(NvmeScan, MapPositionsAndPortIds)
{
    using znvme::MapPositions;
    // The result is indexed by position and gives a controller index, with -1 for an empty place.
    EXPECT_EQ(MapPositions({32, 40}, znvme::AutoMap, {}, 3), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(MapPositions({32, 40, 48}, znvme::UserMap, {48, 0, 0}, 3), (std::vector<int>{2, 0, 1}));
    // Port 32 is listed for position 2, which lies past the count of 2. So controller 0 gets no
    // position, and position 0 takes the next free controller, 1.
    EXPECT_EQ(MapPositions({32, 40, 48}, znvme::UserMap, {0, 48, 32}, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(MapPositions({32}, znvme::AutoMap, {}, -1), std::vector<int>{});
    // The port ID packs domain << 16 | bus << 8 | device << 3 | function. For example,
    // 0001:3b:1f.7 gives 0x10000 + 0x3B00 + 0xF8 + 7 = 0x13BFF.
    EXPECT_EQ(znvme::PortIdOf("0000:00:04.0"), 0x20u);
    EXPECT_EQ(znvme::PortIdOf("0001:3b:1f.7"), 0x13BFFu);
    EXPECT_EQ(znvme::PortIdOf("10000:e1:00.0"), 0x10000E100u) << "a VMD domain";
    // Any deviation from the exact dddd:bb:dd.f form gives 0. That includes a device above 0x1f, a
    // bus above 0xff, one-digit fields, and leading or trailing characters.
    for (const char* bad : {"", "nvme0", "0000:00:04", "0000:00:20.0", "0000:00:04.0x", "0000:00:04.0x1", "0000:100:00.0", "0000:00:4.0", " 0000:00:04.0"})
        EXPECT_EQ(znvme::PortIdOf(bad), 0u) << bad;
    EXPECT_EQ(znvme::UserPortList("1,11,0,0,0,0,0,0,"), (std::vector<uint64_t>{1, 11, 0, 0, 0, 0, 0, 0}));
    // A negative entry makes the whole list invalid, giving eight zeros.
    EXPECT_EQ(znvme::UserPortList("1,-2"), std::vector<uint64_t>(8, 0));
}

TEST(NvmeScan, FoundAgainByPortIdUnderANewName)
{
    FakeMachine m;
    m.add(0, "0000:00:04.0", "Disk A", "SN-A", 1000);
    DISKINFO disk{};
    ASSERT_EQ(MID_GetDiskInfoByPhysicalDrvName(0, u"/dev/nvme0", &disk), MPSTATUS::SUCCESS);
    // The port ID comes from the PCI address, which is unchanged, so the controller is found under
    // its new name.
    m.disks[0].controller.name = "nvme4";  // removed and found again after a reset
    EXPECT_EQ(MID_GetDiskInfoByPortID(0, &disk, 30), MPSTATUS::SUCCESS);
    EXPECT_EQ(Text(disk.PhysicalDrvName), "/dev/nvme4");
    EXPECT_EQ(m.clock, 0) << "found at once: no wait";

    m.disks[0].identifyAnswer = -ENODEV;
    // A controller that no longer answers Identify is waited for up to the given 30 s, then
    // reported lost.
    EXPECT_EQ(MID_GetDiskInfoByPortID(0, &disk, 30), MPSTATUS::MID_DISKLOST);
    EXPECT_GE(m.clock, 30000);
    EXPECT_LT(m.clock, 31000);
    // A disk record of another command type is refused at once, even with no wait.
    disk.iCmdType = CMDTYPE::USB_ASM;
    m.disks[0].identifyAnswer = 0;
    EXPECT_EQ(MID_GetDiskInfoByPortID(0, &disk, 0), MPSTATUS::MID_DISKLOST) << "not a disk of this library";
}

// The station calls the library for eight ports from eight threads at once, and hands over a
// configuration meanwhile.
TEST(NvmeThreads, EightPortsServedAtOnce)
{
    FakeMachine m;
    for (int n = 0; n < 8; ++n) {
        char pci[16];
        // The eight controllers sit at 00:04.0 to 00:0b.0, one per thread, and each serial number
        // carries its thread's number.
        std::snprintf(pci, sizeof pci, "0000:00:%02x.0", 4 + n);
        m.add(n, pci, "Disk", "SN-" + std::to_string(n), 1000);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 8; ++n) {
        threads.emplace_back([n, &failures] {
            const std::string drive = "/dev/nvme" + std::to_string(n);
            const std::u16string name = U16(drive);
            for (int i = 0; i < 100; ++i) {
                DISKINFO disk{};
                NVME_HEALTH_INFO_LOG_QVU health{};
                // Each result is checked against the thread's own controller, so an answer
                // crossing between threads counts as a failure.
                if (MID_GetDiskInfoByPhysicalDrvName(n, name.c_str(), &disk) != MPSTATUS::SUCCESS
                    || Text(disk.PhysicalDrvName) != drive || Text(disk.DrvSN) != "SN-" + std::to_string(n))
                    ++failures;
                if (MID_GetLogPage_SMART(n, name.c_str(), &health) != MPSTATUS::SUCCESS)
                    ++failures;
                if (MID_SmartClean(n, name.c_str()) != MPSTATUS::MID_CMDTYPE_ERR)
                    ++failures;
            }
        });
    }
    // The ninth thread swaps the PCI device filter while the reads run. Reads by name must not be
    // affected by it.
    threads.emplace_back([] {
        for (int i = 0; i < 100; ++i)
            LoadConfig(i % 2 ? "0010" : "");
    });
    for (std::thread& t : threads)
        t.join();
    LoadConfig("");
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(m.opened, m.closed);
    // 8 threads × 100 SmartClean calls give 800 lines, which also shows that the successful reads
    // log nothing.
    EXPECT_EQ(m.log.size(), 800u) << "one line per unsupported call, none lost";
}

// ---- the kernel machine over a sysfs and /proc of our own ----

class SysfsTree {
public:
    SysfsTree() { EXPECT_TRUE(dir_.isValid()); }
    std::string root() const { return dir_.path().toStdString(); }
    void file(const std::string& path, const std::string& text)
    {
        // file() creates any parent directories first, then writes the text without a trailing
        // terminator byte.
        const QString full = dir_.filePath(QString::fromStdString(path));
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.c_str());
    }
    void dir(const std::string& path) { QDir().mkpath(dir_.filePath(QString::fromStdString(path))); }
    // A controller; with a subsystem its namespace heads live there (multipath).
    void controller(const std::string& name, const std::string& pci, const std::string& device,
                    const std::string& subsystem, const std::vector<std::string>& namespaces)
    {
        // Each controller gets a transport, a PCI address and a device ID file. Each of its
        // namespaces gets a block queue limit of 512 KiB. Namespace directories go under the
        // controller, or under the subsystem when one is given, which also gets an entry for the
        // controller itself.
        const std::string c = "sys/class/nvme/" + name;
        file(c + "/transport", "pcie\n");
        file(c + "/address", pci + "\n");
        file(c + "/device/device", device + "\n");
        for (const std::string& ns : namespaces) {
            dir(subsystem.empty() ? c + "/" + ns : "sys/class/nvme-subsystem/" + subsystem + "/" + ns);
            file("sys/class/block/" + ns + "/queue/max_hw_sectors_kb", "512\n");
        }
        if (!subsystem.empty())
            dir("sys/class/nvme-subsystem/" + subsystem + "/" + name);
    }
    // The dev file holds the block device's major:minor number, which mount entries are matched
    // against.
    void block(const std::string& name, const std::string& number) { file("sys/class/block/" + name + "/dev", number + "\n"); }

private:
    // QTemporaryDir removes the whole tree when the SysfsTree goes away.
    QTemporaryDir dir_;
};

TEST(NvmeKernel, ControllersAndTheirNamespacesFromSysfs)
{
    SysfsTree t;
    t.controller("nvme0", "0000:00:04.0", "0x0010", "", {"nvme0n1"});
    t.controller("nvme1", "0000:00:05.0", "0x5845", "nvme-subsys1", {"nvme1n1", "nvme1n2"});
    // The path device's entry is not taken as a namespace, so nvme1 lists only its subsystem's two
    // namespaces.
    t.file("sys/class/nvme/nvme1/nvme1c1n1/dev", "");  // a multipath path device: not a disk of its own
    t.file("sys/class/nvme/nvme2/transport", "tcp\n");
    // nvme-fabrics is not a controller, so only nvme0, nvme1 and the tcp controller nvme2 are
    // found.
    t.dir("sys/class/nvme/nvme-fabrics");
    znvme::KernelMachine kernel(t.root());
    const std::vector<znvme::Controller> found = kernel.controllers();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "nvme0");
    EXPECT_EQ(found[0].pciAddress, "0000:00:04.0");
    EXPECT_EQ(found[0].pciDevice, 0x10u);
    EXPECT_EQ(found[0].blockDevices, std::vector<std::string>{"nvme0n1"});
    // The transfer limit is read from the namespace's max_hw_sectors_kb.
    EXPECT_EQ(found[0].maxTransferKb, 512u);
    EXPECT_EQ(found[1].pciDevice, 0x5845u);
    EXPECT_EQ(found[1].blockDevices, (std::vector<std::string>{"nvme1n1", "nvme1n2"}));
    EXPECT_EQ(found[2].transport, "tcp");
    EXPECT_EQ(found[2].pciAddress, "");
}

TEST(NvmeKernel, DisksTheSystemUsesAreFound)
{
    SysfsTree t;
    t.controller("nvme0", "0000:00:04.0", "0x0010", "", {"nvme0n1"});
    // Each partition appears both under its disk and at the top level, with the same major:minor
    // number.
    t.block("nvme0n1", "259:0");
    t.block("nvme0n1/nvme0n1p1", "259:1");
    t.block("nvme0n1p1", "259:1");
    t.block("nvme0n1/nvme0n1p2", "259:2");
    t.block("nvme0n1p2", "259:2");
    znvme::KernelMachine kernel(t.root());
    const znvme::Controller c = kernel.controllers().at(0);
    // A mount of another disk that must not count against nvme0.
    const std::string free_ = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    struct Case {
        const char* what;
        std::string mountinfo, swaps, holder;
        std::string reason;
    } cases[] = {
        {"free", free_, "", "", ""},
        {"root by number", free_ + "2 1 259:2 / /srv rw - xfs /dev/root rw\n", "", "", "/srv on nvme0n1p2"},
        {"btrfs by source", free_ + "2 1 0:44 / / rw - btrfs /dev/nvme0n1p1 rw\n", "", "", "/ on nvme0n1p1"},
        {"whole disk", free_ + "3 1 259:0 / /data rw - ext4 /dev/nvme0n1 rw\n", "", "", "/data on nvme0n1"},
        {"swap", free_, "/dev/nvme0n1p1 partition 1 0 -2\n", "", "swap on nvme0n1p1"},
        {"device mapper", free_, "", "nvme0n1p2", "nvme0n1p2 held by dm-0"},
    };
    for (const Case& k : cases) {
        // The mount and swap files are rewritten each case. The holder directory made below stays,
        // but it is only made in the last case.
        t.file("proc/self/mountinfo", k.mountinfo);
        t.file("proc/swaps", "Filename Type Size Used Priority\n" + k.swaps);
        if (!k.holder.empty())
            t.dir("sys/class/block/" + k.holder + "/holders/dm-0");
        // inUse returns an empty string for a free disk. Otherwise it returns the mount point,
        // "swap" or the holder, followed by the device it sits on.
        EXPECT_EQ(kernel.inUse(c), k.reason) << k.what;
    }
}
