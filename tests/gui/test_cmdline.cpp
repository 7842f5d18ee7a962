// Command-line switches.
#include <gtest/gtest.h>

#include <QTextStream>

#include "app/cmdline.h"
#include "app/device_library_cmd.h"
#include "station_fixture.h"

namespace {

struct Case {
    const char* name;
    QStringList args;  // after the program path
    int barcode;
    int autoMode;
    const char* config;
    int debug;
    const char* mpinfo;  // relative to the program folder, or "" for none
};

const QString Folder = QStringLiteral("/opt/station");

}  // namespace

TEST(CommandLine, SwitchesTable)
{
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
        {"unknown arguments", {"-x", "auto", "config:a"}, -1, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLineSwitches s = ParseCommandLine(QStringList{Folder + "/zentrova"} + c.args, Folder);
        EXPECT_EQ(s.AutoMode_BarcodeState, c.barcode);
        EXPECT_EQ(s.AutoMode, c.autoMode);
        EXPECT_EQ(s.AutoCfg, QString::fromLatin1(c.config));
        EXPECT_EQ(s.DbgView, c.debug);
        const QString mpinfo = QString::fromLatin1(c.mpinfo);
        EXPECT_EQ(s.DbgMpinfo, mpinfo.isEmpty() ? QString() : Folder + "/" + mpinfo);
    }
}

// The program path is written with '/' here; a folder whose name starts like a switch must not
// switch anything on.
TEST(CommandLine, ProgramPathIsNotASwitch)
{
    const CommandLineSwitches s =
        ParseCommandLine({QStringLiteral("/opt/automation/debug/zentrova")}, QStringLiteral("/opt/automation/debug"));
    EXPECT_EQ(s.AutoMode, 0);
    EXPECT_EQ(s.DbgView, 0);
}

TEST(CommandLine, AbsoluteMpinfoStaysAsGiven)
{
    const CommandLineSwitches s = ParseCommandLine({"zentrova", "/mpinfo:/var/tmp/x.bin"}, Folder);
    EXPECT_EQ(s.DbgMpinfo, QStringLiteral("/var/tmp/x.bin"));
}

// "zentrova --device-library [bench|nvme]": the registry value the station's next start follows.
TEST(CommandLine, DeviceLibrarySwitchesBetweenTheBenchAndRealDisks)
{
    StationFixture station;
    auto run = [](const QStringList& args, QString* out) {
        out->clear();
        QTextStream stream(out);
        const int code = DeviceLibrary_Command(args, stream);
        stream.flush();
        return code;
    };
    QString out;
    EXPECT_EQ(run({}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("Device library bench: the simulated bench (Resource/libmiddleware.so)\n"));

    EXPECT_EQ(run({QStringLiteral("nvme")}, &out), 1) << "the library file is not in this station folder";
    EXPECT_TRUE(out.endsWith(QStringLiteral("libmiddleware_nvme.so is not in this station folder; nothing changed.\n")))
        << qPrintable(out);
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QString());

    station.addResourceFile(QStringLiteral("libmiddleware_nvme.so"), "stand-in");
    EXPECT_EQ(run({QStringLiteral(" NVMe")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("Device library nvme: real NVMe disks (Resource/libmiddleware_nvme.so), from the "
                                  "station's next start.\n"));
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QStringLiteral("nvme"));
    EXPECT_EQ(run({}, &out), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Device library nvme: real NVMe disks"))) << qPrintable(out);

    for (const QStringList& bad : {QStringList{QStringLiteral("usb")}, QStringList{QStringLiteral("nvme"), QStringLiteral("bench")}}) {
        EXPECT_EQ(run(bad, &out), 2) << qPrintable(bad.join(' '));
        EXPECT_EQ(out, QStringLiteral("Usage: zentrova --device-library [bench|nvme]\n"));
    }
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QStringLiteral("nvme")) << "a bad call changes nothing";

    EXPECT_EQ(run({QStringLiteral("bench")}, &out), 0);
    EXPECT_EQ(station.registryText(QStringLiteral("device_library")), QStringLiteral("bench"));
}
