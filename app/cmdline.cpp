#include "app/cmdline.h"

#include <QDir>

#include "util/platform.h"
#include "util/program_info.h"

namespace {

QString SwitchValue(const QString& argument)
{
    return argument.section(QLatin1Char(':'), 1, 1);
}

}  // namespace

CommandLineSwitches ParseCommandLine(const QStringList& arguments, const QString& programFolder)
{
    CommandLineSwitches s;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments[i].toLower();
        if (arg.contains(QLatin1String("/barcode:"))) {
            bool ok = false;
            const int value = SwitchValue(arg).trimmed().toInt(&ok);
            if (ok)
                s.AutoMode_BarcodeState = value;
        } else if (arg.contains(QLatin1String("/auto"))) {
            s.AutoMode = 1;
        } else if (arg.contains(QLatin1String("/config:"))) {
            s.AutoCfg = SwitchValue(arg);
        } else if (arg.contains(QLatin1String("/debug"))) {
            s.DbgView = 1;
        } else if (arg.contains(QLatin1String("/mpinfo:"))) {
            const QString value = Platform::toPath(SwitchValue(arg));
            s.DbgMpinfo = value.isEmpty() ? QString()
                                          : QDir::cleanPath(QDir(programFolder).absoluteFilePath(value));
        }
    }
    return s;
}

void ApplyCommandLine(const CommandLineSwitches& switches)
{
    ProgramInfo.AutoMode_BarcodeState = switches.AutoMode_BarcodeState;
    ProgramInfo.AutoMode = switches.AutoMode;
    ProgramInfo.AutoCfg = switches.AutoCfg;
    ProgramInfo.DbgView = switches.DbgView;
    ProgramInfo.DbgMpinfo = switches.DbgMpinfo;
}
