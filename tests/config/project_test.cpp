// Per-project columns of the item table and the item visibility rule.
#include <gtest/gtest.h>

#include "config/config_layout.h"
#include "config/config_rules.h"
#include "config/project_defaults.h"
#include "device/middle_struct.h"

namespace {

// LoadProject_DefaultConfig rewrites the shared CONFIGLAYOUT table in place. Resetting it before
// and after every test keeps one test's project from leaking into the next.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override { ResetConfigLayout(); }
    void TearDown() override { ResetConfigLayout(); }
    // Looks up the item by field name and returns a reference into the shared table, so it
    // reflects whichever project was loaded last.
    static const CONFIGITEM& item(const char* field) { return CONFIGLAYOUT[ConfigFieldIndex(field)]; }
};

}  // namespace

// Each case loads one project and checks the per-project columns: the code list, the RDT loop
// defaults, the file patterns, disk visibility and notes.
TEST_F(ProjectTest, DefaultsPerProject)
{
    struct Case {
        int project;
        const char* code;
        const char* tcl;
        const char* tclEcc;
        const char* scl;
        const char* sclEcc;
        const char* progLimit;
        const char* progDefault;
        const char* ftkLimit;
        bool diskShow;
        const char* note;
    };
    // The project 0 row expects exactly the project 4 values, so an unset code loads those
    // defaults.
    const Case cases[] = {
        {1, "QV7110 (Tamber):1", "1", "60", "1", "20", "*prog*.fw:Auto:", "(AutoSelect)", "*ftkdisk*.fw:Auto:", false,
         "(Recovery Mode Only)"},
        {2, "QV7120 (Tamber Plus):2", "2", "150", "18", "40", "*prog*.fw:Auto:", "(AutoSelect)", "*cmfg*.fw:Auto:",
         false, "(Recovery Mode Only)"},
        {3, "QV7120 (Tamber Plus-V2):3", "2", "150", "18", "40", "*prog*.fw:Auto:", "(AutoSelect)",
         "*cmfg*.fw:Auto:", false, "(Recovery Mode Only)"},
        {4, "QV7130 (Corvin):4", "1", "150", "1", "40", "*prog*.fw:Manual:rdt", "-", "*cmfg*.fw:Auto:rdt", true, ""},
        {0, "QV7130 (Corvin):4", "1", "150", "1", "40", "*prog*.fw:Manual:rdt", "-", "*cmfg*.fw:Auto:rdt", true, ""},
    };
    // All cases share one set of checks, so SCOPED_TRACE adds the project number to every failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        // The second argument false asks for the full edition; LiteEdition below passes true.
        LoadProject_DefaultConfig(c.project, false);
        EXPECT_EQ(item("ProjectCode").LIMIT, c.code);
        EXPECT_EQ(item("rdt_tcl_loop").DEFAULT, c.tcl);
        EXPECT_EQ(item("rdt_tcl_ecc_th").DEFAULT, c.tclEcc);
        EXPECT_EQ(item("rdt_scl_loop").DEFAULT, c.scl);
        EXPECT_EQ(item("rdt_scl_ecc_th").DEFAULT, c.sclEcc);
        EXPECT_EQ(item("programmer_file").LIMIT, c.progLimit);
        EXPECT_EQ(item("programmer_file").DEFAULT, c.progDefault);
        EXPECT_EQ(item("ftk_fw_file").LIMIT, c.ftkLimit);
        // DISK_SHOW is set for these items only in the project-4 cases.
        for (const char* f : {"flash_clock", "pci_ssvid", "pci_ssdid", "psid_msid_location", "dll_window_th"})
            EXPECT_EQ(item(f).DISK_SHOW, c.diskShow) << f;
        for (const char* f : {"pci_vid", "msid", "flash_clock", "securitymode", "disable_hmb", "nand_work_mode"})
            EXPECT_EQ(item(f).NOTE, c.note) << f;
        // These two defaults stay the same for every project, so a project switch must leave them
        // alone.
        EXPECT_EQ(item("op_fix_production").DEFAULT, "63");
        EXPECT_EQ(item("log_folder").DEFAULT, "Fixed-Path");
    }
    // Switching back from Corvin restores the Tamber texts (nothing sticks from the last project).
    LoadProject_DefaultConfig(1, false);
    EXPECT_EQ(item("temperature_sensor").LIMIT, "NAND:0;Soc:1;Board:2");
    EXPECT_EQ(item("flash_clock").LIMIT, "Default:0;400M:1;533M:2;667M:3;800M:4;1066M:5;1200M:6");
}

TEST_F(ProjectTest, OverProvisioningList)
{
    LoadProject_DefaultConfig(4, false);
    // Entries are "label:value;". The trailing ";" adds no empty option, so 4.0 to 20.0 in steps
    // of 0.5 gives (20 − 4) / 0.5 + 1 = 33. Index 7 is 4.0 + 7 × 0.5 = 7.5, stored as 75 (ten
    // times the label).
    const auto opts = ParseComboLimit(item("ftk_op").LIMIT, false);
    ASSERT_EQ(opts.size(), 33);
    EXPECT_TRUE(item("ftk_op").LIMIT.endsWith("20.0:200;"));
    EXPECT_EQ(opts[0].label, "4.0");
    EXPECT_EQ(opts[0].value.toInt(), 40);
    EXPECT_EQ(opts[7].label, "7.5");
    EXPECT_EQ(opts[7].value.toInt(), 75);
    EXPECT_EQ(opts[32].label, "20.0");
}

TEST_F(ProjectTest, LiteEdition)
{
    // true selects the lite edition, which replaces the production-state list and its default and
    // uses the current path for logs.
    LoadProject_DefaultConfig(4, true);
    EXPECT_EQ(item("op_fix_production").DEFAULT, "60");
    EXPECT_EQ(item("op_fix_production").LIMIT, "Disk Clean:4;Set OEM Info:8;Update FTK Only:16;QC Check:32");
    EXPECT_EQ(item("log_folder").DEFAULT, "Current-Path");
    // With the lite flag, ProductionStateEntries lists only the four lite states for mask 60, in
    // the order of the limit text.
    const auto states = ProductionStateEntries(60, true);
    ASSERT_EQ(states.size(), 4);
    EXPECT_EQ(states[0].first, "Disk Clean");
    EXPECT_EQ(states[3].first, "QC Check");
}

// ItemShow returns "show" or "hide" from four inputs: the item's support mask against the project,
// its VISIBLE text, the user level and the lite flag.
TEST_F(ProjectTest, ItemShowRule)
{
    // One item is reused. Each case resets the mask and VISIBLE, and LITE_SHOW stays false, so the
    // last case shows that the lite flag hides an item not offered there.
    CONFIGITEM it;
    it.SUPPORT_MASK = SUPPORT::xx_P1_P2_TB;
    it.VISIBLE = "Show";
    it.LITE_SHOW = false;
    struct Case {
        int mask;
        const char* visible;
        int project;
        int user;
        bool quillet;
        const char* expect;
    };
    const Case cases[] = {
        {SUPPORT::xx_P1_P2_TB, "Show", 3, USER::Engineer, false, "show"},      // bit 2 for Plus-V2
        {SUPPORT::xx_P1_P2_TB, "hide", 3, USER::Engineer, false, "hide"},
        {SUPPORT::xx_P1_P2_TB, "hide", 3, USER::Administrator, false, "show"},
        {SUPPORT::xx_P1_P2_TB, "show", 4, USER::Administrator, false, "hide"},  // not a Corvin item
        {SUPPORT::xx_P1_P2_TB, "yes", 1, USER::Operator, false, "hide"},
        {SUPPORT::All, "show", 0, USER::Engineer, false, "show"},
        {SUPPORT::NoSupport, "show", 4, USER::Administrator, false, "hide"},
        {SUPPORT::All, "show", 4, USER::Administrator, true, "hide"},            // not offered in the lite edition
    };
    // As the cases show, an Administrator overrides a "hide" text but never an unsupported project
    // or a NoSupport mask. "Show" and "show" both pass.
    for (const Case& c : cases) {
        it.SUPPORT_MASK = c.mask;
        it.VISIBLE = c.visible;
        EXPECT_EQ(ItemShow(it, c.project, c.user, c.quillet), c.expect)
            << c.mask << " " << c.visible << " " << c.project << " " << c.user;
    }
}
