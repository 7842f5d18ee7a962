// The flash position map, its names in flashmap.ini, and the Flash Mapping Table dialog.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "device/middle_struct.h"
#include "util/msgbox.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "views/dlg_flashmap_ctl.h"
#include "views/result_data.h"

namespace {

// A record whose positions are populated where populated(c, e) says so.
template <typename F>
MIDMPINFO Disk(int maxCH, int maxCE, F populated, int chcnts = 4, int cecnts = 4, int luncnts = 1)
{
    // Value-initialising the record leaves every ID byte zero, and a zero first byte marks a
    // position as empty, so only the positions written below count as populated.
    MIDMPINFO info{};
    info.signature = 0x5A;
    info.maxCH = uint8_t(maxCH);
    info.maxCE = uint8_t(maxCE);
    // The counts default to 4, 4 and 1, which LoadPhysicalMap accepts for reading names;
    // ImplausibleCountsLeaveNamesUnread passes zero, 17 or 200 instead to make it refuse.
    info.chcnts = uint8_t(chcnts);
    info.cecnts = uint8_t(cecnts);
    info.luncnts = uint8_t(luncnts);
    // Positions are numbered row by row as maxCE * c + e, and each owns six ID bytes of which only
    // the first is set: with maxCE 4, channel 3 CE 2 is position 14 and byte 84. Positions 64 and
    // above are skipped so the write stays inside the 64-entry table.
    for (int c = 0; c < maxCH; ++c)
        for (int e = 0; e < maxCE; ++e)
            if (maxCE * c + e < 64 && populated(c, e))
                info.nand_devids[6 * (maxCE * c + e)] = 0x2C;
    return info;
}

MIDMPINFO FullDisk(int maxCH, int maxCE)
{
    return Disk(maxCH, maxCE, [](int, int) { return true; });
}

std::vector<int> Map(const uint8_t (&map)[16])
{
    return std::vector<int>(map, map + 16);
}

// Pads the given head with 255, the value of a slot no position was mapped to: Expect({1, 3}) is
// 1, 3 and then fourteen 255s.
std::vector<int> Expect(std::initializer_list<int> head)
{
    std::vector<int> v(head);
    v.resize(16, 255);
    return v;
}

TEST(PositionMap, EveryPositionPopulatedMapsOneToOne)
{
    RESULTDATA data;
    // With no gaps each map is the identity, with slot n holding n, and both flags stay 0.
    CheckValid_CHCE(data, FullDisk(16, 4));
    EXPECT_EQ(Map(data.CHmap), Expect({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(Map(data.CEmap), Expect({0, 1, 2, 3}));
    EXPECT_EQ(data.CHmap_flag, 0);
    EXPECT_EQ(data.CEmap_flag, 0);
    // GetPhyNandInfo turns a logical channel and CE into physical ones through the two maps; a
    // bare RESULTDATA has no names loaded, so the name is "-".
    const PhyNandInfo p3 = GetPhyNandInfo(data, 3, 2);
    EXPECT_EQ(p3.phyCh, 3);
    EXPECT_EQ(p3.chText, "  3  ");
    EXPECT_EQ(p3.phyCe, 2);
    EXPECT_EQ(p3.ceText, "  2  ");
    EXPECT_EQ(p3.name, "-");
    // In the plain form a one-digit number is padded to "  3  " and a two-digit one to "  12 ",
    // both five characters wide.
    EXPECT_EQ(GetPhyNandInfo(data, 12, 0).chText, "  12 ");
}

TEST(PositionMap, ChipEnablesOneAndThreeOnly)
{
    RESULTDATA data;
    // Only CEs 1 and 3 carry dies in each channel, so CE slots 0 and 1 hold physical CEs 1 and 3
    // and the CE flag is set; channels are untouched.
    CheckValid_CHCE(data, Disk(4, 4, [](int, int e) { return e == 1 || e == 3; }));
    EXPECT_EQ(Map(data.CEmap), Expect({1, 3}));
    EXPECT_EQ(data.CEmap_flag, 1);
    EXPECT_EQ(Map(data.CHmap), Expect({0, 1, 2, 3}));
    EXPECT_EQ(data.CHmap_flag, 0);
    EXPECT_EQ(GetPhyNandInfo(data, 0, 0).ceText, "1 / 0");
    EXPECT_EQ(GetPhyNandInfo(data, 0, 1).ceText, "3 / 1");
    EXPECT_EQ(GetPhyNandInfo(data, 2, 1).chText, "  2  ");
}

TEST(PositionMap, EmptyChannelZero)
{
    RESULTDATA data;
    // Channel 0 is empty, so the populated channels 1 and 2 move down to slots 0 and 1 and the
    // channel flag is set.
    CheckValid_CHCE(data, Disk(4, 4, [](int c, int) { return c == 1 || c == 2; }));
    EXPECT_EQ(Map(data.CHmap), Expect({1, 2}));
    EXPECT_EQ(data.CHmap_flag, 1);
    EXPECT_EQ(data.CEmap_flag, 0);
    EXPECT_EQ(GetPhyNandInfo(data, 0, 0).chText, "1 / 0");
    EXPECT_EQ(GetPhyNandInfo(data, 1, 0).chText, "2 / 1");
}

TEST(PositionMap, ChipEnableSlotsKeepWhatAnEarlierChannelWrote)
{
    // Channel 0 has CEs 0..3, channel 1 only CE 2: slot 0 is overwritten by channel 1, slots 1..3
    // keep channel 0's values, and the gap sets the flag.
    RESULTDATA data;
    CheckValid_CHCE(data, Disk(2, 4, [](int c, int e) { return c == 0 || e == 2; }));
    EXPECT_EQ(Map(data.CEmap), Expect({2, 1, 2, 3}));
    EXPECT_EQ(data.CEmap_flag, 1);
}

TEST(PositionMap, TextForms)
{
    RESULTDATA data;
    data.CHmap[10] = 12;
    data.CHmap_flag = 1;
    data.CEmap[1] = 3;
    data.CEmap_flag = 1;
    // When both numbers have two digits the spaces around the slash are dropped, so "12/10" keeps
    // the five-character width of "3 / 1".
    EXPECT_EQ(GetPhyNandInfo(data, 10, 1).chText, "12/10");
    EXPECT_EQ(GetPhyNandInfo(data, 10, 1).ceText, "3 / 1");
    // The flag alone chooses the form: with it cleared, slot 10 still maps to 12 but shows the
    // plain "  12 ".
    data.CHmap_flag = 0;
    EXPECT_EQ(GetPhyNandInfo(data, 10, 1).chText, "  12 ");
    // An unmapped slot shows its 255 and no name.
    const PhyNandInfo unmapped = GetPhyNandInfo(data, 11, 5);
    EXPECT_EQ(unmapped.phyCh, 255);
    EXPECT_EQ(unmapped.chText, "  255 ");
    EXPECT_EQ(unmapped.name, "-");
}

TEST(PositionMap, RebuildClearsTheEarlierDisk)
{
    RESULTDATA data;
    CheckValid_CHCE(data, Disk(4, 4, [](int c, int) { return c != 0; }));
    // The rebuild starts from cleared maps: otherwise channel slot 2 would still hold 3 from the
    // first disk (channels 1 to 3) and the channel flag would stay 1.
    CheckValid_CHCE(data, Disk(2, 2, [](int, int) { return true; }));
    EXPECT_EQ(Map(data.CHmap), Expect({0, 1}));
    EXPECT_EQ(Map(data.CEmap), Expect({0, 1}));
    EXPECT_EQ(data.CHmap_flag, 0);
}

TEST(PositionMap, OutOfRangeGeometryStaysInsideTheRecords)
{
    struct {
        int maxCH, maxCE;
        std::vector<int> ch, ce;
    } cases[] = {
        // 20 x 4 = 80 positions: only the 64 of the ID table (16 channels) are looked at.
        {20, 4, Expect({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), Expect({0, 1, 2, 3})},
        // 64 single-CE channels all populated: 16 fit the map, the rest are ignored.
        {64, 1, Expect({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), Expect({0})},
        // 20 CEs in one channel: 16 fit.
        {1, 20, Expect({0}), Expect({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
        // The largest values a byte allows.
        {255, 255, Expect({0}), Expect({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
        {0, 0, Expect({}), Expect({})},
        {8, 0, Expect({}), Expect({})},
    };
    // Positions are counted row by row, so with 255 CEs per channel all 64 table positions lie in
    // channel 0, giving a channel map of just 0 and the first 16 CEs; with a maxCE of 0 there are
    // no positions and both maps stay empty.
    for (const auto& c : cases) {
        MIDMPINFO info{};
        info.maxCH = uint8_t(c.maxCH);
        info.maxCE = uint8_t(c.maxCE);
        std::memset(info.nand_devids, 0x2C, sizeof(info.nand_devids));
        // Bytes just past the ID table are non-zero too: reading them would populate positions.
        std::memset(info.performance_by_ce, 0xFF, sizeof(info.performance_by_ce));
        RESULTDATA data;
        CheckValid_CHCE(data, info);
        EXPECT_EQ(Map(data.CHmap), c.ch) << c.maxCH << "x" << c.maxCE;
        EXPECT_EQ(Map(data.CEmap), c.ce) << c.maxCH << "x" << c.maxCE;
    }
}

TEST(PositionMap, LogicalPositionsOutsideTheMapGiveNoPosition)
{
    RESULTDATA data;
    CheckValid_CHCE(data, FullDisk(4, 4));
    for (auto pos : {std::make_pair(-1, 0), std::make_pair(16, 0), std::make_pair(0, 16), std::make_pair(0, -7),
                     std::make_pair(1000, 1000)}) {
        const PhyNandInfo p = GetPhyNandInfo(data, pos.first, pos.second);
        // Only one of the two needs to be 255, since the other coordinate may be a valid slot:
        // (16, 0) still maps CE 0 to physical CE 0.
        EXPECT_TRUE(p.phyCh == 255 || p.phyCe == 255);
        EXPECT_EQ(p.name, "-");
    }
}

TEST(GrownDefects, EntriesStayInsideTheList)
{
    MPGROWNDEFECTLIST list{};
    // GrownDefectEntries clamps Count into 0 to 256: 257 and 100000 give 256, and -3 gives 0.
    for (auto c : {std::make_pair(0, 0), std::make_pair(5, 5), std::make_pair(256, 256), std::make_pair(257, 256),
                   std::make_pair(100000, 256), std::make_pair(-3, 0)}) {
        list.Count = c.first;
        EXPECT_EQ(GrownDefectEntries(list), c.second) << c.first;
    }
}

// ---- names from flashmap.ini ----

class FlashMapFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString fwDir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The global program and result state is cleared so that a firmware folder or names loaded
        // by an earlier case cannot leak in.
        ProgramInfo.reset();
        ResultData.reset();
        Platform::setProgramFolder(dir.path());
        // The firmware folder is stored relative to the program folder with a backslash separator;
        // fwDir names the same folder with forward slashes for the file helpers.
        ProgramInfo.FW_Folder = QStringLiteral("FW\\Pkg_A");
        fwDir = dir.filePath(QStringLiteral("FW/Pkg_A"));
        ASSERT_TRUE(QDir().mkpath(fwDir));
    }
    void TearDown() override
    {
        ProgramInfo.reset();
        ResultData.reset();
    }
    QString iniPath() const { return fwDir + QStringLiteral("/flashmap.ini"); }
    void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A missing or unopenable file reads as an empty array, so before-and-after comparisons
        // also cover a file that was never created.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(FlashMapFiles, PathFollowsTheFirmwareFolder)
{
    EXPECT_EQ(QDir::cleanPath(FlashMapFile()), QDir::cleanPath(iniPath()));
    writeFile(fwDir + QStringLiteral("/FlashMap.INI"), "[flashmap]\r\nch0_ce0=Die A\r\n");
    EXPECT_EQ(QFileInfo(FlashMapFile()).fileName(), "FlashMap.INI");
    LoadPhysicalMap(FullDisk(4, 4));
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "Die A");
}

TEST_F(FlashMapFiles, LoadReadsEveryPositionOnce)
{
    // Keys match ignoring case, and the spaces around "=" are not part of the value: "CH1_CE2 =
    // x/y" reads as "x/y".
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=Top left\r\nCH1_CE2 = x/y\r\nch3_ce3=-\r\n");
    LoadPhysicalMap(FullDisk(4, 4));
    EXPECT_TRUE(ResultData.PhyName.Loaded);
    // One name per position of the 4 by 4 geometry, 16 in all, whether or not the file has a key
    // for it.
    EXPECT_EQ(ResultData.PhyName.names.size(), 16);
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "Top left");
    EXPECT_EQ(GetPhyNandInfo(1, 2).name, "x/y");  // the loader takes any value
    EXPECT_EQ(GetPhyNandInfo(2, 2).name, "-");
    EXPECT_EQ(GetPhyNandInfo(3, 3).name, "-");
    // Unpopulated positions are named too.
    RESULTDATA other;
    LoadPhysicalMap(other, Disk(4, 4, [](int c, int) { return c == 0; }));
    EXPECT_EQ(other.PhyName.names.size(), 16);
}

TEST_F(FlashMapFiles, EachPopulationGetsItsOwnMapsAndTheNamesStayUntilInvalidated)
{
    // ch0_ce4 lies outside a geometry of four CEs, so it is only read once a disk with more CEs
    // appears.
    writeFile(iniPath(), "[flashmap]\r\nch1_ce0=B0\r\nch0_ce4=E4\r\n");
    LoadPhysicalMap(FullDisk(4, 4));
    const uint64_t generation = PhysicalMapGeneration();
    // An engineer edits the file by hand; the names read stay until the next invalidation.
    writeFile(iniPath(), "[flashmap]\r\nch1_ce0=renamed\r\nch0_ce4=E4\r\n");

    // Another population: maps of its own, with the names already read.
    const MIDMPINFO second = Disk(4, 4, [](int c, int) { return c == 1 || c == 2; });
    // The maps are rebuilt for the new population, but Loaded stays true, so the edited file is
    // not read again.
    LoadPhysicalMap(second);
    EXPECT_TRUE(ResultData.PhyName.Loaded);
    EXPECT_EQ(Map(ResultData.CHmap), Expect({1, 2}));
    EXPECT_EQ(ResultData.CHmap_flag, 1);
    EXPECT_EQ(GetPhyNandInfo(0, 0).chText, "1 / 0");
    // Names follow physical positions: logical (0, 0) is now physical channel 1, CE 0, so it shows
    // the name read for ch1_ce0 before the edit.
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "B0");

    // The first disk's population again: its own maps back, same names.
    LoadPhysicalMap(FullDisk(4, 4));
    EXPECT_EQ(Map(ResultData.CHmap), Expect({0, 1, 2, 3}));
    EXPECT_EQ(ResultData.CHmap_flag, 0);
    EXPECT_EQ(GetPhyNandInfo(1, 0).name, "B0");

    // A disk with positions never read before: only those are read.
    LoadPhysicalMap(FullDisk(2, 8));
    EXPECT_EQ(Map(ResultData.CEmap), Expect({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(GetPhyNandInfo(0, 4).name, "E4");
    // Channel 1 CE 0 was read before, so it keeps "B0" rather than the edited "renamed"; only CE 4
    // and above were new to this geometry.
    EXPECT_EQ(GetPhyNandInfo(1, 0).name, "B0");
    EXPECT_EQ(PhysicalMapGeneration(), generation);

    // Invalidation clears Loaded and raises the generation, so the next load reads the file again.
    InvalidatePhysicalMap();
    EXPECT_FALSE(ResultData.PhyName.Loaded);
    EXPECT_GT(PhysicalMapGeneration(), generation);
    LoadPhysicalMap(second);
    EXPECT_EQ(Map(ResultData.CHmap), Expect({1, 2}));
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "renamed");
    EXPECT_EQ(GetPhyNandInfo(0, 0).chText, "1 / 0");
}

TEST_F(FlashMapFiles, SamePopulationKeepsTheMapsAsBuilt)
{
    LoadPhysicalMap(FullDisk(4, 4));
    // A marked entry shows whether the maps were rebuilt: a second disk of the same population,
    // whatever its other ID bytes and counts, keeps them.
    ResultData.CEmap[0] = 7;
    MIDMPINFO same = FullDisk(4, 4);
    // A different second ID byte and LUN count leave the same positions populated, which here
    // still counts as the same population.
    same.nand_devids[1] = 0x99;
    same.luncnts = 2;
    LoadPhysicalMap(same);
    EXPECT_EQ(ResultData.CEmap[0], 7);
    // One die more or less is another population.
    same.nand_devids[6 * 15] = 0;
    LoadPhysicalMap(same);
    EXPECT_EQ(ResultData.CEmap[0], 0);
}

TEST_F(FlashMapFiles, ImplausibleCountsLeaveNamesUnread)
{
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=first\r\n");
    LoadPhysicalMap(FullDisk(4, 4));
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=second\r\n");
    // Each triple is chcnts, cecnts and luncnts: a zero or a 200 in any of them, or 17 channels,
    // makes the load skip the names.
    for (auto counts : {std::array<int, 3>{0, 4, 1}, std::array<int, 3>{4, 0, 1}, std::array<int, 3>{4, 4, 0},
                        std::array<int, 3>{200, 4, 1}, std::array<int, 3>{4, 200, 1}, std::array<int, 3>{4, 4, 200},
                        std::array<int, 3>{17, 4, 1}}) {
        // Invalidating first means a load would normally read the file, so Loaded staying false
        // shows that the read was refused.
        InvalidatePhysicalMap();
        const MIDMPINFO info = Disk(4, 4, [](int, int e) { return e < 2; }, counts[0], counts[1], counts[2]);
        LoadPhysicalMap(info);
        EXPECT_FALSE(ResultData.PhyName.Loaded);
        // The maps follow the disk; the names stay those of the last good load.
        EXPECT_EQ(Map(ResultData.CEmap), Expect({0, 1}));
        // Invalidation does not drop names already read: "first" from the last good load is still
        // shown, and "second" is never read.
        EXPECT_EQ(GetPhyNandInfo(0, 0).name, "first");
    }
}

TEST_F(FlashMapFiles, NeverLoadedPositionsShowDash)
{
    MIDMPINFO info = FullDisk(4, 4);
    info.chcnts = 0;
    // A channel count of 0 stops the names being read at all, so the list stays empty and every
    // lookup gives "-".
    LoadPhysicalMap(info);
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "-");
    EXPECT_TRUE(ResultData.PhyName.names.isEmpty());
}

TEST_F(FlashMapFiles, OversizedGeometryReadsOnlyTheIdTablePositions)
{
    MIDMPINFO info = FullDisk(4, 4);
    info.maxCH = 200;
    info.maxCE = 200;
    LoadPhysicalMap(info);
    EXPECT_TRUE(ResultData.PhyName.Loaded);
    // Positions 0..63 of a 200-CE channel all lie in channel 0.
    EXPECT_EQ(ResultData.PhyName.names.size(), 64);
    EXPECT_TRUE(ResultData.PhyName.names.contains("CH0_CE63"));
    EXPECT_FALSE(ResultData.PhyName.names.contains("CH1_CE0"));
}

TEST_F(FlashMapFiles, UnreadableFileGivesDashes)
{
    // The repeated [flashmap] section makes the file unreadable; the load still counts as done,
    // but every name is "-".
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=a\r\n[flashmap]\r\nch0_ce1=b\r\n");
    LoadPhysicalMap(FullDisk(4, 4));
    EXPECT_TRUE(ResultData.PhyName.Loaded);
    EXPECT_EQ(GetPhyNandInfo(0, 0).name, "-");
}

// ---- the dialog ----

class FlashMapDialog : public FlashMapFiles {
protected:
    QTableWidget* table(dlg_flashmap& d) { return d.findChild<QTableWidget*>("dlg_flashmap_table"); }
    void pressOk(dlg_flashmap& d) { d.findChild<QPushButton*>("dlg_flashmap_btnOK")->click(); }
};

TEST_F(FlashMapDialog, FirstOpeningCreatesTheFileForTheProject)
{
    // PROJECT::Corvin has 32 positions, 8 channels of 4 CEs; the other two have 16, 4 channels of
    // 4.
    for (int project : {int(PROJECT::Tamber), int(PROJECT::TamberPlus2), int(PROJECT::Corvin)}) {
        QFile::remove(iniPath());
        ProgramInfo.ProjectCode = project;
        dlg_flashmap d;
        const int rows = project == PROJECT::Corvin ? 32 : 16;
        ASSERT_EQ(table(d)->rowCount(), rows);
        EXPECT_EQ(table(d)->item(0, 0)->text(), "CH0_CE0");
        EXPECT_EQ(table(d)->item(3, 0)->text(), "CH0_CE3");
        EXPECT_EQ(table(d)->item(4, 0)->text(), "CH1_CE0");
        EXPECT_EQ(table(d)->item(rows - 1, 0)->text(), project == PROJECT::Corvin ? "CH7_CE3" : "CH3_CE3");
        IniItems items;
        // Opening the dialog created the file with a [flashmap] section holding "-" for every row.
        ASSERT_TRUE(Ini_ListItem("flashmap", iniPath(), &items));
        EXPECT_EQ(items.size(), rows);
        for (const auto& item : items)
            EXPECT_EQ(item.second, "-");
    }
}

TEST_F(FlashMapDialog, WindowAndTableLayout)
{
    dlg_flashmap d;
    EXPECT_EQ(d.windowTitle(), "Flash Mapping Table");
    EXPECT_EQ(d.size(), QSize(473, 548));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.findChild<QLabel*>("dlg_flashmap_filepath")->text(), "FW\\Pkg_A\\flashmap.ini");
    bool caption = false;
    for (QLabel* l : d.findChildren<QLabel*>())
        caption = caption || l->text() == "Reference File:";
    EXPECT_TRUE(caption);
    QTableWidget* t = table(d);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), "Phy CH_CE");
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), "Physical Mapping Name");
    EXPECT_EQ(t->columnWidth(0), 120);
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 25);
    EXPECT_TRUE(t->alternatingRowColors());
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    // No edit triggers: for users who may edit, the editors are cell widgets rather than item
    // editing (see EngineerEditsAndSaves).
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(d.findChild<QPushButton*>("dlg_flashmap_btnOK")->text(), "OK");
}

TEST_F(FlashMapDialog, OldLayoutSectionsOfPresentKeysAreRemoved)
{
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=Alpha\r\n\r\n[CH0_CE0]\r\nname=old\r\n\r\n[CH0_CE1]\r\nname=old\r\n");
    dlg_flashmap d;
    IniItems items;
    // The old section of CH0_CE0 is dropped because [flashmap] already holds that key.
    EXPECT_FALSE(Ini_ListItem("CH0_CE0", iniPath(), &items));
    // CH0_CE1 was missing from [flashmap]: it gets "-", its old section is left alone.
    EXPECT_TRUE(Ini_ListItem("CH0_CE1", iniPath(), &items));
    EXPECT_EQ(Ini_ReadString("flashmap", "CH0_CE1", "?", iniPath()), "-");
    EXPECT_EQ(Ini_ReadString("flashmap", "CH0_CE0", "?", iniPath()), "Alpha");
}

TEST_F(FlashMapDialog, EngineerEditsAndSaves)
{
    ProgramInfo.iUserLevel = USER::Engineer;
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=Alpha\r\n");
    ResultData.PhyName.Loaded = true;
    dlg_flashmap d;
    QTableWidget* t = table(d);
    auto* edit = qobject_cast<QLineEdit*>(t->cellWidget(0, 1));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), "flashmap_tmpeditbox");
    EXPECT_EQ(edit->text(), "Alpha");
    EXPECT_FALSE(edit->testAttribute(Qt::WA_InputMethodEnabled));

    auto* second = qobject_cast<QLineEdit*>(t->cellWidget(1, 1));
    second->clear();
    QTest::keyClicks(second, "Die_1-a.b c/");
    // Letters, digits, underscore, hyphen, dot and space all pass here; the slash is the only
    // character refused.
    EXPECT_EQ(second->text(), "Die_1-a.b c");  // '/' is refused
    auto* third = qobject_cast<QLineEdit*>(t->cellWidget(2, 1));
    third->clear();
    QTest::keyClicks(third, QString(33, 'x'));
    EXPECT_EQ(third->text(), QString(32, 'x'));  // the 33rd character is refused

    pressOk(d);
    // OK saves the rows into [flashmap], clears Loaded and accepts with result 1.
    EXPECT_EQ(d.result(), 1);
    EXPECT_FALSE(ResultData.PhyName.Loaded);
    EXPECT_EQ(Ini_ReadString("flashmap", "CH0_CE0", "?", iniPath()), "Alpha");
    EXPECT_EQ(Ini_ReadString("flashmap", "CH0_CE1", "?", iniPath()), "Die_1-a.b c");
    EXPECT_EQ(Ini_ReadString("flashmap", "CH0_CE2", "?", iniPath()), QString(32, 'x'));
    EXPECT_EQ(Ini_ReadString("flashmap", "CH3_CE3", "?", iniPath()), "-");

    // The next disk read picks the new names up.
    LoadPhysicalMap(FullDisk(4, 4));
    // OK cleared Loaded, so this load reads the file again and sees the new name.
    EXPECT_EQ(GetPhyNandInfo(0, 1).name, "Die_1-a.b c");
}

TEST_F(FlashMapDialog, OperatorSeesNamesReadOnlyAndSavesNothing)
{
    ProgramInfo.iUserLevel = USER::Operator;
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=Alpha\r\n");
    {
        dlg_flashmap d;  // lays out the missing keys
    }
    // Taken after the first dialog laid the keys out, so the comparison sees only what OK does.
    const QByteArray before = readFile(iniPath());
    ResultData.PhyName.Loaded = true;
    dlg_flashmap d;
    QTableWidget* t = table(d);
    // At this level there is no editor: the name is a plain item without the editable flag.
    EXPECT_EQ(t->cellWidget(0, 1), nullptr);
    ASSERT_NE(t->item(0, 1), nullptr);
    EXPECT_EQ(t->item(0, 1)->text(), "Alpha");
    EXPECT_FALSE(t->item(0, 1)->flags() & Qt::ItemIsEditable);
    pressOk(d);
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(readFile(iniPath()), before);
    EXPECT_FALSE(ResultData.PhyName.Loaded);
}

TEST_F(FlashMapDialog, ClosingWithoutOkSavesNothing)
{
    ProgramInfo.iUserLevel = USER::Administrator;
    dlg_flashmap d;
    const QByteArray before = readFile(iniPath());
    ResultData.PhyName.Loaded = true;
    qobject_cast<QLineEdit*>(table(d)->cellWidget(0, 1))->setText("changed");
    d.reject();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(readFile(iniPath()), before);
    EXPECT_TRUE(ResultData.PhyName.Loaded);
}

TEST_F(FlashMapDialog, UnwritableFileIsReportedAndTheDialogStaysOpen)
{
    ProgramInfo.iUserLevel = USER::Engineer;
    // A damaged file (repeated section) cannot be rewritten without losing it.
    writeFile(iniPath(), "[flashmap]\r\nch0_ce0=a\r\n[flashmap]\r\nch0_ce1=b\r\n");
    const QByteArray before = readFile(iniPath());
    QStringList shown;
    // The responder answers message boxes in place of a modal window and records each text.
    MsgBox::setResponder([&](const MsgBox::Shown& s) {
        shown << s.text;
        return QMessageBox::Ok;
    });
    ResultData.PhyName.Loaded = true;
    dlg_flashmap d;
    pressOk(d);
    MsgBox::clearResponder();
    EXPECT_EQ(readFile(iniPath()), before);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("flashmap.ini"));
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(ResultData.PhyName.Loaded);
}

}  // namespace
