// "zentrova --device-library [bench|nvme]": shows or switches the device library the station
// loads at its next start (the registry value device_library). Needs no display.
#pragma once

#include <QStringList>
#include <QTextStream>

// arguments: what follows the switch. Returns the process exit code: 0 done (or shown), 1 not
// possible (the library file is missing, the registry store cannot be written), 2 usage.
int DeviceLibrary_Command(const QStringList& arguments, QTextStream& out);
int DeviceLibrary_Command(const QStringList& arguments);
