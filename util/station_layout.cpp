/*
 * Reads a station folder's Resource/layout.ini into a StationLayout, fills an installed station's
 * writable program folder from its seed entries, and publishes the chosen folders to the process.
 * of builds the layout, then prepare and apply use it. The "Current-Path" log folder is kept in a
 * mutex-guarded static, so any thread can ask for it through CurrentPathLogFolder once apply has
 * run.
 */
#include "util/station_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>

#include "util/platform.h"
#include "util/tool.h"

namespace {

std::mutex& logsMutex()
{
    static std::mutex m;
    return m;
}

// Empty: "Current-Path" follows the program folder.
QString& installedLogs()
{
    static QString folder;
    return folder;
}

// A folder the layout names, under the root the station folder was installed in.
QString UnderRoot(const QString& root, const QString& folder)
{
    // cleanPath collapses the doubled slash when root is empty and folder is absolute. For
    // example, root "/tmp/x" with "/var/lib/zentrova" gives "/tmp/x/var/lib/zentrova".
    return QDir::cleanPath(root + QLatin1Char('/') + folder);
}

// Copies a folder tree recursively, hidden entries included. Entries that are neither a folder nor
// a file are skipped, and QFile::copy fails rather than overwrite an existing target.
bool CopyEntry(const QString& from, const QString& to, QString* error)
{
    const QFileInfo info(from);
    if (info.isDir()) {
        if (!QDir().mkpath(to)) {
            *error = QStringLiteral("Cannot create %1").arg(to);
            return false;
        }
        for (const QString& name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (!CopyEntry(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name, error))
                return false;
        return true;
    }
    if (info.isFile() && !QFile::copy(from, to)) {
        *error = QStringLiteral("Cannot copy %1 to %2").arg(from, to);
        return false;
    }
    return true;
}

}  // namespace

StationLayout StationLayout::of(const QString& stationFolder)
{
    StationLayout layout;
    layout.stationFolder = QDir::cleanPath(stationFolder);
    layout.programFolder = layout.stationFolder;
    const QString file = layout.stationFolder + QStringLiteral("/Resource/layout.ini");
    const QString section = QStringLiteral("Layout");
    const QString data = Ini_ReadString(section, QStringLiteral("data_folder"), QString(), file);
    // Without the file, or without an absolute data_folder, the layout stays that of a build tree,
    // with the program folder equal to the station folder.
    if (!QFileInfo(file).isFile() || !Platform::isAbsolutePath(data))
        return layout;
    const QString installedAs = QDir::cleanPath(Ini_ReadString(section, QStringLiteral("installed_as"), QString(), file));
    QString root;
    // The root is the part of the station folder before installed_as. For example,
    // /tmp/x/opt/zentrova with /opt/zentrova gives /tmp/x; no match, or "/", leaves the root
    // empty.
    if (installedAs != QLatin1String("/") && layout.stationFolder.endsWith(installedAs))
        root = layout.stationFolder.left(layout.stationFolder.size() - installedAs.size());
    layout.installed = true;
    layout.programFolder = UnderRoot(root, data);
    const QString logs = Ini_ReadString(section, QStringLiteral("log_folder"), QString(), file);
    if (Platform::isAbsolutePath(logs))
        layout.currentPathLogs = UnderRoot(root, logs);
    // The seed list is split on ';', each entry is trimmed, and empty entries are skipped.
    for (const QString& entry : Ini_ReadString(section, QStringLiteral("seed"), QString(), file).split(QLatin1Char(';')))
        if (!entry.trimmed().isEmpty())
            layout.seed << entry.trimmed();
    return layout;
}

bool StationLayout::prepare(QString* error) const
{
    if (!installed)
        return true;
    if (!QDir().mkpath(programFolder)) {
        *error = QStringLiteral("Cannot create %1").arg(programFolder);
        return false;
    }
    // A station without any configuration starts with the demonstration one, its firmware folder
    // first: a start that fails half way leaves no configuration naming a missing folder.
    const QDir folder(programFolder);
    if (!folder.entryList({QStringLiteral("*.ini"), QStringLiteral("*.inx")}, QDir::Files).isEmpty())
        return true;
    QStringList ordered = seed;
    // Folders are moved ahead of files, keeping the seed order within each group.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [this](const QString& entry) { return QFileInfo(stationFolder + QLatin1Char('/') + entry).isDir(); });
    for (const QString& entry : ordered) {
        const QString from = stationFolder + QLatin1Char('/') + entry;
        const QString to = programFolder + QLatin1Char('/') + entry;
        // Entries missing from the station folder, or already in the program folder, are skipped,
        // so a retried start copies only what is still missing.
        if (QFileInfo::exists(from) && !QFileInfo::exists(to) && !CopyEntry(from, to, error))
            return false;
    }
    return true;
}

void StationLayout::apply() const
{
    Platform::setProgramFolder(programFolder);
    // A build tree passes an empty resource base.
    SetResourceBase(installed ? stationFolder : QString());
    std::lock_guard<std::mutex> lock(logsMutex());
    installedLogs() = currentPathLogs;
}

QString CurrentPathLogFolder()
{
    {
        std::lock_guard<std::mutex> lock(logsMutex());
        if (!installedLogs().isEmpty())
            return installedLogs();
    }
    // Before any apply, or when the layout names no log folder, the folder follows the current
    // program folder.
    return Platform::programFolder() + QStringLiteral("/Zentrova_Log");
}
