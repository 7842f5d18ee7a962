/*
 * Shows or changes the stored device-library choice. The stream overload does the work and returns
 * the exit code. The other overload binds it to standard output and flushes before returning.
 */
#include "app/device_library_cmd.h"

#include <QFileInfo>

#include "device/middle_io.h"
#include "util/platform.h"
#include "util/tool.h"

namespace {

QString Title(const QString& choice)
{
    // Any choice other than "nvme" is titled as the simulated bench.
    return choice == QLatin1String("nvme") ? QStringLiteral("real NVMe disks") : QStringLiteral("the simulated bench");
}

QString Describe(const QString& choice)
{
    return QStringLiteral("%1: %2 (Resource/%3)").arg(choice, Title(choice), midLibraryFileOf(choice));
}

}  // namespace

int DeviceLibrary_Command(const QStringList& arguments, QTextStream& out)
{
    const QString usage = QStringLiteral("Usage: zentrova --device-library [%1]\n").arg(midLibraryChoices().join(QLatin1Char('|')));
    // More than one argument prints the usage and returns 2.
    if (arguments.size() > 1) {
        out << usage;
        return 2;
    }
    // With no argument, the stored choice is shown. A choice with no library file is reported as
    // unknown, but the exit code is still 0.
    if (arguments.isEmpty()) {
        const QString choice = midLibraryChoice();
        if (midLibraryFileOf(choice).isEmpty())
            out << "Device library: unknown \"" << choice << "\" in " << Platform::registryFile() << "\n" << usage;
        else
            out << "Device library " << Describe(choice) << "\n";
        return 0;
    }
    // " NVMe " becomes "nvme" before it is looked up.
    const QString choice = arguments.first().trimmed().toLower();
    if (midLibraryFileOf(choice).isEmpty()) {
        out << usage;
        return 2;
    }
    const QString file = ResourceFile(midLibraryFileOf(choice));
    // The library file must exist before the registry is touched, so a missing file leaves the old
    // choice in place.
    if (!QFileInfo(file).isFile()) {
        out << file << " is not in this station folder; nothing changed.\n";
        return 1;
    }
    Reg_SetItem(QLatin1String(RegKey), QLatin1String(DeviceLibraryValue), choice);
    // The value is read back to confirm the write, since Reg_SetItem returns nothing here.
    if (midLibraryChoice() != choice) {
        out << "The registry store " << Platform::registryFile() << " could not be written; nothing changed.\n";
        return 1;
    }
    out << "Device library " << Describe(choice) << ", from the station's next start.\n";
    return 0;
}

int DeviceLibrary_Command(const QStringList& arguments)
{
    QTextStream out(stdout);
    const int code = DeviceLibrary_Command(arguments, out);
    out.flush();
    return code;
}
