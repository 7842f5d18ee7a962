// The auto-mode hand-over file: what a controller's file reads as, what the station writes, and a
// whole cycle driven by the example controller script against the file functions.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "production/auto_file.h"
#include "util/platform.h"

namespace {

// A missing or unreadable file reads the same as an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper; the calling test carries on after a
// failed open.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One raw controller file with the status and the port 0 and port 7 barcodes it must read as; ""
// where nothing is read.
struct ParseCase {
    const char* name;
    QByteArray raw;
    const char* status;
    const char* port0;
    const char* port7;
};

TEST(AutoFileParse, ControllersFilesReadAsTheirStatusOrEmpty)
{
    // The header plus a comment of MaxFileSize bytes puts the file over the cap. It must read as
    // nothing, even though its status line is valid.
    const QByteArray huge = "[AutoMode]\r\nStatus = START\r\n; " + QByteArray(AutoFile::MaxFileSize, 'x') + "\r\n";
    // Explicit lengths keep embedded NUL bytes that the const char* constructor would stop at. A
    // lone percent empties only its own value, while an unfinished section header, a NUL,
    // undecodable bytes or a repeated key in another case empty the whole result. A value cut
    // short is kept as it stands.
    const ParseCase cases[] = {
        {"status and barcodes", "[AutoMode]\r\nStatus = START\r\n\r\n[Barcode]\r\nPort0 = A-1\r\nPort7 = Z9\r\n",
         "START", "A-1", "Z9"},
        {"keys in any case, LF ends", "[AutoMode]\nSTATUS=please start\n[Barcode]\nport0 =  B \n", "please start", "B",
         ""},
        {"doubled percent", "[AutoMode]\r\nStatus = 100%% start\r\n", "100% start", "", ""},
        {"lone percent", "[AutoMode]\r\nStatus = 100% start\r\n[Barcode]\r\nPort0 = C\r\n", "", "C", ""},
        {"section names are exact", "[automode]\r\nStatus = START\r\n", "", "", ""},
        {"empty", "", "", "", ""},
        {"half-written key", "[AutoMode]\r\nSta", "", "", ""},
        {"half-written section", "[AutoMode]\r\nStatus = START\r\n[Barc", "", "", ""},
        {"half-written value", "[AutoMode]\r\nStatus = STA", "STA", "", ""},
        {"binary", QByteArray("\x00\x01\x02\xff\xfe[AutoMode]\r\n", 12), "", "", ""},
        {"NUL in a value", QByteArray("[AutoMode]\r\nStatus = ST\0ART\r\n", 30), "", "", ""},
        {"undecodable bytes", "[AutoMode]\r\nStatus = START \xff\r\n", "", "", ""},
        {"comment under the cap", "[AutoMode]\r\nStatus = START\r\n; note\r\n", "START", "", ""},
        {"huge", huge, "", "", ""},
        {"repeated key", "[AutoMode]\r\nStatus = START\r\nstatus = END\r\n", "", "", ""},
    };
    for (const ParseCase& c : cases) {
        const AutoFile::Contents contents = AutoFile::Parse(c.raw);
        EXPECT_EQ(contents.status, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(contents.barcodes[0], QString::fromUtf8(c.port0)) << c.name;
        EXPECT_EQ(contents.barcodes[7], QString::fromUtf8(c.port7)) << c.name;
    }
}

// Any status holding "start" in any case counts, "restarted" included; "st art" does not.
TEST(AutoFileParse, StartIsAnyStatusContainingStart)
{
    const struct {
        const char* status;
        bool start;
    } cases[] = {{"START", true},   {"Start", true},   {"please start", true}, {"restarted", true},
                 {"RUNNING", false}, {"END", false},   {"", false},            {"st art", false}};
    for (const auto& c : cases)
        EXPECT_EQ(AutoFile::IsStart(QString::fromUtf8(c.status)), c.start) << c.status;
}

struct ComposeCase {
    const char* name;
    QByteArray before;
    bool setStatus;
    const char* status;
    bool clearBarcodes;
    bool ok;
    QByteArray after;
};

TEST(AutoFileCompose, ChangesOnlyWhatTheStationWrites)
{
    // The station's barcode block: all eight lowercase port keys with empty values, then a blank
    // line.
    const QByteArray barcodes = "[Barcode]\r\nport0 = \r\nport1 = \r\nport2 = \r\nport3 = \r\nport4 = \r\nport5 = \r\n"
                                "port6 = \r\nport7 = \r\n\r\n";
    // Compose writes keys in lowercase and puts a blank line after each section. It keeps other
    // keys and sections where they stand, and doubles a percent sign. Cleared barcodes keep the
    // file's order, then the missing ports follow in numeric order. An unreadable file is replaced
    // whole, and a status holding a line break makes Compose return false.
    const ComposeCase cases[] = {
        {"new file", "", true, "END", false, true, "[AutoMode]\r\nstatus = END\r\n\r\n"},
        {"new file with barcodes", "", true, "END", true, true, "[AutoMode]\r\nstatus = END\r\n\r\n" + barcodes},
        {"keeps other keys", "[AutoMode]\r\nStatus = START\r\nLine = 3\r\n\r\n[Rack]\r\nslot = 9\r\n", true,
         "RUNNING", false, true, "[AutoMode]\r\nstatus = RUNNING\r\nline = 3\r\n\r\n[Rack]\r\nslot = 9\r\n\r\n"},
        {"clears barcodes in place", "[AutoMode]\r\nStatus = START\r\n[Barcode]\r\nPort3 = X\r\nPort0 = Y\r\n", false,
         "", true, true,
         "[AutoMode]\r\nstatus = START\r\n\r\n[Barcode]\r\nport3 = \r\nport0 = \r\nport1 = \r\nport2 = \r\n"
         "port4 = \r\nport5 = \r\nport6 = \r\nport7 = \r\n\r\n"},
        {"half-written file replaced", "[AutoMode]\r\nSta", true, "END", false, true,
         "[AutoMode]\r\nstatus = END\r\n\r\n"},
        {"binary file replaced", QByteArray("\x00\xff\x01", 3), true, "END", false, true,
         "[AutoMode]\r\nstatus = END\r\n\r\n"},
        {"percent doubled", "", true, "50%", false, true, "[AutoMode]\r\nstatus = 50%%\r\n\r\n"},
        {"line break refused", "", true, "END\r\n[X]", false, false, ""},
    };
    for (const ComposeCase& c : cases) {
        AutoFile::Change change;
        change.setStatus = c.setStatus;
        change.status = QString::fromUtf8(c.status);
        change.clearBarcodes = c.clearBarcodes;
        QByteArray result;
        EXPECT_EQ(AutoFile::Compose(c.before, change, &result), c.ok) << c.name;
        // The result is only compared when Compose succeeds; after a refusal its contents are not
        // checked.
        if (c.ok) {
            EXPECT_EQ(result, c.after) << c.name;
        }
    }
}

// Points the program folder at a temporary folder so AutoModeIni resolves inside it. TearDown
// restores the previous folder for the tests that follow.
class AutoFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousFolder = Platform::programFolder();
        Platform::setProgramFolder(dir.path());
        path = AutoFile::AutoModeIni();
    }
    void TearDown() override { Platform::setProgramFolder(previousFolder); }

    QTemporaryDir dir;
    QString previousFolder;
    QString path;
};

TEST_F(AutoFileOnDisk, TheFileInTheProgramFolder)
{
    EXPECT_EQ(path, dir.path() + "/Auto.dat");
    EXPECT_EQ(AutoFile::Read(path).status, QString());  // missing
    // Init with true writes END and an empty barcode section. A second Init with false leaves the
    // existing END in place.
    ASSERT_TRUE(AutoFile::Init(path, true));
    EXPECT_TRUE(ReadAll(path).startsWith("[AutoMode]\r\nstatus = END\r\n\r\n[Barcode]\r\nport0 = \r\n"));
    EXPECT_EQ(AutoFile::Read(path).status, "END");
    ASSERT_TRUE(AutoFile::Init(path, false));
    EXPECT_EQ(AutoFile::Read(path).status, "END");

    WriteAll(path, "[AutoMode]\r\nStatus = Start\r\n[Barcode]\r\nPort1 = SN-1\r\nPort6 = SN-6\r\n");
    EXPECT_TRUE(AutoFile::IsStart(AutoFile::Read(path).status));
    // RUNNING is written first; TakeBarcodes then returns the ports' barcodes and empties them in
    // the file, while the status stays RUNNING.
    ASSERT_TRUE(AutoFile::WriteStatus(path, AutoFile::Running));
    std::array<QString, AutoFile::Ports> barcodes;
    ASSERT_TRUE(AutoFile::TakeBarcodes(path, &barcodes));
    EXPECT_EQ(barcodes[1], "SN-1");
    EXPECT_EQ(barcodes[6], "SN-6");
    EXPECT_EQ(barcodes[0], "");
    const AutoFile::Contents after = AutoFile::Read(path);
    EXPECT_EQ(after.status, "RUNNING");
    for (const QString& b : after.barcodes)
        EXPECT_EQ(b, "");

    EXPECT_TRUE(AutoFile::Remove(path));
    EXPECT_FALSE(QFile::exists(path));
    // Remove also succeeds when the file is already absent.
    EXPECT_TRUE(AutoFile::Remove(path));  // already gone
}

TEST_F(AutoFileOnDisk, AHugeOrForeignFileIsReplacedByTheStationsWrite)
{
    // A file four times the cap reads as nothing, and WriteStatus replaces it with the minimal
    // station file.
    WriteAll(path, "[AutoMode]\r\nStatus = START\r\n; " + QByteArray(4 * AutoFile::MaxFileSize, 'x') + "\r\n");
    EXPECT_EQ(AutoFile::Read(path).status, "");
    ASSERT_TRUE(AutoFile::WriteStatus(path, AutoFile::End));
    EXPECT_EQ(ReadAll(path), "[AutoMode]\r\nstatus = END\r\n\r\n");

    QFile::remove(path);
    // With a folder at the file's path, Read gives nothing and both writes fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Auto.dat"));  // not a file at all
    EXPECT_EQ(AutoFile::Read(path).status, "");
    EXPECT_FALSE(AutoFile::WriteStatus(path, AutoFile::End));
    std::array<QString, AutoFile::Ports> barcodes;
    EXPECT_FALSE(AutoFile::TakeBarcodes(path, &barcodes));
}

TEST_F(AutoFileOnDisk, AFileThatCannotBeWrittenIsLeftAsItWas)
{
    WriteAll(dir.filePath("plain"), "x");
    const QString below = dir.filePath("plain/Auto.dat");  // root may write anywhere but below a file
    EXPECT_FALSE(AutoFile::Init(below, true));
    // The line break in the status is refused, and no file is created.
    EXPECT_FALSE(AutoFile::WriteStatus(path, "END\n"));
    EXPECT_FALSE(QFile::exists(path));
}

#ifdef ZENTROVA_AUTO_CONTROLLER
// The example controller drives two cycles; this test plays the station with the file functions.
TEST_F(AutoFileOnDisk, ExampleControllerDrivesCycles)
{
    ASSERT_TRUE(AutoFile::Init(path, true));
    QProcess controller;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("AUTO_TIMEOUT", "20");
    controller.setProcessEnvironment(env);
    controller.setProcessChannelMode(QProcess::MergedChannels);
    // The controller script gets the folder, a count of 2 and barcodes for ports 0 to 2. "A%1"
    // checks that a percent sign arrives unchanged.
    controller.start("/bin/sh", {ZENTROVA_AUTO_CONTROLLER, dir.path(), "2", "A%1", "", "C-3"});
    ASSERT_TRUE(controller.waitForStarted(10000));

    QList<std::array<QString, AutoFile::Ports>> taken;
    QElapsedTimer clock;
    clock.start();
    // The test plays the station: on each start it writes RUNNING, takes the barcodes, waits 300
    // ms and writes END. It stops after two cycles, 30 s, or the controller's exit;
    // waitForReadyRead gives a 50 ms pause between polls.
    while (taken.size() < 2 && clock.elapsed() < 30000 && controller.state() == QProcess::Running) {
        const AutoFile::Contents contents = AutoFile::Read(path);
        if (AutoFile::IsStart(contents.status)) {
            ASSERT_TRUE(AutoFile::WriteStatus(path, AutoFile::Running));
            std::array<QString, AutoFile::Ports> barcodes;
            ASSERT_TRUE(AutoFile::TakeBarcodes(path, &barcodes));
            taken << barcodes;
            QThread::msleep(300);  // the run
            ASSERT_TRUE(AutoFile::WriteStatus(path, AutoFile::End));
        }
        controller.waitForReadyRead(50);
    }
    const bool finished = controller.waitForFinished(30000);
    // An unfinished controller is killed before the assertions, so the test leaves no process
    // behind.
    if (!finished)
        controller.kill();
    const QByteArray output = controller.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(controller.exitCode(), 0) << output.toStdString();
    ASSERT_EQ(taken.size(), 2) << output.toStdString();
    for (const auto& barcodes : taken) {
        EXPECT_EQ(barcodes[0], "A%1");
        EXPECT_EQ(barcodes[1], "");
        EXPECT_EQ(barcodes[2], "C-3");
        EXPECT_EQ(barcodes[3], "");
    }
    EXPECT_TRUE(output.contains("cycle 2 ended")) << output.toStdString();
    // The last END was written by this test's second cycle, and the controller leaves it as is.
    EXPECT_EQ(AutoFile::Read(path).status, "END");
}

TEST_F(AutoFileOnDisk, ExampleControllerGivesUpAfterItsTimeout)
{
    QProcess controller;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("AUTO_TIMEOUT", "1");
    controller.setProcessEnvironment(env);
    controller.setProcessChannelMode(QProcess::MergedChannels);
    // No file is set up and no station answers, so the controller must give up after its 1 s
    // timeout with exit code 2.
    controller.start("/bin/sh", {ZENTROVA_AUTO_CONTROLLER, dir.path()});  // no station: never END
    ASSERT_TRUE(controller.waitForStarted(10000));
    const bool finished = controller.waitForFinished(20000);
    if (!finished)
        controller.kill();
    ASSERT_TRUE(finished);
    EXPECT_EQ(controller.exitCode(), 2);
    EXPECT_TRUE(controller.readAll().contains("no Status END after 1s"));
}
#endif

}  // namespace
