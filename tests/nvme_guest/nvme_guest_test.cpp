// The station on real NVMe disks: the kernel's NVMe driver in a QEMU guest with emulated
// controllers, the station's own window and device operations, and the NVMe device library.
// Runs only inside the guest that the CTest test nvme_guest boots (scripts/nvme-guest.sh):
//   nvme0  ZTV-A0001, 3 GiB                      QC PASS
//   nvme1  ZTV-B0002, 5 GiB, Intel's PCI IDs,    QC NG (PCI-VID), SMART critical warning 1
//   nvme2  ZENTROVA-OUT, 64 MiB, mounted at /out a disk the system uses: listed, never written
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "app/dlg_main_ctl.h"
#include "device/middle_io.h"
#include "production/tab_mp.h"
#include "production/tab_mp_state.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/table_view.h"

namespace {

// Model name that QEMU's emulated controllers report. The configuration's model_name and the first
// line of every port's disk label use it.
const QString Model = QStringLiteral("QEMU NVMe Ctrl");

// The QC section expects PCI VID 1B36 and SSVID 1AF4, the IDs the first disk shows. nvme1 carries
// 8086 and is the one QC Check fails; values use CRLF line ends like a station INI.
QString Config()
{
    // QC Check, FT3 Disk Clean and Update FTK for finished disks; QC against QEMU's identity.
    return QStringLiteral(
        "[ProductionConfig]\r\nprojectcode = 1\r\nsocid = 7110\r\nfw_folder = FW\r\nlog_folder = Logs\r\n"
        "op_fix_production = 52\r\nmodel_name = QEMU NVMe Ctrl\r\nusb_power_reset = 0\r\n\r\n"
        "[QCSetting]\r\nmodelname = [Auto]\r\nfwversion = \r\nidisksizegb = \r\nvid = 1B36\r\nssvid = 1AF4\r\n"
        "temperature = 400\r\n");
}

// Returns the sysfs attribute as trimmed Latin-1 text, or an empty string when the file cannot be
// opened. The tests take the firmware revision from here instead of fixing QEMU's value.
QString SysfsText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

// Each test gets a fresh StationFixture with the NVMe device library installed and the main window
// opened on Line1.ini; w stays null when SetUp skips.
class NvmeGuest : public ::testing::Test {
protected:
    StationFixture station;
    MainWindow* w = nullptr;

    void SetUp() override
    {
        // Outside the guest every test is skipped before the fixture gets any file, so no window
        // is made.
        if (qgetenv("ZENTROVA_NVME_GUEST") != "1")
            GTEST_SKIP() << "runs inside the QEMU guest that the CTest test nvme_guest boots";
        // ZENTROVA_NVME_LIBRARY is a build-time path; the library's bytes are copied into the
        // station's resources, and the registry's device_library value selects it.
        QFile library(QStringLiteral(ZENTROVA_NVME_LIBRARY));
        ASSERT_TRUE(library.open(QIODevice::ReadOnly)) << ZENTROVA_NVME_LIBRARY;
        station.addResourceFile(QStringLiteral("libmiddleware_nvme.so"), library.readAll());
        station.setRegistry(QStringLiteral("device_library"), QStringLiteral("nvme"));
        station.addConfigFile(QStringLiteral("Line1.ini"), Config());
        w = station.makeWindow();
        // A window whose startup ended did not come up; the first message box the fixture caught
        // is printed as the reason.
        ASSERT_FALSE(w->StartupEnded()) << (station.boxes().isEmpty() ? "" : qPrintable(station.boxes().first().text));
        w->AppRunTimer->setInterval(20);
    }

    QLabel* label(const QString& name) const { return w->findChild<QLabel*>(name); }
    // "(none)" marks a missing label, so a failed comparison shows the widget was absent rather
    // than empty.
    QString text(const QString& name) const { return label(name) ? label(name)->text() : QStringLiteral("(none)"); }
    QString port(const char* prefix, int p) const { return text(QString::fromLatin1(prefix) + QString::number(p)); }
    QTableWidget* table(const char* name) const { return w->findChild<QTableWidget*>(QString::fromLatin1(name)); }
    QString cell(const char* name, int row, int column) const
    {
        QTableWidget* t = table(name);
        return t ? CellText(t, row, column) : QString();
    }
    // The DEC cell of the SMART row with this label.
    QString smart(const QString& row) const
    {
        // Linear search on column 0. "(no row)" tells a missing row apart from a row whose value
        // is empty.
        QTableWidget* t = table("diskinfo_tablesmart");
        for (int r = 0; t && r < t->rowCount(); ++r)
            if (CellText(t, r, 0) == row)
                return CellText(t, r, 1);
        return QStringLiteral("(no row)");
    }
    // findData gives -1 for a state the combo does not offer, which clears the selection. The
    // return value therefore reports whether the state was really chosen.
    bool selectState(int state)
    {
        auto* states = w->widget<QComboBox>("mp_combostate");
        states->setCurrentIndex(states->findData(state));
        return states->currentData().toInt() == state;
    }
    // A picture of the window for whoever reads the run's /out.
    void screenshot(const QString& name)
    {
        // Screenshots are only written when /out is a folder; elsewhere the call does nothing.
        if (QFileInfo(QStringLiteral("/out")).isDir()) {
            QDir().mkpath(QStringLiteral("/out/results"));
            w->grab().save(QStringLiteral("/out/results/%1.png").arg(name));
        }
    }
};

}  // namespace

// Each disk label reads model, firmware, serial and size in whole GB. The 64 MiB disk shows 0GB,
// and port 3 is empty because only three controllers exist.
TEST_F(NvmeGuest, ScanListsEveryControllerAndGreysTheSystemsDisk)
{
    const QString firmware = SysfsText(QStringLiteral("/sys/class/nvme/nvme0/firmware_rev"));
    ASSERT_FALSE(firmware.isEmpty());
    EXPECT_EQ(port("mp_diskinfo_", 0), QStringLiteral("%1\n%2\nZTV-A0001\n3GB").arg(Model, firmware));
    EXPECT_EQ(port("mp_diskinfo_", 1), QStringLiteral("%1\n%2\nZTV-B0002\n5GB").arg(Model, firmware));
    EXPECT_EQ(port("mp_diskinfo_", 2), QStringLiteral("%1\n%2\nZENTROVA-OUT\n0GB").arg(Model, firmware));
    EXPECT_EQ(port("mp_diskinfo_", 3), QString());
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(port("mp_statetitle_", p), QStringLiteral("FTK Disk")) << p;
    // Port IDs are PCI addresses: 0000:00:04.0 is 32.
    EXPECT_EQ(w->listdisk[0]->toolTip(), QStringLiteral("Port ID:32"));
    // An ordinary port's style sheet has no grey. The system's disk must have exactly that sheet
    // with a grey colour appended.
    const QString own = label(QStringLiteral("mp_diskinfo_0"))->styleSheet();
    EXPECT_FALSE(own.contains(QLatin1String("160"))) << qPrintable(own);
    EXPECT_EQ(label(QStringLiteral("mp_diskinfo_2"))->styleSheet(), own + QStringLiteral(" color: rgb(160, 160, 160);"));
    EXPECT_EQ(w->listdisk[2]->toolTip(), QStringLiteral("Port ID:48\nIn use by the system (/out on nvme2n1): not written"));
    screenshot(QStringLiteral("1-scan"));
}

// Clicking a port's button loads that disk into the Disk Information page, and iDiskId records
// which port is shown.
TEST_F(NvmeGuest, DiskInformationFromIdentifyAndTheSmartLog)
{
    w->listdisk[1]->click();
    ASSERT_EQ(ProgramInfo.iDiskId, 1);
    EXPECT_EQ(text(QStringLiteral("diskinfo_ModelName")), Model);
    EXPECT_EQ(text(QStringLiteral("diskinfo_DrvSN")), QStringLiteral("ZTV-B0002"));
    EXPECT_EQ(text(QStringLiteral("diskinfo_FWVersion")), SysfsText(QStringLiteral("/sys/class/nvme/nvme1/firmware_rev")));
    EXPECT_EQ(text(QStringLiteral("diskinfo_PCIVID")), QStringLiteral("0x8086"));
    // GiB from MaxLBA (the last block's address) times the sector size: one block short of 5 GiB.
    EXPECT_EQ(text(QStringLiteral("diskinfo_DiskSize")), QStringLiteral("5 GB  ( 4 GiB )"));
    // 0x9FFFFF is 10485759, so there are 10485760 blocks; times 512 that is exactly 5 GiB, while
    // MaxLBA times 512 falls one block short and floors to 4 GiB.
    EXPECT_EQ(text(QStringLiteral("diskinfo_MaxLBA")), QStringLiteral("0x9FFFFF"));  // 5 GiB of 512-byte blocks
    EXPECT_EQ(smart(QStringLiteral("Critical Warning")), QStringLiteral("1")) << "set on the controller by the host";
    // Only the unit suffix is checked, not the reading itself.
    EXPECT_TRUE(smart(QStringLiteral("Temperature")).endsWith(QLatin1String(" C)"))) << qPrintable(smart("Temperature"));
    // What a standard disk has not: "-" instead of the maker's records.
    EXPECT_EQ(cell("diskinfo_tableconfig", 0, 0), QStringLiteral("-"));
    EXPECT_EQ(cell("diskinfo_tablegrown", 0, 0), QStringLiteral("-"));
    EXPECT_EQ(cell("diskinfo_tableflashid", 0, 0), QStringLiteral("-"));
    EXPECT_EQ(text(QStringLiteral("result_tlc_loop")), QStringLiteral("-"));
    EXPECT_EQ(text(QStringLiteral("result_overall_result")), QStringLiteral("-"));
    // Brings the Disk Information tab and its second inner page forward so the screenshot shows
    // them.
    w->widget<QTabWidget>("tabWidget")->setCurrentWidget(w->widget<QWidget>("tab_diskinfo"));
    w->widget<QTabWidget>("tabWidget_DiskInfo")->setCurrentIndex(1);
    screenshot(QStringLiteral("2-disk-information"));

    // Clicking port 0 replaces the shown information. nvme0 carries the IDs the QC section
    // expects, and its SMART critical warning is clear.
    w->listdisk[0]->click();
    EXPECT_EQ(text(QStringLiteral("diskinfo_PCIVID")), QStringLiteral("0x1B36"));
    EXPECT_EQ(text(QStringLiteral("diskinfo_PCISSVID")), QStringLiteral("0x1AF4"));
    EXPECT_EQ(smart(QStringLiteral("Critical Warning")), QStringLiteral("0"));
}

TEST_F(NvmeGuest, QcCheckPassesOneDiskAndFailsTheOtherWithItsText)
{
    // Selecting QC Check is enough to judge the disks; the status labels are read right after,
    // with no Start press.
    ASSERT_TRUE(selectState(STATE::QCCheck));
    EXPECT_EQ(port("mp_status_", 0), QStringLiteral("PASS"));
    EXPECT_EQ(port("mp_status_", 1), QStringLiteral("NG 0x4004"));
    TAB_Mp::State* s = TAB_Mp::GetState(*w);
    // The failure text is kept per port in the tab's state and also appears in the port's option
    // label.
    EXPECT_EQ(s->QCResult[1], QStringLiteral("PCI-VID(8086) not match Config Setting(1B36)"));
    EXPECT_TRUE(port("mp_option_", 1).contains(QLatin1String("PCI-VID(8086) not match Config Setting(1B36)")))
        << qPrintable(port("mp_option_", 1));
    EXPECT_EQ(port("mp_status_", 2), QStringLiteral("PASS")) << "QC only reads: the system's disk is judged too";
    screenshot(QStringLiteral("3-qc-check"));
}

// Writes a pattern, deletes the partition through the device library, then reads the same block
// back.
TEST_F(NvmeGuest, FormatErasesUserDataAndTheSystemsDiskIsRefused)
{
    // A pattern on the first disk, through the kernel's block device, around the page cache.
    void* buffer = nullptr;
    // O_DIRECT needs an aligned buffer, length and offset. 4096 bytes at 1 MiB (1 << 20 = 1048576)
    // meets that for logical blocks up to 4096 bytes.
    ASSERT_EQ(posix_memalign(&buffer, 4096, 4096), 0);
    std::memset(buffer, 0xA5, 4096);
    int fd = ::open("/dev/nvme0n1", O_RDWR | O_DIRECT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, buffer, 4096, 1 << 20), 4096);
    ::close(fd);

    // The library is given the controller node, /dev/nvme0, while the data goes through the
    // namespace node /dev/nvme0n1.
    EXPECT_EQ(midDeletePartition(0, QStringLiteral("/dev/nvme0")), MPSTATUS::SUCCESS);
    // Refilled with 0xFF before the read, so a read that leaves the buffer alone cannot pass as
    // erased zeroes.
    std::memset(buffer, 0xFF, 4096);
    fd = ::open("/dev/nvme0n1", O_RDONLY | O_DIRECT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pread(fd, buffer, 4096, 1 << 20), 4096);
    ::close(fd);
    // First byte zero and every byte equal to the next means all 4096 bytes are zero.
    EXPECT_EQ(static_cast<unsigned char*>(buffer)[0], 0u);
    EXPECT_EQ(std::memcmp(buffer, static_cast<char*>(buffer) + 1, 4095), 0) << "the block reads back erased";
    std::free(buffer);

    // The mounted disk is refused by both calls. The image path does not exist, yet the result is
    // the in-use status, not a file error.
    EXPECT_EQ(midDeletePartition(2, QStringLiteral("/dev/nvme2")), MPSTATUS::MID_DISK_IN_USE);
    EXPECT_EQ(midUpdateFW(2, QStringLiteral("/dev/nvme2"), QStringLiteral("/tmp/none.bin"), 1, 0, 0,
                          w->productConfig()),
              MPSTATUS::MID_DISK_IN_USE);
    // lost+found still being a folder shows the mounted file system was left in place.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/out/lost+found")).isDir()) << "the mounted file system is untouched";
}

TEST_F(NvmeGuest, FirmwareUpdateTheControllerRefusesEndsWithTheDownloadStatus)
{
    QFile image(QStringLiteral("/tmp/ftk_image.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // A 64 KiB image of 0x5A bytes; the controller turns it down, and the update ends with
    // MID_DOWNLOAD.
    image.write(QByteArray(64 * 1024, '\x5A'));
    image.close();
    midSetUpdateFWDelay(0);
    EXPECT_EQ(midUpdateFW(1, QStringLiteral("/dev/nvme1"), image.fileName(), 1, 10, 0, w->productConfig()),
              MPSTATUS::MID_DOWNLOAD);
    // The disk is still there and unchanged.
    DISKINFO disk{};
    // After the refused download, identify still answers with the unchanged serial number.
    EXPECT_EQ(midGetDiskInfo(1, QStringLiteral("/dev/nvme1"), disk), MPSTATUS::SUCCESS);
    EXPECT_EQ(Utf16Field(disk.DrvSN), QStringLiteral("ZTV-B0002"));
    // A standard disk has no SMART clean command, so this call returns MID_CMDTYPE_ERR.
    EXPECT_EQ(midSmartClean(1, QStringLiteral("/dev/nvme1")), MPSTATUS::MID_CMDTYPE_ERR);
    QFile::remove(image.fileName());
}

TEST_F(NvmeGuest, DiskCleanRunFormatsThenStopsWhereAStandardDiskHasNoCommand)
{
    ASSERT_TRUE(selectState(STATE::DiskClean));
    ASSERT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());
    w->widget<QPushButton>("mp_btnstart")->click();
    // Waits up to 120000 ms, two minutes, for the worker thread to stop before the statuses are
    // read.
    ASSERT_TRUE(station.waitFor([] { return !ProgramInfo.Thread_Running; }, 120000));
    EXPECT_EQ(port("mp_status_", 0), QStringLiteral("NG 0x3002")) << "formatted, then no brand-new command";
    EXPECT_EQ(port("mp_status_", 1), QStringLiteral("NG 0x3002"));
    EXPECT_EQ(port("mp_status_", 2), QStringLiteral("NG 0x3012")) << "the system's disk is refused";
    screenshot(QStringLiteral("4-disk-clean"));
}
