// One disk on a simulated bench and a production worker run for it with no window at all, on a
// thread of its own as a production run starts it. The bench's one disk has port ID 1 and sits on
// port 0; the configuration is the Corvin demonstration one with "key=value;..." overrides.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <atomic>
#include <thread>

#include "config/config_layout.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/port_run.h"
#include "records/run_records.h"
#include "debug_log.h"
#include "station_fixture.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace WorkerFixture {

inline const QString& Built()
{
    static const QString built = QStringLiteral(ZENTROVA_STATION_DIR);
    return built;
}

// The demonstration configuration; "project=tamber" makes it a Tamber one.
inline PRODUCTIONCONFIG DemoConfig(const QString& overrides)
{
    PRODUCTIONCONFIG c{};
    c.SocID = 0x7130;
    c.ProjectCode = PROJECT::Corvin;
    SetConfigText(c.fw_folder, QStringLiteral("FW_Demo"));
    SetConfigText(c.model_name, QStringLiteral("ARVENTIX"));
    SetConfigText(c.sn_begin, QStringLiteral("00000001"));
    SetConfigText(c.programmer_file, QStringLiteral("programmer_cv.fw"));
    SetConfigText(c.rdt_fw_file, QStringLiteral("(AutoSelect)"));
    SetConfigText(c.ftk_fw_file, QStringLiteral("(AutoSelect)"));
    c.ftk_op = 75;
    c.usb_power_reset = 1;
    c.rdt_tcl_loop = 1;
    c.rdt_scl_loop = 1;
    for (const QString& item : overrides.split(';', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0);
        const QString value = item.section('=', 1);
        if (key == "project" && value == "tamber") {
            c.SocID = 0x7110;
            c.ProjectCode = PROJECT::Tamber;
            SetConfigText(c.programmer_file, QStringLiteral("(AutoSelect)"));
        } else {
            const int field = ConfigFieldIndex(key);
            if (field < 0 || ConfigField_FromText(c, field, value) != ConfigStore::Stored)
                ADD_FAILURE() << "bad override " << qPrintable(item);
        }
    }
    return c;
}

class Bench : public ::testing::Test {
protected:
    StationFixture station{StationFixture::WithoutConfig};

    void SetUp() override
    {
        midSetUpdateFWDelay(0);
        for (const QString& name : QDir(Built() + "/FW_Demo").entryList(QDir::Files)) {
            QFile f(Built() + "/FW_Demo/" + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            station.addFile("FW_Demo/" + name, f.readAll());
        }
        // An outside command that fails, in the program folder.
        station.addFile("fail.sh", "#!/bin/sh\nexit 1\n");
        QFile::setPermissions(station.path("fail.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ProgramInfo.SaveDbgLog = 1;
        // The log folder a loaded configuration sets: the run records follow it.
        ProgramInfo.Log_Folder = InitLogPath(station.path("Logs"));
    }
    void TearDown() override
    {
        // The records' sender lets go of the station's folder before it is removed.
        RunRecords::instance().stop();
        CloseDebugLog();
        midSetUpdateFWDelay(2000);
    }

    // Writes the bench (diskKeys: extra keys of the one disk; timing: empty for everything
    // instant), scans it and runs body for the disk on port 0 until it hands in its result.
    void runWorker(const QString& diskKeys, const QString& timing, int state, const QString& overrides,
                   void (*body)(PortRunContext&), PortChannel& channel, int* reported)
    {
        const PRODUCTIONCONFIG config = DemoConfig(overrides);
        const QString soc = QStringLiteral("0x%1").arg(config.SocID, 0, 16);
        const QString disk = QStringLiteral("{\"port_id\": 1%1%2}")
                                 .arg(diskKeys.isEmpty() ? "" : ", ", diskKeys);
        const QString time = timing.isEmpty() ? QStringLiteral("\"time_scale\": 0") : timing;
        station.addResourceFile("bench.json", QStringLiteral("{%1, \"defaults\": {\"soc\": \"%2\", \"nand\": \"micron-b27b\"}, \"disks\": [%3]}")
                                                  .arg(time, soc, disk)
                                                  .toUtf8());
        ASSERT_TRUE(midinitial());
        PRODUCTIONCONFIG loaded = config;
        midLoadConfigToDLL(loaded);
        DISKLIST list{};
        midGetDiskList(list, config.ProjectCode, 0);
        ASSERT_NE(list.DiskInfo[0].PhysicalDrvName[0], 0) << "no disk on the bench";

        std::atomic<int> now{0}, max{0};
        std::atomic<bool> closing{false};
        PortRunContext context;
        context.port = 0;
        context.state = state;
        context.project = config.ProjectCode;
        Struct_Copy(context.disk, list.DiskInfo[0]);
        Struct_Copy(context.config, config);
        Struct_Copy(context.identity, config);
        context.fw = MakeFwChoice(config, config.ProjectCode, QStringLiteral("FW_Demo"));
        context.processNow = &now;
        context.processMax = &max;
        context.channel = &channel;
        context.closing = &closing;
        context.report = [reported](const PortRunContext&, int code, const QString&) {
            *reported = code;
            return true;
        };
        std::thread worker([&context, body] { body(context); });
        worker.join();
        lastMax_ = max.load();
        // A worker that handed in a result made its run record in the station's log folder, never
        // in the working folder of the test.
        if (channel.code() != MPSTATUS::RUNNING) {
            EXPECT_TRUE(QFileInfo::exists(station.path("Logs/Zentrova_Records.journal")));
        }
    }

    QString logText() const { return DebugLogText(station.path("Logs")); }

    // The end of the last progress window the worker opened.
    int lastMax_ = 0;
};

}  // namespace WorkerFixture
