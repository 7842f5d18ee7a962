// The firmware version scan of an image (FindFWVersionFromFWBin over the bytes already read): any
// bytes give no version or one of the documented form, which is found again in a file holding it.
#include <QRegularExpression>

#include "fuzz_check.h"
#include "production/middle_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString version = FindFWVersionInBytes(bytes);
    if (version.isEmpty())
        return 0;
    static const QRegularExpression form(QStringLiteral("^\\w\\.\\w*\\.\\w*\\.\\w*$"));
    FUZZ_CHECK(form.match(version).hasMatch());
    FUZZ_CHECK(FindFWVersionInBytes(QByteArray(64, '\xA5') + "r" + version.toLatin1() + QByteArray(64, '\xA5')) ==
               version);
    return 0;
}
