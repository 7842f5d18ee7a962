// Trace and daily debug log. The log file is the only state of the Tool module: it is opened by
// a configuration load (InitLogPath) and written by every thread, one whole line at a time.
#include "util/tool.h"

#include <QDateTime>
#include <QFile>
#include <memory>
#include <mutex>

#include "util/platform.h"
#include "util/station_layout.h"
#include "util/program_info.h"

namespace {

struct DebugLog {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
};

DebugLog& debugLog()
{
    static DebugLog log;
    return log;
}

QString resolveLogFolder(const QString& setting)
{
    if (setting == QLatin1String("Current-Path"))
        return CurrentPathLogFolder();
    if (setting == QLatin1String("Fixed-Path"))
        return QStringLiteral("/var/log/Zentrova_Log");
    if (setting.isEmpty())
        return Platform::programFolder();
    if (Platform::isAbsolutePath(setting))
        return setting;
    QString relative = Platform::toPath(setting);
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);  // "\Logs" would give a doubled separator
    return Platform::programFolder() + QLatin1Char('/') + relative;
}

}  // namespace

QString DebugLogBanner()
{
    return QString(49, QLatin1Char('='))
           + QStringLiteral("%1-%2-Mode:%3")
                 .arg(QLatin1String(Project_Title), QLatin1String(Build_Ver))
                 .arg(Quillet_Mode ? 1 : 0)
           + QString(51, QLatin1Char('='));
}

void OutputLog(const QString& message)
{
    if (ProgramInfo.DbgView == 1)
        Platform::debugOutput(QStringLiteral("[QV] ") + message);
    if (ProgramInfo.SaveDbgLog != 1)
        return;
    DebugLog& log = debugLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (!log.file)
        return;  // no configuration has opened the log yet
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("MMdd_HH:mm:ss")) + QLatin1Char(' ')
                         + message + QStringLiteral("\r\n");
    // The file is unbuffered: one write per line, appended whole.
    log.file->write(line.toUtf8());
}

void PortLog(int port, const QString& text)
{
    OutputLog(QStringLiteral("[%1] ").arg(port) + text);
}

QString InitLogPath(const QString& setting, bool* ok, QString* why)
{
    if (ok)
        *ok = true;
    const QString folder = resolveLogFolder(setting);
    DebugLog& log = debugLog();
    if (ProgramInfo.SaveDbgLog != 1) {
        // A configuration without the debug log: the file of an earlier one is not written again.
        CloseDebugLog();
        return folder;
    }

    // The log folder may be shared with other users: no link below it is followed, and a folder
    // that another user could change is not written at all.
    const QString dbgFolder = folder + QStringLiteral("/Dbg_Log");
    QString reason;
    bool opened = Platform::makeFoldersBelow(folder, QStringLiteral("Dbg_Log"), &reason);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.file.reset();
        if (opened) {
            const QString name = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log");
            const int fd = Platform::openNoFollow(dbgFolder + QLatin1Char('/') + name, Platform::OpenFor::Append, &reason);
            auto file = std::make_unique<QFile>();
            opened = fd >= 0 && file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                                           QFileDevice::AutoCloseHandle);
            if (opened)
                log.file = std::move(file);
        }
    }
    if (!opened) {
        if (ok)
            *ok = false;
        if (why)
            *why = reason;
        return folder;
    }
    OutputLog(DebugLogBanner());
    return folder;
}

void CloseDebugLog()
{
    DebugLog& log = debugLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.file.reset();
}
