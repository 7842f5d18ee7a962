// The station folder as built, in a fixture folder: the demonstration configuration (logs beside
// the station), the default bench at time scale 0 and the demonstration firmware; the bench is
// edited with the built zentrova-bench, the real main window is opened on it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "app/dlg_main_ctl.h"
#include "device/middle_io.h"
#include "debug_log.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

class StationAsBuilt : public ::testing::Test {
protected:
    static QString built() { return QStringLiteral(ZENTROVA_STATION_DIR); }
    static QByteArray readBuilt(const QString& relative)
    {
        QFile f(built() + "/" + relative);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        return f.readAll();
    }

    StationFixture station{StationFixture::WithoutConfig};
    MainWindow* w = nullptr;

    void SetUp() override
    {
        midSetUpdateFWDelay(0);
        QString config = QString::fromLocal8Bit(readBuilt("Demo_Corvin.ini"));
        // Logs beside the station, not in the machine's fixed log folder.
        config.replace(QStringLiteral("log_folder = Fixed-Path"), QStringLiteral("log_folder = Logs"));
        station.addConfigFile("Demo_Corvin.ini", config);
        station.addResourceFile("bench.json", readBuilt("Resource/bench.json"));
        for (const QString& name : QDir(built() + "/FW_Demo").entryList(QDir::Files))
            station.addFile("FW_Demo/" + name, readBuilt("FW_Demo/" + name));
        bench({"scale", "0"});
    }
    void TearDown() override { midSetUpdateFWDelay(2000); }

    // Replaces one "key = value" line of the configuration file.
    void configure(const QString& key, const QString& value)
    {
        QString config = QString::fromLocal8Bit(station.readFile("Demo_Corvin.ini"));
        const int at = config.indexOf(QRegExp(QStringLiteral("(^|\\n)%1 = ").arg(key)));
        ASSERT_GE(at, 0) << qPrintable(key);
        const int start = config.indexOf(key + " = ", at);
        int end = config.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = config.size();
        if (end > start && config[end - 1] == QLatin1Char('\r'))
            --end;
        config.replace(start, end - start, key + " = " + value);
        station.addConfigFile("Demo_Corvin.ini", config);
    }

    void bench(const QStringList& args)
    {
        QProcess tool;
        tool.start(built() + "/zentrova-bench", QStringList{"--bench", station.path("Resource/bench.json")} + args);
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << qPrintable(args.join(' ')) << ": " << tool.readAllStandardError().constData();
    }
    // Keeps the disks on port IDs 1 to count.
    void keepDisks(int count)
    {
        for (int portId = count + 1; portId <= 8; ++portId)
            bench({"remove", QString::number(portId)});
    }

    void open()
    {
        w = station.makeWindow();
        ASSERT_FALSE(w->StartupEnded());
        w->AppRunTimer->setInterval(20);
    }

    QLabel* label(const char* prefix, int port) const
    {
        return w->findChild<QLabel*>(QString::fromLatin1(prefix) + QString::number(port));
    }
    // Report files under the log folder's MP_Report.
    QStringList reports(const QString& pattern) const
    {
        return QDir(station.path("Logs/MP_Report")).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QString reportValue(const QString& file, const QString& key) const
    {
        return Ini_ReadString("MPreport", key, QString(), station.path("Logs/MP_Report/" + file));
    }
    QString debugLog() const { return DebugLogText(station.path("Logs")); }

    // The text of the station notice under key, "" when none is raised.
    static QString notice(const QString& key)
    {
        for (const StationNotices::Notice& n : StationNotices::Snapshot())
            if (n.key == key)
                return n.text;
        return QString();
    }
    // Whether the window's notice strip comes to show a notice holding text (within 15 s): the
    // board tells the window through its event loop.
    bool stripShows(const QString& text) const
    {
        auto* strip = w->findChild<QLabel*>(QStringLiteral("mp_notices"));
        return strip && StationFixture::waitFor([&] { return strip->isVisible() && strip->toolTip().contains(text); }, 15000);
    }
    QString stripText() const
    {
        auto* strip = w->findChild<QLabel*>(QStringLiteral("mp_notices"));
        return strip && strip->isVisible() ? strip->toolTip() : QString();
    }
};
