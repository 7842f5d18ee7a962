// Every difference of the lite edition, run through its real main window: one row per difference,
// each on a fresh lite station (an encoded Corvin configuration that allows the recovery run, a
// plain configuration of the full edition beside it, two disks in their production firmware).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <cmath>
#include <gtest/gtest.h>

#include "config/config_layout.h"
#include "config/tab_config.h"
#include "device/dlg_errlist_ctl.h"
#include "device/middle_struct.h"
#include "lite_fixture.h"
#include "app/dlg_passwd_ctl.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"
#include "views/dlg_flashmap_ctl.h"
#include "views/table_view.h"

namespace {

// One row of the parameterised suite: the test name, the user level the window is opened at, and
// the check run on the opened station.
struct Difference {
    const char* name;
    int userLevel;
    void (*check)(LiteStation& s);
};

// Icons are compared by their 32×32 rendering, so two icons are equal when those pictures match,
// whatever files they came from.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage();
}

// Linear search of CONFIGLAYOUT by ITEM_NAME: it returns the first match, or nullptr when no item
// has that label.
const CONFIGITEM* ItemNamed(const QString& label)
{
    for (const CONFIGITEM& item : CONFIGLAYOUT)
        if (item.ITEM_NAME == label)
            return &item;
    return nullptr;
}

// Labels that the lite edition must never offer, with labels it must.
void ExpectLiteItemsOnly(const QStringList& shown)
{
    // Every shown label must be a known layout item marked LITE_SHOW. The ASSERT returns from this
    // helper at the first unknown label, skipping the remaining checks.
    for (const QString& label : shown) {
        const CONFIGITEM* item = ItemNamed(label);
        ASSERT_NE(item, nullptr) << qPrintable(label);
        EXPECT_TRUE(item->LITE_SHOW) << qPrintable(label);
    }
    EXPECT_TRUE(shown.contains("Model Name")) << qPrintable(shown.join('|'));
    EXPECT_TRUE(shown.contains("SN Begin"));
    for (const char* absent : {"Programmer File", "NAND Work Mode", "Order Number", "Production State", "Log Folder Base"})
        EXPECT_FALSE(shown.contains(absent)) << absent;
}

// Each row becomes its own test, named by its name field, on a fresh station set up by
// ThroughTheRealWindow.
const Difference Differences[] = {
    {"ThemeIsStyleWhite", USER::Operator,
     [](LiteStation& s) {
         // The theme is read from the station's Resource folder and must equal the window's style
         // sheet exactly. A non-empty text is required, so an empty file cannot pass by matching
         // an empty sheet.
         QFile theme(s.station.path("Resource/Style_White.qss"));
         ASSERT_TRUE(theme.open(QIODevice::ReadOnly));
         const QString text = QString::fromUtf8(theme.readAll());
         ASSERT_FALSE(text.isEmpty());
         EXPECT_EQ(s.w->styleSheet(), text);
     }},
    {"IconsAreLogoLite", USER::Engineer,
     [](LiteStation& s) {
         const QImage lite = IconImage(QIcon(":/Resource/Logo_Lite.ico"));
         ASSERT_FALSE(lite.isNull());
         // The lite icon must differ from the full one; otherwise the equalities below would prove
         // nothing.
         ASSERT_NE(lite, IconImage(QIcon(":/Resource/Logo.ico")));
         EXPECT_EQ(IconImage(s.w->windowIcon()), lite);
         // Each dialog is built with the window as parent and must carry the lite icon too.
         dlg_passwd login(s.w);
         EXPECT_EQ(IconImage(login.windowIcon()), lite);
         dlg_errlist errors(s.w);
         EXPECT_EQ(IconImage(errors.windowIcon()), lite);
         dlg_flashmap flashmap(s.w);
         EXPECT_EQ(IconImage(flashmap.windowIcon()), lite);
     }},
    {"ConfigurationsAreEncodedInxFiles", USER::Engineer,
     [](LiteStation& s) {
         // Full.ini sits in the station as well, but only the .inx file is listed as a
         // configuration.
         EXPECT_EQ(s.comboTexts("cfg_comboconfig"), QStringList{"Line1.inx"});
         EXPECT_EQ(s.comboTexts("mp_comboconfig"), QStringList{"Line1.inx"});
         const QByteArray stored = s.station.readFile("Line1.inx");
         // The encoded file still begins with a plain section header. Keys and values are hidden
         // from the raw bytes, yet Ini_ReadString decodes them and reads ARVENTIX.
         EXPECT_TRUE(stored.startsWith("[ProductionConfig]\r\n"));
         EXPECT_FALSE(stored.contains("model_name")) << stored.left(200).constData();
         EXPECT_FALSE(stored.contains("ARVENTIX"));
         EXPECT_EQ(Ini_ReadString("ProductionConfig", "model_name", "?", s.station.path("Line1.inx")), "ARVENTIX");
     }},
    {"FourProductionStates", USER::Operator,
     [](LiteStation& s) {
         EXPECT_EQ(s.comboTexts("mp_combostate"),
                   (QStringList{"Disk Clean", "Set OEM Info", "Update FTK Only", "QC Check"}));
         auto* states = s.w->widget<QComboBox>("mp_combostate");
         // The item data are 4 << index: Disk Clean 4, Set OEM Info 8, Update FTK Only 16, QC
         // Check 32.
         for (int i = 0; i < states->count(); ++i)
             EXPECT_EQ(states->itemData(i).toInt(), 4 << i);
     }},
    {"NoRecoveryButtonForAnOperatorTheConfigurationAllowsIt", USER::Operator,
     [](LiteStation& s) {
         // The suite body sets op_support_killfw to 1, and the button is still hidden.
         EXPECT_EQ(s.w->ProductConfig.op_support_killfw, 1);
         EXPECT_FALSE(s.w->widget<QPushButton>("mp_btnkillfw")->isVisibleTo(s.w));
     }},
    {"NoRecoveryButtonForAnAdministrator", USER::Administrator,
     [](LiteStation& s) { EXPECT_FALSE(s.w->widget<QPushButton>("mp_btnkillfw")->isVisibleTo(s.w)); }},
    {"NoRdtResultTab", USER::Administrator,
     [](LiteStation& s) {
         EXPECT_EQ(s.tabNames("tabWidget"), (QStringList{"tab_mp", "tab_config", "tab_info"}));
         // Worked: (1024 - 128 * 3) / 2 + 40 = (1024 - 384) / 2 + 40 = 320 + 40 = 360.
         EXPECT_EQ(s.w->widget<QLabel>("main_labelWO")->width(), (1024 - 128 * 3) / 2 + 40);
         // Showing the disk information still selects a disk; nothing looks for the missing tab.
         s.w->widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
         EXPECT_EQ(ProgramInfo.iDiskId, 0);
         EXPECT_EQ(ProgramInfo.currentTab, 2);
     }},
    {"DiskInfoKeepsSsdConfigAndSmart", USER::Engineer,
     [](LiteStation& s) {
         EXPECT_EQ(s.tabNames("tabWidget_DiskInfo"), (QStringList{"tab_diskinfo_config", "tab_diskinfo_smart"}));
     }},
    {"EditorOffersLiteItemsOnlyEvenToAnAdministrator", USER::Administrator,
     [](LiteStation& s) { ExpectLiteItemsOnly(ShownItems(s.w)); }},
    {"SsdConfigViewListsLiteItemsOnly", USER::Administrator,
     [](LiteStation& s) {
         // Clicking the first disk fills the config table; column 1 holds the item labels. Empty
         // cells are dropped before the checks.
         s.w->listdisk[0]->click();
         auto* table = s.w->widget<QTableWidget>("diskinfo_tableconfig");
         QStringList shown;
         for (int row = 0; row < table->rowCount(); ++row)
             shown << CellText(table, row, 1);
         ASSERT_FALSE(shown.isEmpty());
         shown.removeAll(QString());
         for (const QString& label : shown)
             EXPECT_TRUE(ItemNamed(label) && ItemNamed(label)->LITE_SHOW) << qPrintable(label);
         EXPECT_TRUE(shown.contains("Model Name"));
         EXPECT_FALSE(shown.contains("NAND Work Mode"));
     }},
    {"DiskCleanRunNamesItsStage", USER::Operator,
     [](LiteStation& s) {
         // Index 0 is Disk Clean in the selector order checked by FourProductionStates; index 1,
         // used below, is Set OEM Info.
         s.w->widget<QComboBox>("mp_combostate")->setCurrentIndex(0);
         s.runSelectedState();
         for (int port : {0, 1}) {
             EXPECT_EQ(s.w->widget<QLabel>(qPrintable(QStringLiteral("mp_statetitle_%1").arg(port)))->text(), "Disk Clean");
             EXPECT_EQ(s.w->widget<QLabel>(qPrintable(QStringLiteral("mp_status_%1").arg(port)))->text(), "PASS");
         }
         EXPECT_EQ(GetTheadStateString(STATE::DiskClean), "Disk Clean");
     }},
    {"SetOemInfoAdvancesTheEncodedSerialRange", USER::Operator,
     [](LiteStation& s) {
         s.w->widget<QComboBox>("mp_combostate")->setCurrentIndex(1);
         s.runSelectedState();
         for (int port : {0, 1})
             EXPECT_EQ(s.w->widget<QLabel>(qPrintable(QStringLiteral("mp_status_%1").arg(port)))->text(), "PASS");
         // The value is read through the decoder. The raw bytes below still hide the key, so
         // writing back the advanced range kept the file encoded.
         EXPECT_EQ(Ini_ReadString("ProductionConfig", "sn_begin", "?", s.station.path("Line1.inx")), "00000003");
         EXPECT_FALSE(s.station.readFile("Line1.inx").contains("sn_begin"));
     }},
    {"ConfigurationWithoutALiteStateRunsNothing", USER::Operator,
     [](LiteStation& s) {
         // States of the full edition only (FT1 and FT2): the automatic choice must not run one.
         SetKeys(s.station.path("Line1.inx"), "ProductionConfig", {{"op_fix_production", "3"}});
         s.w->widget<QComboBox>("mp_comboconfig")->setCurrentIndex(0);
         // The configuration is selected again and reloaded, so the window sees the edited file.
         TAB_Config::LoadConfig(*s.w);
         EXPECT_EQ(s.comboTexts("mp_combostate"), QStringList{});
         s.runSelectedState();
         for (int port : {0, 1}) {
             // With nothing selected no port starts: the status stays empty and no title reads
             // Disk Clean.
             EXPECT_EQ(s.w->widget<QLabel>(qPrintable(QStringLiteral("mp_status_%1").arg(port)))->text(), "");
             EXPECT_NE(s.w->widget<QLabel>(qPrintable(QStringLiteral("mp_statetitle_%1").arg(port)))->text(), "Disk Clean");
         }
     }},
    {"LogsBesideTheStationByDefault", USER::Operator,
     [](LiteStation& s) {
         EXPECT_EQ(Ini_ReadString("ProductionConfig", "log_folder", "?", s.station.path("Line1.inx")), "Current-Path");
         // Current-Path resolves to Zentrova_Log inside the station folder.
         EXPECT_EQ(ProgramInfo.Log_Folder, s.station.path("Zentrova_Log"));
         EXPECT_TRUE(DebugLogBanner().contains("-Mode:1=")) << qPrintable(DebugLogBanner());
     }},
    {"NewConfigurationIsEncodedWithTheLiteDefaults", USER::Engineer,
     [](LiteStation& s) {
         // The handler is installed before the click that opens the dialog. The project is chosen
         // by its data and the firmware folder by its text.
         OnNextModal([](QDialog* dialog) {
             dialog->findChild<QLineEdit*>("dlg_newcf_cfgname")->setText("Line2");
             auto* projects = dialog->findChild<QComboBox*>("dlg_newcfg_comboproject");
             projects->setCurrentIndex(projects->findData(int(PROJECT::Corvin)));
             auto* folders = dialog->findChild<QComboBox*>("dlg_newcfg_combofwdir");
             folders->setCurrentIndex(folders->findText("FW"));
             dialog->findChild<QPushButton*>("dlg_newcfg_btnOK")->click();
             // A dialog still visible after OK would stay modal and block the test, so it is
             // rejected here.
             if (dialog->isVisible())
                 dialog->reject();  // refused: the checks below say why
         });
         s.w->on_cfg_btnnewcfg_clicked();
         const QString file = s.station.path("Line2.inx");
         // When the file is missing, the message boxes shown explain why.
         ASSERT_TRUE(QFileInfo::exists(file)) << qPrintable(BoxTexts(s.station).join('|'));
         EXPECT_FALSE(QFileInfo::exists(s.station.path("Line2.ini")));
         // 60 = 4 + 8 + 16 + 32: all four lite states are enabled.
         EXPECT_EQ(Ini_ReadString("ProductionConfig", "op_fix_production", "?", file), "60");
         EXPECT_EQ(Ini_ReadString("ProductionConfig", "log_folder", "?", file), "Current-Path");
         EXPECT_FALSE(s.station.readFile("Line2.inx").contains("op_fix_production"));
         EXPECT_TRUE(s.comboTexts("cfg_comboconfig").contains("Line2.inx"));
     }},
    {"SaveAsOffersTheEditionsFiles", USER::Engineer,
     [](LiteStation& s) {
         QString suffix, proposed;
         QStringList filters;
         // Values are captured only from a QFileDialog. Every dialog is rejected, so nothing is
         // saved.
         OnNextModal([&](QDialog* dialog) {
             if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                 suffix = files->defaultSuffix();
                 filters = files->nameFilters();
                 proposed = files->selectedFiles().value(0);
             }
             dialog->reject();
         });
         s.w->on_cfg_btnsaveas_clicked();
         EXPECT_EQ(suffix, "inx");
         EXPECT_EQ(filters, QStringList{"Config files (*.inx)"});
         // The proposed name is "as_" plus the current configuration's name.
         EXPECT_TRUE(proposed.endsWith("/as_Line1.inx")) << qPrintable(proposed);
     }},
};

class LiteDifferences : public LiteStation, public ::testing::WithParamInterface<Difference> {};

TEST_P(LiteDifferences, ThroughTheRealWindow)
{
    // Every row assumes Quillet_Mode is set.
    ASSERT_TRUE(Quillet_Mode);
    addConfig(QStringLiteral("Line1.inx"), {{"op_support_killfw", "1"}});
    // A configuration of the full edition is not one of this edition's.
    station.addConfigFile("Full.ini", StationFixture::minimalConfig());
    // Two bench disks, hence the ports 0 and 1 in the rows.
    addBench(2);
    open(GetParam().userLevel);
    if (HasFatalFailure())
        return;
    GetParam().check(*this);
}

// The row name becomes the test name, so each must be unique and made only of letters, digits or
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Lite, LiteDifferences, ::testing::ValuesIn(Differences),
                         [](const ::testing::TestParamInfo<Difference>& info) { return std::string(info.param.name); });

// Relative luminance (WCAG) and the contrast ratio of two colours.
double Luminance(QColor c)
{
    // Each channel is linearised: values up to 0.03928 are divided by 12.92, larger ones follow
    // the 2.4 power curve. The weights sum to 1, so white gives 1 and black 0.
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The order of the arguments does not matter, and the ratio runs from 1 to 21; e.g. white on
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The mean colour of a picture's visible pixels.
QColor MeanColour(const QImage& image)
{
    // Each pixel is weighted by its alpha, so transparent pixels add nothing; a wholly transparent
    // picture gives an invalid QColor.
    double r = 0, g = 0, b = 0, weight = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            r += c.redF() * c.alphaF();
            g += c.greenF() * c.alphaF();
            b += c.blueF() * c.alphaF();
            weight += c.alphaF();
        }
    // Example: one opaque white pixel and one half-transparent black pixel give r = (1·1 + 0·0.5)
    // / 1.5 ≈ 0.667.
    return weight > 0 ? QColor::fromRgbF(r / weight, g / weight, b / weight) : QColor();
}
// The darkest pixel of a picture, as luminance (a text's core colour).
double Darkest(const QImage& image)
{
    // The minimum starts at white's luminance, so an empty image returns 1.
    double least = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, Luminance(image.pixelColor(x, y)));
    return least;
}

// The lite theme gives the tab pictures (drawn light, for the full edition's blue tabs) and the
// tab texts the contrast a picture needs (3:1), and a box locked by the configuration looks
// locked: its text is drawn clearly lighter than an open box's.
TEST_F(LiteStation, ThemeShowsTabPicturesAndALockedBox)
{
    // With barcode_control at 1, the force-barcode box is expected to be locked (asserted below).
    addConfig(QStringLiteral("Line1.inx"), {{"barcode_control", "1"}});
    addBench(2);
    open(USER::Engineer);
    ASSERT_FALSE(w->styleSheet().isEmpty());
    auto* tabs = w->widget<QTabWidget>("tabWidget");
    QTabBar* bar = tabs->tabBar();
    // The bar is grabbed once; tabRect gives positions in the same coordinates as that picture.
    const QImage shown = bar->grab().toImage();
    ASSERT_GE(tabs->count(), 3);
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        const QRect tab = bar->tabRect(i);
        // The tab's own colour, right of its centred text (the picture is at its left edge).
        const QColor background = shown.pixelColor(tab.right() - 3, tab.center().y());
        // The tab picture is rendered at 20×20 and averaged over its visible pixels.
        const QColor picture = MeanColour(tabs->tabIcon(i).pixmap(20, 20).toImage());
        EXPECT_GE(Contrast(picture, background), 3.0) << qPrintable(background.name()) << " " << qPrintable(picture.name());
    }

    auto* box = w->widget<QCheckBox>("mp_checkBox_ForceBarcode");
    ASSERT_FALSE(box->isEnabled());
    // The text beside the indicator.
    auto text = [box] {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->grab().toImage().copy(box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box));
    };
    // Both the locked and the open text are measured by their darkest pixel. The box is locked
    // again afterwards, so the window is left as it was.
    const double locked = Darkest(text());
    box->setEnabled(true);
    const double open = Darkest(text());
    box->setEnabled(false);
    EXPECT_GE(locked - open, 0.15) << "locked " << locked << ", open " << open;
}

// A lite station whose theme file is missing keeps the built-in theme, and says so in the debug
// log and in the strip.
TEST_F(LiteStation, AMissingThemeIsLoggedAndShown)
{
    // autosave_dbg_log turns on the debug log, where the notice is also written.
    addConfig(QStringLiteral("Line1.inx"), {{"autosave_dbg_log", "1"}});
    addBench(1);
    // The theme file is removed before the window opens, so start-up finds it missing.
    ASSERT_TRUE(QFile::remove(station.path("Resource/Style_White.qss")));
    open(USER::Operator);
    EXPECT_NE(w->styleSheet(), QString());
    bool shown = false;
    // The notice must match this text exactly.
    for (const StationNotices::Notice& n : StationNotices::Snapshot())
        shown = shown || n.text == QStringLiteral("The lite theme Resource/Style_White.qss cannot be read: the station "
                                                  "shows the full edition's colours");
    EXPECT_TRUE(shown);
    // The strip may appear only after events run, hence the wait.
    EXPECT_TRUE(StationFixture::waitFor([this] { return w->widget<QLabel>("mp_notices")->isVisible(); }));
}

// The barcode field, shown at start-up over the first disk's row, leaves that row's "Serial No :"
// prompt readable.
TEST_F(LiteStation, TheBarcodeFieldLeavesTheSerialPromptFree)
{
    addConfig(QStringLiteral("Line1.inx"), {{"barcode_control", "1"}});
    addBench(2);
    open(USER::Operator);
    auto* states = w->widget<QComboBox>("mp_combostate");
    // QC Check is chosen by its data, not its position.
    states->setCurrentIndex(states->findData(STATE::QCCheck));
    auto* field = w->widget<QLineEdit>("mp_lineEdit_Barcode");
    ASSERT_TRUE(field->isVisible());
    auto* note = w->widget<QLabel>("mp_option_0");
    ASSERT_TRUE(note->text().startsWith(QStringLiteral("Serial No :"))) << qPrintable(note->text());
    // The prompt ends at the label's x in the field parent's coordinates, plus its left content
    // margin, plus the prompt text's width. The field must start to the right of that point.
    const int promptEnd = note->mapTo(field->parentWidget(), QPoint(0, 0)).x() + note->contentsRect().left() +
                          note->fontMetrics().horizontalAdvance(QStringLiteral("Serial No :"));
    EXPECT_GT(field->geometry().left(), promptEnd);
    // After the resize, the events are processed so the layout runs again; the same bound is then
    // checked on the new geometry.
    w->resize(1200, 800);
    QApplication::processEvents();
    EXPECT_GT(field->geometry().left(), note->mapTo(field->parentWidget(), QPoint(0, 0)).x() + note->contentsRect().left() +
                                            note->fontMetrics().horizontalAdvance(QStringLiteral("Serial No :")));
}

}  // namespace
