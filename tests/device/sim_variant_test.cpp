// Disks the views must survive, described in the bench and read back through the C ABI: each
// variant's records, and the check that refuses the odd ones unless the description means them.
#include <functional>
#include <vector>

#include "tests/device/sim_fixture.h"

using namespace simtest;

namespace {

// Records holds what one simulated disk reports: the scan's disk record, its MP info, its defect
// list and its grown-defect list, with the two lists zero-initialized by make_unique.
// SimVariants::read builds a one-disk bench from a JSON description, scans it and fetches the
// remaining records by the drive name the scan returned. The first test runs a table of
// descriptions, each paired with a lambda that checks fields in those records. The second test
// writes odd descriptions with and without "meant" and runs the bench tool's check against each.
// The last test checks that firmware updates accept only images whose descriptor matches the
// disk's NAND.
struct Records {
    DISKINFO disk{};
    MIDMPINFO info{};
    std::unique_ptr<DEFECTLIST> defects = std::make_unique<DEFECTLIST>();
    std::unique_ptr<MPGROWNDEFECTLIST> grown = std::make_unique<MPGROWNDEFECTLIST>();
};

class SimVariants : public SimTest {
protected:
    // The one disk of a bench, read as the disk-result job reads it.
    bool read(const std::string& disk, Records* r)
    {
        instantBench(disk);
        auto list = newList();
        // Exactly one disk must be found; a refused disk scans as zero and makes the read fail.
        if (scan(*list, 0) != 1)
            return false;
        r->disk = list->DiskInfo[0];
        // The name comes from the scanned record, so the MP-info and grown-defect calls address
        // the disk the scan found.
        const char16_t* name = r->disk.PhysicalDrvName;
        if (sim().MID_GetMpInfo(0, name, 4, &r->info, r->defects.get()) != MPSTATUS::SUCCESS)
            return false;
        // This status is not part of the read's result, so the grown-defect cases judge only what
        // lands in the list.
        sim().MID_GetGrownDefect(0, name, nullptr, r->grown.get());
        return true;
    }

    std::string tool(const std::string& args, int* code)
    {
        // stderr is merged into the captured text so refusals and warnings can be searched for in
        // the returned output.
        return run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " " + args + " 2>&1", code);
    }
};

TEST_F(SimVariants, EachVariantShowsInTheRecordsTheViewsRead)
{
    struct Case {
        const char* what;
        const char* disk;
        std::function<void(const Records&)> expect;
    } cases[] = {
        {"no speed result", R"({"port_id": 1, "fw_base": "FTK", "mpinfo": {"performance_check": 0}})",
         [](const Records& r) { EXPECT_EQ(r.info.performance_check, 0); }},
        {"origin super blocks and grown-defect kinds 242 and unknown",
         R"({"port_id": 1, "fw_base": "FTK", "grown_defects": 3, "grown_types": [242, 999], "grown_origin_spbid": 17})",
         [](const Records& r) {
             // ASSERT stops before Item is indexed past the count; with three defects and types
             // [242, 999], the types repeat from the start, so the third item is 242 again.
             ASSERT_EQ(r.grown->Count, 3);
             EXPECT_EQ(r.grown->Item[0].iType, 242);
             EXPECT_EQ(r.grown->Item[1].iType, 999);
             EXPECT_EQ(r.grown->Item[2].iType, 242);
             EXPECT_EQ(r.grown->Item[0].origin_spbid, 17);
         }},
        {"LPDDR4 with eight trained lanes", R"({"port_id": 1, "fw_base": "FTK", "ddr": {"type": "LPDDR4", "lanes": 8}})",
         [](const Records& r) {
             // LPDDR4 reads back as ddrcfg_type 1.
             EXPECT_EQ(r.info.ddrcfg_type, 1);
             EXPECT_EQ(r.info.ddr_train_num_byte, 8);
             // Index 7 is the last of eight lanes; nonzero eye values show that lane was trained
             // too.
             EXPECT_NE(r.info.ddr_train_eye_height[7], 0);
             EXPECT_NE(r.info.ddr_train_eye_weight[7], 0);
         }},
        {"one trained lane", R"({"port_id": 1, "fw_base": "FTK", "ddr": {"lanes": 1}})",
         [](const Records& r) { EXPECT_EQ(r.info.ddr_train_num_byte, 1); }},
        {"DRAM data of a Tamber disk", R"({"port_id": 1, "soc": "Tamber", "fw_base": "FTK", "ddr": {"present": true}})",
         [](const Records& r) {
             EXPECT_EQ(r.disk.SocID, unsigned(SOCID_TAMBER));
             EXPECT_EQ(r.info.ddrcfg_size, 2);
             // A Tamber disk with DRAM present reports two lanes, not the eight of the LPDDR4
             // case.
             EXPECT_EQ(r.info.ddr_train_num_byte, 2);
         }},
        {"a Tamber disk reports no DRAM data by default", R"({"port_id": 1, "soc": "Tamber", "fw_base": "FTK"})",
         [](const Records& r) { EXPECT_EQ(r.info.ddr_train_num_byte, 0); }},
        {"defect list overflow", R"({"port_id": 1, "fw_base": "RDT", "meant": true, "defect_list_size": 300,
             "rdt": {"defects": 40}})",
         [](const Records& r) {
             EXPECT_EQ(r.info.maxbblistc, 300);
             // With 40 RDT defects, the found and factory counts together exceed the 300-entry
             // list; the record keeps those counts as they are.
             EXPECT_GT(r.info.rdtfoundbc + r.info.factorybbc, r.info.maxbblistc);
         }},
        {"uneven chip-enable counts", R"({"port_id": 1, "fw_base": "RDT", "meant": true,
             "geometry": {"populated": ["CH0_CE0", "CH0_CE1", "CH0_CE2", "CH1_CE0"]}})",
         [](const Records& r) {
             EXPECT_EQ(r.info.chcnts, 2);
             // CH0 has three chip enables and CH1 has one, so cecnts takes the larger, 3.
             EXPECT_EQ(r.info.cecnts, 3);
             // Indexed by channel then chip enable; only populated positions carry factory bad
             // counts.
             EXPECT_EQ(r.info.factory_DieBad[1][1][0], 0) << "no die at CH1_CE1";
             EXPECT_GT(r.info.factory_DieBad[1][0][0], 0);
             EXPECT_GT(r.info.factory_DieBad[0][2][0], 0);
         }},
        {"hostile counts", R"({"port_id": 1, "fw_base": "FTK", "meant": true,
             "mpinfo": {"chcnts": 0, "cecnts": 200, "luncnts": 17, "maxCH": 255}})",
         [](const Records& r) {
             // Out-of-range counts pass through unchanged, leaving the views to cope with them.
             EXPECT_EQ(r.info.chcnts, 0);
             EXPECT_EQ(r.info.cecnts, 200);
             EXPECT_EQ(r.info.luncnts, 17);
             EXPECT_EQ(r.info.maxCH, 255);
             EXPECT_EQ(r.disk.MpInfo.cecnts, 200) << "the scan reports the same record";
         }},
        {"hostile grown-defect count", R"({"port_id": 1, "fw_base": "FTK", "meant": true, "grown_count": 1000})",
         [](const Records& r) { EXPECT_EQ(r.grown->Count, 1000); }},
        {"negative grown-defect count", R"({"port_id": 1, "fw_base": "FTK", "meant": true, "grown_count": -5})",
         [](const Records& r) { EXPECT_EQ(r.grown->Count, -5); }},
    };
    // Each case gets fresh Records, and SCOPED_TRACE names the case in any failure from its
    // lambda.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Records r;
        ASSERT_TRUE(read(c.disk, &r)) << c.what;
        c.expect(r);
    }
}

TEST_F(SimVariants, CheckRefusesOddDisksUnlessMeantAndThenWarns)
{
    struct Case {
        const char* what;
        const char* members;  // besides port_id and meant
    } cases[] = {
        {"uneven chip-enable counts", R"("geometry": {"populated": ["CH0_CE0", "CH0_CE1", "CH1_CE0"]})"},
        {"defect list overflow", R"("defect_list_size": 100, "rdt": {"defects": 90})"},
        {"hostile counts", R"("mpinfo": {"luncnts": 0})"},
        {"lanes outside 1 to 8", R"("ddr": {"lanes": 9})"},
        {"grown-defect count beyond the list", R"("fw_base": "FTK", "grown_count": 257)"},
        {"more failing DRAM addresses than recorded", R"("mpinfo": {"ddr_failed_cnt": 101})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without "meant", check must refuse the disk, exit with 1 and mention "meant".
        writeText(bench_, std::string(R"({"time_scale": 0, "disks": [{"port_id": 1, )") + c.members + "}]}");
        int code = -1;
        std::string out = tool("check", &code);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find("meant"), std::string::npos) << "the refusal says how to describe such a disk: " << out;
        auto list = newList();
        // The library applies the same rule as the tool, so the refused disk is absent from the
        // scan.
        EXPECT_EQ(scan(*list, 0), 0) << "the library skips the disk too";

        // The same members with "meant" true must pass with exit code 0, but with exactly one
        // warning.
        writeText(bench_, std::string(R"({"time_scale": 0, "disks": [{"port_id": 1, "meant": true, )") + c.members + "}]}");
        out = tool("check", &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("warning: "), std::string::npos) << out;
        EXPECT_NE(out.find("1 disk(s) attached, 0 problem(s), 1 warning(s)"), std::string::npos) << out;
        EXPECT_EQ(scan(*list, 0), 1);
    }
}

TEST_F(SimVariants, ImagesAreMadeForANand)
{
    // The disk runs PROGRAMMER firmware over a tsb-bics4 NAND; only images naming a matching NAND
    // may be written.
    instantBench(R"({"port_id": 1, "fw_base": "PROGRAMMER", "nand": "tsb-bics4"})");
    writeText(dir_ / "rdt_micron.fw", "ZENTROVA-FW 1\nkind: rdt\nsoc: 0x7130\nnand: micron\nversion: r3.1.0.4\nend\n");
    writeText(dir_ / "rdt_tsb.fw", "ZENTROVA-FW 1\nkind: rdt\nsoc: 0x7130\nnand: tsb\nversion: r3.1.0.4\nend\n");
    writeText(dir_ / "ftk_b47r.fw", "ZENTROVA-FW 1\nkind: ftk\nsoc: 0x7130\nnand: b47r\nversion: r5.1.0.2\nend\n");
    // This descriptor has no soc line and lists two NANDs, one of which is bics4.
    writeText(dir_ / "ftk_bics4.fw", "ZENTROVA-FW 1\nkind: ftk\nnand: micron-b27b, bics4\nversion: r5.1.0.2\nend\n");
    auto list = newList();
    ASSERT_EQ(scan(*list), 1);
    DISKINFO d = list->DiskInfo[0];
    struct Case {
        const char* file;
        int32_t status;
    } cases[] = {
        {"rdt_micron.fw", MPSTATUS::MID_DOWNLOAD}, {"ftk_b47r.fw", MPSTATUS::MID_DOWNLOAD},
        {"rdt_tsb.fw", MPSTATUS::SUCCESS},         {"ftk_bics4.fw", MPSTATUS::SUCCESS},
    };
    for (const Case& c : cases) {
        std::u16string img = u16(path(c.file));
        EXPECT_EQ(sim().MID_UpdateFW(0, d.PhysicalDrvName, img.c_str(), 1, 0, 0, nullptr), c.status) << c.file;
    }
}

}  // namespace
