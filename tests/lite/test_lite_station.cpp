// The lite station folder as built: its demonstration configuration is what the lite edition's
// New Config makes, and on its bench an operator runs Disk Clean and then the QC check, with a
// scanner, as a newcomer would.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/dlg_newcfg_ctl.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "lite_fixture.h"
#include "reports/mp_report_queue.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

const QString BuiltLite = QStringLiteral(ZENTROVA_STATION_LITE_DIR);

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

TEST_F(LiteStation, DemonstrationConfigurationIsWhatNewConfigMakesCheckingTheRdtResult)
{
    // The repository keeps it readable; the station folder holds it encoded. Like the full
    // edition's, it checks the RDT result before FT2.
    for (const char* name : {"Regenerated.ini", "Regenerated.inx"}) {
        // The same New Config call, with only the suffix changed, must give the readable form for
        // the .ini and the encoded form for the .inx, as the two comparisons below require.
        ASSERT_TRUE(dlg_newcfg::WriteNewConfig(station.path(name), PROJECT::Corvin, "FW_Demo"));
        IniBatch batch(station.path(name));
        // The demonstration file has check_rdt_result = 1 on top of what New Config writes. The
        // batch reaches the file only on commit, so without the commit the comparison would see
        // New Config's output alone.
        batch.set(QStringLiteral("ProductionConfig"), QStringLiteral("check_rdt_result"), QStringLiteral("1"));
        ASSERT_TRUE(batch.commit());
    }
    // The comparison is byte for byte, so line ends, key order and encoding all count.
    EXPECT_EQ(station.readFile("Regenerated.ini"),
              ReadFile(QStringLiteral(ZENTROVA_SOURCE_DIR "/resources/station-lite/Demo_Corvin.ini")));
    EXPECT_EQ(station.readFile("Regenerated.inx"), ReadFile(BuiltLite + "/Demo_Corvin.inx"));
}

// Loads the as-built lite folder into the temporary station: its encoded configuration, the bench
// description and the firmware files. Then it prepares the bench before any test step runs.
class LiteStationAsBuilt : public LiteStation {
public:
    void SetUp() override
    {
        LiteStation::SetUp();
        station.addFile("Demo_Corvin.inx", ReadFile(BuiltLite + "/Demo_Corvin.inx"));
        station.addResourceFile("bench.json", ReadFile(BuiltLite + "/Resource/bench.json"));
        // Only the plain files of FW_Demo are copied; subfolders are not listed.
        for (const QString& name : QDir(BuiltLite + "/FW_Demo").entryList(QDir::Files))
            station.addFile("FW_Demo/" + name, ReadFile(BuiltLite + "/FW_Demo/" + name));
        bench({"scale", "0"});
        midSetUpdateFWDelay(0);
    }

    // Runs the built folder's own zentrova-bench against this station's bench.json. An ASSERT here
    // returns only from this helper, so the caller goes on after a timeout (10 s) or a non-zero
    // exit; the message carries the arguments and the tool's stderr.
    void bench(const QStringList& args)
    {
        QProcess tool;
        tool.start(BuiltLite + "/zentrova-bench", QStringList{"--bench", station.path("Resource/bench.json")} + args);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << qPrintable(args.join(' ')) << ": " << tool.readAllStandardError().constData();
    }
    // The label's object name is the prefix plus the port, e.g. ("mp_status_", 2) gives
    // "mp_status_2".
    QString text(const char* prefix, int port) const
    {
        return w->widget<QLabel>(qPrintable(QString::fromLatin1(prefix) + QString::number(port)))->text();
    }
    // Selects by the displayed text. An absent name fails before the combo box is touched, so the
    // current selection stays as it was.
    void selectState(const QString& name)
    {
        auto* states = w->widget<QComboBox>("mp_combostate");
        const int at = states->findText(name);
        ASSERT_GE(at, 0) << qPrintable(name);
        states->setCurrentIndex(at);
    }
    // Acts as a scanner: it fills the barcode field, then calls the slot the Enter key triggers.
    // The field must be visible to the window, i.e. the station is waiting for a barcode.
    void scan(const QString& barcode)
    {
        QLineEdit* field = w->widget<QLineEdit>("mp_lineEdit_Barcode");
        ASSERT_TRUE(field->isVisibleTo(w)) << qPrintable(barcode);
        field->setText(barcode);
        w->on_mp_lineEdit_Barcode_returnPressed();
    }
    QStringList reports() const
    {
        // Report files sorted by name; a folder that does not exist gives an empty list.
        return QDir(station.path("Zentrova_Log/MP_Report")).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(LiteStationAsBuilt, DiskCleanThenQcCheckWithAScanner)
{
    open(USER::Operator);
    // open() can fail fatally inside a helper; the checks below would then run on no window.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(comboTexts("mp_comboconfig"), QStringList{"Demo_Corvin.inx"});
    EXPECT_EQ(comboTexts("mp_combostate"), (QStringList{"Disk Clean", "Set OEM Info", "Update FTK Only", "QC Check"}));
    for (int port = 0; port < MaxPorts; ++port)
        EXPECT_EQ(text("mp_statetitle_", port), "FTK Disk") << port;
    EXPECT_TRUE(w->widget<QPushButton>("mp_btnstart")->isEnabled());

    // Disk Clean on all eight.
    selectState("Disk Clean");
    runSelectedState();
    for (int port = 0; port < MaxPorts; ++port) {
        EXPECT_EQ(text("mp_statetitle_", port), "Disk Clean") << port;
        EXPECT_EQ(text("mp_status_", port), "PASS") << port << " " << qPrintable(text("mp_option_", port));
    }

    // QC check with barcodes: every disk's serial number is scanned, one of them wrongly.
    bench({"set", "3", "model=ARVENTIX-X"});
    // Bench disk 3 is shown at port 2: bench numbers start at 1, ports at 0. The reset makes the
    // disk report the changed model.
    bench({"reset", "3"});
    w->widget<QCheckBox>("mp_checkBox_ForceBarcode")->setChecked(true);
    selectState("QC Check");
    // Port 2 fails the model check as soon as the scan starts, before any barcode is asked for, so
    // the scanning loop leaves it out.
    w->on_mp_btnscan_clicked();
    EXPECT_EQ(text("mp_status_", 2), "NG 0x4004");
    EXPECT_TRUE(text("mp_option_", 2).contains("Model Name(ARVENTIX-X) not match Config Setting(ARVENTIX)"))
        << qPrintable(text("mp_option_", 2));
    for (int port : {0, 1, 3, 4, 5, 6, 7})
        scan(port == 4 ? QStringLiteral("99999999") : QStringLiteral("0000000%1").arg(port + 1));
    for (int port : {0, 1, 3, 5, 6, 7})
        EXPECT_EQ(text("mp_status_", port), "PASS") << port << " " << qPrintable(text("mp_option_", port));
    EXPECT_EQ(text("mp_status_", 4), "NG 0x4004");
    EXPECT_TRUE(text("mp_option_", 4).contains("Serial No(00000005) not match Barcode(99999999)"))
        << qPrintable(text("mp_option_", 4));
    // The lite edition logs beside the station (the QC check's reports are written on their own thread).
    ASSERT_TRUE(MpReportQueue::WaitIdle(30000));
    EXPECT_FALSE(reports().isEmpty());
    // No message box was raised during the whole run; BoxTexts lists any that were.
    EXPECT_TRUE(station.boxes().isEmpty()) << qPrintable(BoxTexts(station).join('|'));
}

}  // namespace
