/*
 * Builds paths under the program folder and finds files in the Resource folder below a resource
 * base that tests can move elsewhere. That base is the file's only shared state, and one mutex
 * guards every read and write of it.
 */
#include "util/tool.h"

#include <mutex>

#include "util/platform.h"

namespace {

std::mutex& baseMutex()
{
    static std::mutex m;
    return m;
}

// Empty: the resource base follows the program folder.
QString& resourceBase()
{
    static QString base;
    return base;
}

}  // namespace

QString Getfullpath(const QString& folder, const QString& file)
{
    QString path = Platform::programFolder();
    if (!folder.isEmpty())
        path += QLatin1Char('/') + Platform::toPath(folder);
    if (!file.isEmpty())
        path += QLatin1Char('/') + Platform::toPath(file);
    return path;
}

QString ResourceFile(const QString& name)
{
    // The base is copied under the lock, so the file lookup below runs without holding it and a
    // SetResourceBase call made meanwhile cannot change the copy.
    QString base;
    {
        std::lock_guard<std::mutex> lock(baseMutex());
        base = resourceBase();
    }
    if (base.isEmpty())
        base = Platform::programFolder();
    return Platform::findFileCaseInsensitive(base + QStringLiteral("/Resource/") + Platform::toPath(name));
}

void SetResourceBase(const QString& folder)
{
    std::lock_guard<std::mutex> lock(baseMutex());
    resourceBase() = folder;
}
