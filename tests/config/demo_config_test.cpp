// The demonstration configuration shipped in the station folder: what New Config makes for the
// default bench's controller, with a programmer image of the demonstration package picked so that
// production can start at once, and the RDT result checked before FT2 (a demonstration that
// opened boot-ROM disks without RDT would teach the line the wrong thing).
#include <QComboBox>
#include <QFile>

#include "app/dlg_main_ctl.h"
#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/dlg_newcfg_ctl.h"
#include "config/tab_config.h"
#include "config_helpers.h"
#include "device/middle_struct.h"
#include "util/program_info.h"

namespace {

using DemoConfig = ConfigGuiTest;

QByteArray Shipped()
{
    QFile f(QStringLiteral(ZENTROVA_SOURCE_DIR "/resources/station/Demo_Corvin.ini"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

}  // namespace

TEST_F(DemoConfig, IsWhatNewConfigMakesWithAProgrammerImage)
{
    const QString file = station.path("Regenerated.ini");
    ASSERT_TRUE(dlg_newcfg::WriteNewConfig(file, PROJECT::Corvin, "FW_Demo"));
    SetKeys(file, "ProductionConfig", {{"programmer_file", "programmer_cv.fw"}, {"check_rdt_result", "1"}});
    EXPECT_EQ(station.readFile("Regenerated.ini"), Shipped());
}

TEST_F(DemoConfig, LoadsAndPassesTheCheck)
{
    station.addFile("Demo_Corvin.ini", Shipped());
    for (const char* image : {"programmer_cv.fw", "programmer_tb_v1.fw", "cv_rdt_tsb_cmfg.fw", "cv_cdisk_tsb_cmfg.fw"})
        station.addFile(QStringLiteral("FW_Demo/") + image, "x");
    station.setRegistry("iUserLevel", USER::Engineer);
    MainWindow* w = station.makeWindow();
    ASSERT_FALSE(w->StartupEnded());
    EXPECT_EQ(w->widget<QComboBox>("cfg_comboconfig")->currentText(), "Demo_Corvin.ini");
    EXPECT_EQ(ProgramInfo.ProjectCode, PROJECT::Corvin);
    EXPECT_EQ(ConfigText(w->ProductConfig.programmer_file), "programmer_cv.fw");
    EXPECT_EQ(w->ProductConfig.check_rdt_result, 1);
    EXPECT_TRUE(TAB_Config::CheckLimit(*w));
    EXPECT_TRUE(station.boxes().isEmpty());
}
