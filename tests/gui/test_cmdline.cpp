// Command-line switches.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include "app/cmdline.h"
#include "app/device_library_cmd.h"
#include "app/dlg_main_ctl.h"
#include "device/middle_io.h"
#include "util/station_notices.h"
#include "station_fixture.h"

namespace {

// One row of the switch table: the arguments given after the program path, then the values
// ParseCommandLine should fill. A barcode of -1 means the switch was not given or its value was
// not a number. The config is expected in lower case whatever case was typed.
struct Case {
    const char* name;
    QStringList args;  // after the program path
    int barcode;
    int autoMode;
    const char* config;
    int debug;
    const char* mpinfo;  // relative to the program folder, or "" for none
};

// The program folder handed to ParseCommandLine. A relative /mpinfo: value is joined to it.
const QString Folder = QStringLiteral("/opt/station");

}  // namespace

TEST(CommandLine, SwitchesTable)
{
    // Matching ignores case, and a switch is found anywhere inside an argument ("x/debugy" sets
    // debug). Only one switch is taken per argument: "/auto/barcode:1" sets barcode to 1 and
    // leaves auto at 0. A value ends at its next colon, so "/config:a.ini:b" gives "a.ini".
    const Case cases[] = {
        {"three switches", {"/AUTO", "/Barcode:1", "/config:Line3.ini"}, 1, 1, "line3.ini", 0, ""},
        {"any order", {"/config:LINE3.INI", "/auto", "/BARCODE:1"}, 1, 1, "line3.ini", 0, ""},
        {"found inside an argument", {"x/debugy"}, -1, 0, "", 1, ""},
        {"first switch takes the argument", {"/auto/barcode:1"}, 1, 0, "", 0, ""},
        {"barcode zero", {"/barcode:0"}, 0, 0, "", 0, ""},
        {"barcode not a number leaves -1", {"/barcode:yes"}, -1, 0, "", 0, ""},
        {"barcode empty leaves -1", {"/barcode:"}, -1, 0, "", 0, ""},
        {"value ends at the second colon", {"/config:a.ini:b"}, -1, 0, "a.ini", 0, ""},
        {"mpinfo relative to the program folder", {"/mpinfo:Dump.bin"}, -1, 0, "", 0, "dump.bin"},
        {"mpinfo with backslashes", {"/mpinfo:logs\\mp.bin"}, -1, 0, "", 0, "logs/mp.bin"},
        {"mpinfo empty names no file", {"/mpinfo:"}, -1, 0, "", 0, ""},
        {"arguments without a switch", {"-x", "auto", "config:a"}, -1, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        // Names the failing row in gtest's output, since every row runs in the same test.
        SCOPED_TRACE(c.name);
        // The program path goes first, as in argv; the parser must skip it and read only what
        // follows.
        const CommandLineSwitches s = ParseCommandLine(QStringList{Folder + "/zentrova"} + c.args, Folder);
        EXPECT_EQ(s.AutoMode_BarcodeState, c.barcode);
        EXPECT_EQ(s.AutoMode, c.autoMode);
        EXPECT_EQ(s.AutoCfg, QString::fromLatin1(c.config));
        EXPECT_EQ(s.DbgView, c.debug);
        const QString mpinfo = QString::fromLatin1(c.mpinfo);
        // An empty mpinfo must stay a null QString. Otherwise the value is lower-cased, its
        // backslashes become slashes and it is joined to the folder: "logs\\mp.bin" gives
        // "/opt/station/logs/mp.bin".
        EXPECT_EQ(s.DbgMpinfo, mpinfo.isEmpty() ? QString() : Folder + "/" + mpinfo);
    }
}

// Every argument holds a switch, or the station refuses to start (a mistyped "/confg:" would start
// the line on another configuration); --help and --version are answered before any window.
TEST(CommandLine, UnknownOptionsHelpAndVersion)
{
    const QString program = Folder + "/zentrova";
    // unknown lists, in their given order, the arguments that hold no switch. The mistyped
    // "/confg:a.ini" is among them, while "/debug" is recognised.
    EXPECT_EQ(ParseCommandLine({program, "-x", "auto", "/confg:a.ini", "/debug"}, Folder).unknown,
              (QStringList{"-x", "auto", "/confg:a.ini"}));
    // An argument with a switch inside it ("x/debugy") or with an empty value ("/mpinfo:") still
    // counts as known.
    EXPECT_TRUE(ParseCommandLine({program, "/AUTO", "x/debugy", "/mpinfo:"}, Folder).unknown.isEmpty());

    // starts is the expected beginning of the answer's text; an empty string means the text must
    // be empty.
    struct Case {
        QStringList args;
        CommandLineAnswer::Action action;
        int exitCode;
        const char* starts;
    } cases[] = {
        {{"/auto", "/Barcode:1", "/config:Line3.ini", "x/debugy", "/mpinfo:dump.bin"}, CommandLineAnswer::Run, 0, ""},
        {{}, CommandLineAnswer::Run, 0, ""},
        {{"--help"}, CommandLineAnswer::Print, 0, "Usage: zentrova [/auto] [/barcode:0|1] [/config:<file>.ini]"},
        {{"/auto", "-h"}, CommandLineAnswer::Print, 0, "Usage: zentrova "},
        {{"--version"}, CommandLineAnswer::Print, 0, "zentrova Zentrova_1.0.0.36 (build 218)\n"},
        {{"/auto", "--verbose"}, CommandLineAnswer::Refuse, 2, "zentrova: unknown option \"--verbose\"\nUsage: zentrova "},
        {{"/confg:Line3.ini"}, CommandLineAnswer::Refuse, 2, "zentrova: unknown option \"/confg:Line3.ini\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // CheckCommandLine takes the whole argument list, program path included. It decides
        // between running, printing (help or version, exit 0) and refusing (exit 2).
        const CommandLineAnswer a = CheckCommandLine(QStringList{program} + c.args);
        EXPECT_EQ(a.action, c.action);
        EXPECT_EQ(a.exitCode, c.exitCode);
        // Only a prefix is compared, so the usage lines after the first can change without
        // touching this table.
        if (*c.starts)
            EXPECT_TRUE(a.text.startsWith(QLatin1String(c.starts))) << a.text.toStdString();
        else
            EXPECT_TRUE(a.text.isEmpty()) << a.text.toStdString();
    }
}

// Every program of the station folders keeps the same conventions, with no display to open: help
// and version on standard output with 0, an unknown option with the usage on standard error and 2.
TEST(CommandLine, EveryProgramOfTheStationFolderAnswersHelpVersionAndUnknownOptions)
{
    // The folders come from build-time macros, so these are the built programs themselves.
    QStringList programs{QStringLiteral(ZENTROVA_STATION_DIR "/zentrova"), QStringLiteral(ZENTROVA_STATION_DIR "/zentrova-bench"),
                         QStringLiteral(ZENTROVA_STATION_DIR "/zentrova-records"),
                         QStringLiteral(ZENTROVA_STATION_DIR "/zentrova-dashboard")};
#ifdef ZENTROVA_STATION_LITE_DIR
    // The lite program is checked only when the build defines its folder.
    programs << QStringLiteral(ZENTROVA_STATION_LITE_DIR "/zentrova-lite");
#endif
    // Removing the display variables means no program gets a display. Help, version and the
    // unknown-option answer must all come before any window is opened.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    struct Run {
        int code = -1;
        QString out, err;
    };
    // Starts the program and waits up to 30 seconds. On a timeout the process is killed and the
    // result keeps code -1 with empty output, so every check on it fails.
    auto run = [&](const QString& program, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        Run r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        // A crash is reported as 128 plus the exit code, in the manner of a shell, rather than as
        // a plain exit code.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    };
    for (const QString& program : programs) {
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());
        // ASSERT stops the whole test at the first program that is missing or not executable.
        ASSERT_TRUE(QFileInfo(program).isExecutable());
        const Run help = run(program, {QStringLiteral("--help")});
        EXPECT_EQ(help.code, 0) << help.err.toStdString();
        // "sage: " matches both "Usage: " and "usage: ". The program's own file name must also
        // appear in the help.
        EXPECT_TRUE(help.out.contains(QLatin1String("sage: ")) && help.out.contains(name)) << help.out.toStdString();
        const Run version = run(program, {QStringLiteral("--version")});
        EXPECT_EQ(version.code, 0) << version.err.toStdString();
        EXPECT_TRUE(version.out.startsWith(name + QStringLiteral(" Zentrova_1.0.0.36"))) << version.out.toStdString();
        // An unknown option must exit with 2, write nothing on standard output, and name the
        // option plus the usage on standard error.
        const Run wrong = run(program, {QStringLiteral("--no-such-option")});
        EXPECT_EQ(wrong.code, 2);
        EXPECT_TRUE(wrong.out.isEmpty()) << wrong.out.toStdString();
        EXPECT_TRUE(wrong.err.contains(QLatin1String("no-such-option")) && wrong.err.contains(QLatin1String("sage: ")))
            << wrong.err.toStdString();
    }
}

// The program path is written with '/' here; a folder whose name starts like a switch must not
// switch anything on.
TEST(CommandLine, ProgramPathIsNotASwitch)
{
    // "/opt/automation/debug" contains both "/auto" and "/debug". Only because the program path is
    // skipped do they switch nothing on.
    const CommandLineSwitches s =
        ParseCommandLine({QStringLiteral("/opt/automation/debug/zentrova")}, QStringLiteral("/opt/automation/debug"));
    EXPECT_EQ(s.AutoMode, 0);
    EXPECT_EQ(s.DbgView, 0);
}

TEST(CommandLine, AbsoluteMpinfoStaysAsGiven)
{
    // An absolute value is kept as given and not joined to the folder. The first argument here is
    // a bare program name.
    const CommandLineSwitches s = ParseCommandLine({"zentrova", "/mpinfo:/var/tmp/x.bin"}, Folder);
    EXPECT_EQ(s.DbgMpinfo, QStringLiteral("/var/tmp/x.bin"));
}

// "zentrova --device-library [bench|nvme]": the registry value the station's next start follows.
TEST(CommandLine, DeviceLibrarySwitchesBetweenTheBenchAndRealDisks)
{
    // The fixture gives the test its own station folder and registry, which the command reads and
    // writes.
    StationFixture station;
    // Captures what the command writes into out and returns its exit code. out is cleared first so
    // each call's text stands alone.
    auto run = [](const QStringList& args, QString* out) {
        out->clear();
        QTextStream stream(out);
        const int code = DeviceLibrary_Command(args, stream);
        stream.flush();
        return code;
    };
    QString out;
    // With no argument the command only reports the current choice; with nothing in the registry
    // that is the bench.
    EXPECT_EQ(run({}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("Device library bench: the simulated bench (Resource/libmiddleware.so)\n"));

    // Choosing nvme while its library file is absent exits with 1 and leaves the registry value
    // unset.
    EXPECT_EQ(run({QStringLiteral("nvme")}, &out), 1) << "the library file is not in this station folder";
    EXPECT_TRUE(out.endsWith(QStringLiteral("libmiddleware_nvme.so is not in this station folder; nothing changed.\n")))
        << qPrintable(out);
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QString());

    station.addResourceFile(QStringLiteral("libmiddleware_nvme.so"), "stand-in");
    // The argument is trimmed and its case ignored, so " NVMe" chooses nvme.
    EXPECT_EQ(run({QStringLiteral(" NVMe")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("Device library nvme: real NVMe disks (Resource/libmiddleware_nvme.so), from the "
                                  "station's next start.\n"));
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QStringLiteral("nvme"));
    // A call with no argument now reports the stored choice.
    EXPECT_EQ(run({}, &out), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Device library nvme: real NVMe disks"))) << qPrintable(out);

    // An unknown name or more than one argument gives exit code 2 and only the usage line.
    for (const QStringList& bad : {QStringList{QStringLiteral("usb")}, QStringList{QStringLiteral("nvme"), QStringLiteral("bench")}}) {
        EXPECT_EQ(run(bad, &out), 2) << qPrintable(bad.join(' '));
        EXPECT_EQ(out, QStringLiteral("Usage: zentrova --device-library [bench|nvme]\n"));
    }
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QStringLiteral("nvme")) << "a bad call changes nothing";

    EXPECT_EQ(run({QStringLiteral("bench")}, &out), 0);
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QStringLiteral("bench"));
}

// The window says which device library it runs (its title), and the strip says when real NVMe
// disks are chosen and the scan finds none, until a scan finds one.
TEST(CommandLine, TheWindowSaysWhichDeviceLibraryItRuns)
{
    {
        // Kept in its own block so this window and fixture are gone before the second station is
        // made.
        StationFixture bench;
        MainWindow* w = bench.makeWindow();
        ASSERT_FALSE(w->StartupEnded());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Zentrova_1.0.0.36  - Simulated bench"));
        EXPECT_TRUE(StationNotices::Snapshot().isEmpty());
        bench.closeWindow();
    }
    StationFixture station;
    // The simulated library under the real-disk library's name, with a bench without disks: the
    // station cannot tell it from a machine without NVMe controllers.
    QFile::copy(station.path("Resource/libmiddleware.so"), station.path("Resource/libmiddleware_nvme.so"));
    // A bench with no disks and a time scale of 0.
    station.addResourceFile(QStringLiteral("bench.json"), "{\"time_scale\": 0, \"disks\": []}");
    // Set before the window is made, since the window reports the library chosen for its start.
    station.setRegistry(QStringLiteral("device_library"), QStringLiteral("nvme"));
    MainWindow* w = station.makeWindow();
    ASSERT_FALSE(w->StartupEnded());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zentrova_1.0.0.36  - Real NVMe disks"));
    // Looks through the current notices for the one saying the scan found no NVMe controller.
    auto notice = [] {
        for (const StationNotices::Notice& n : StationNotices::Snapshot())
            if (n.text.startsWith(QLatin1String("Real NVMe disks: the scan found no NVMe controller")))
                return true;
        return false;
    };
    EXPECT_TRUE(notice());
    // The strip is polled rather than checked once, because the notice may reach it after the
    // window is made.
    ASSERT_TRUE(StationFixture::waitFor([w] { return w->findChild<QLabel*>(QStringLiteral("mp_notices"))->isVisible(); }));

    // With one disk on the bench, a new scan finds a controller and the notice is withdrawn.
    station.addResourceFile(QStringLiteral("bench.json"),
                            "{\"time_scale\": 0, \"defaults\": {\"soc\": \"0x7110\"}, \"disks\": [{\"port_id\": 1, \"fw_base\": \"FTK\"}]}");
    w->on_mp_btnscan_clicked();
    EXPECT_FALSE(notice());
    // The registry's choice for the next start does not change what this window says it runs.
    station.setRegistry(QStringLiteral("device_library"), QStringLiteral("bench"));
    // midLoadedChoice still reports nvme, the library loaded at this start, although the registry
    // now says bench.
    EXPECT_EQ(midLoadedChoice(), QStringLiteral("nvme"));
}
