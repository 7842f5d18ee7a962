// The two station folders as the build assembles them, each copied elsewhere and started as its
// own program, offscreen: each runs one auto-mode cycle of its first production state on its own
// bench (the full edition FT1, the lite edition Disk Clean), and the records tool of the same
// folder finds the eight results.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "station_fixture.h"

namespace {

struct BuiltFolder {
    const char* name;
    const char* folder;
    const char* program;
    const char* config;
    const char* firstState;  // stage name of the state the selector offers first
};

const BuiltFolder Folders[] = {
    {"Full", ZENTROVA_STATION_DIR, "zentrova", "Demo_Corvin.ini", "FT1-Do RDT"},
    {"Lite", ZENTROVA_STATION_LITE_DIR, "zentrova-lite", "Demo_Corvin.inx", "Disk Clean"},
};

// What a station writes while it runs stays behind.
bool LeftByARun(const QString& name)
{
    return name.startsWith(QLatin1String("bench.state.json")) || name == QLatin1String("Auto.dat") ||
           name == QLatin1String("Zentrova_Log") || name == QLatin1String("Logs");
}

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (LeftByARun(entry.fileName()))
            continue;
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            CopyFolder(entry.filePath(), target);
        else
            ASSERT_TRUE(QFile::copy(entry.filePath(), target)) << qPrintable(entry.filePath());
    }
}

// Runs a program of the copied folder to its end (bounded); returns its standard output.
QString RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env, int* exitCode)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished(5000);
        *exitCode = -1;
        return QString::fromLocal8Bit(p.readAllStandardError());
    }
    *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

class StationFolders : public ::testing::TestWithParam<BuiltFolder> {};

TEST_P(StationFolders, StartAndRunOneAutoCycleOnTheirBench)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the station starts only with administrator rights (run the tests as root)";
    const BuiltFolder& built = GetParam();
    QTemporaryDir temp;
    const QString station = temp.filePath(QStringLiteral("station"));
    CopyFolder(QString::fromLocal8Bit(built.folder), station);
    if (HasFatalFailure())
        return;
    // The full edition's demonstration logs to the machine's fixed folder; keep them here.
    const QString config = station + QLatin1Char('/') + QLatin1String(built.config);
    if (QString::fromLatin1(built.config).endsWith(QLatin1String(".ini"))) {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        text.replace("log_folder = Fixed-Path", "log_folder = Logs");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZENTROVA_REGISTRY"), temp.filePath(QStringLiteral("registry.ini")));
    env.insert(QStringLiteral("AUTO_TIMEOUT"), QStringLiteral("60"));
    env.remove(QStringLiteral("ZENTROVA_BENCH"));
    int code = 0;
    QString output = RunTool(station + QStringLiteral("/zentrova-bench"), {QStringLiteral("scale"), QStringLiteral("0")}, env, &code);
    ASSERT_EQ(code, 0) << qPrintable(output);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(station + QLatin1Char('/') + QLatin1String(built.program), {QStringLiteral("/auto")});
    ASSERT_TRUE(program.waitForStarted(10000));
    output = RunTool(QStringLiteral("sh"), {QStringLiteral(ZENTROVA_AUTO_CONTROLLER), station, QStringLiteral("1")}, env, &code);
    EXPECT_EQ(code, 0) << qPrintable(output);

    // The run's records reach the records database while the station runs.
    const QString expected = QStringLiteral("%1,%2,8,8,0").arg(QLatin1String(built.firstState), QLatin1String(built.config));
    QString yield;
    StationFixture::waitFor(
        [&] {
            yield = RunTool(station + QStringLiteral("/zentrova-records"),
                        {QStringLiteral("yield"), QStringLiteral("--today"), QStringLiteral("--by"), QStringLiteral("state,config"),
                         QStringLiteral("--csv")},
                        env, &code);
            return yield.contains(expected);
        },
        15000);
    EXPECT_TRUE(yield.contains(expected)) << qPrintable(yield);

    // SIGTERM (a service stop) closes the station as its close button does: auto mode's file goes.
    ASSERT_TRUE(QFileInfo::exists(station + QStringLiteral("/Auto.dat")));
    program.terminate();
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "SIGTERM did not end the station";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(station + QStringLiteral("/Auto.dat")));
}

INSTANTIATE_TEST_SUITE_P(Built, StationFolders, ::testing::ValuesIn(Folders),
                         [](const ::testing::TestParamInfo<BuiltFolder>& info) { return std::string(info.param.name); });

}  // namespace
