// A fresh program folder with a log folder and a firmware package folder, the debug log captured,
// and builders of report records.
#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "config/config_layout.h"
#include "device/middle_struct.h"
#include "reports/mp_report.h"
#include "util/ini_store.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

// An unreadable or missing file gives an empty array, so logLines then finds no lines.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open ends only this helper, as ASSERT_TRUE returns from a void function, and the test
// goes on; an existing file is truncated.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline std::string Str(const QString& text)
{
    return text.toStdString();
}

// The instant every report of a test is written at: 2026-12-16 09:05:07.
inline QDateTime FixedNow()
{
    // Input() gives the report this as its clock, so every time it reads is this one instant.
    return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
}

// A disk in slot `slot` with its scan record and generated identity.
inline void SetDisk(MpReportInput& input, int slot, int code, const QString& model, const QString& fw,
                    const QString& driveSn, const QString& generatedSn)
{
    // The drive name follows the slot, e.g. slot 2 becomes /dev/nvme2n1; code is the port's thread
    // result and generatedSn the serial the configuration starts from.
    MpReportPort& p = input.Ports[size_t(slot)];
    p.ThreadResult = code;
    SetUtf16Field(p.DiskInfo.PhysicalDrvName, QStringLiteral("/dev/nvme%1n1").arg(slot));
    SetUtf16Field(p.DiskInfo.ModelName, model);
    SetUtf16Field(p.DiskInfo.FWVersion, fw);
    SetUtf16Field(p.DiskInfo.DrvSN, driveSn);
    SetConfigText(p.Identity.sn_begin, generatedSn);
}

// Each test runs in a fresh program folder holding FW/Pkg_A and Dbg, with the debug log written to
// a file under Dbg and not shown.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousFolder = Platform::programFolder();
        Platform::setProgramFolder(dir.path());
        // The cache is cleared after the folder changes, so no INI text read from an earlier
        // folder is reused.
        IniStore::clearCache();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("FW/Pkg_A")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Dbg")));
        ProgramInfo.DbgView = 0;
        ProgramInfo.SaveDbgLog = 1;
        // Set after DbgView and SaveDbgLog, so the log starts under the new Dbg folder.
        InitLogPath(dir.filePath(QStringLiteral("Dbg")));
    }
    void TearDown() override
    {
        // The log is closed before saving is turned off and the old program folder is put back.
        CloseDebugLog();
        ProgramInfo.SaveDbgLog = 0;
        ProgramInfo.FW_Folder.clear();
        Platform::setProgramFolder(previousFolder);
    }

    QString logFolder() const { return dir.filePath(QStringLiteral("Logs")); }
    // The same package folder Input() names as FW_Folder.
    QString cycleFile() const { return dir.filePath(QStringLiteral("FW/Pkg_A/mpreport.cyc")); }

    // The debug log's lines since the start of the test, without their time stamps and banner.
    QStringList logLines() const
    {
        // Drops a leading stamp of four digits, an underscore and a clock time.
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}_\\d{2}:\\d{2}:\\d{2} "));
        // The log file is named by today's real date, not FixedNow(), and lines are split on CRLF;
        // banner lines starting with "=====" are left out.
        const QString file = dir.filePath(QStringLiteral("Dbg/Dbg_Log/"))
                             + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log");
        QStringList lines;
        for (QString line : QString::fromUtf8(ReadBytes(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            line.remove(stamp);
            if (!line.startsWith(QLatin1String("=====")))
                lines << line;
        }
        return lines;
    }

    // A report record of the given kind and state, written at FixedNow().
    MpReportInput Input(int kind, int state, int index, const QString& templ = QString()) const
    {
        MpReportInput input;
        input.iIndex = index;
        input.Thread_State = state;
        input.Config.autosave_mp_report = kind;
        // An empty templ leaves log_mpfilename empty.
        SetConfigText(input.Config.log_mpfilename, templ);
        SetConfigText(input.Config.work_order, QStringLiteral("WO42"));
        input.Log_Folder = logFolder();
        // Given relative to the program folder, with a backslash.
        input.FW_Folder = QStringLiteral("FW\\Pkg_A");
        input.MAC = QStringLiteral("0A1B2C3D4E5F");
        input.InitTime = QStringLiteral("081500");
        input.Clock = [] { return FixedNow(); };
        return input;
    }

    // Every file below the log folder, relative to it, sorted.
    QStringList reportFiles() const
    {
        QStringList files;
        QDir root(logFolder());
        // Each folder's files come in name order, then its subfolders' contents in name order,
        // e.g. "a.csv" before "b/c.csv".
        std::function<void(const QString&)> walk = [&](const QString& rel) {
            QDir d(root.filePath(rel));
            for (const QString& f : d.entryList(QDir::Files, QDir::Name))
                files << (rel.isEmpty() ? f : rel + QLatin1Char('/') + f);
            for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                walk(rel.isEmpty() ? sub : rel + QLatin1Char('/') + sub);
        };
        // No log folder gives an empty list.
        if (root.exists())
            walk(QString());
        return files;
    }

    QTemporaryDir dir;
    QString previousFolder;
};
