/*
 * Turns the process arguments into station switches and decides, before any window exists, whether
 * to print usage or version, refuse, or run. ParseCommandLine matches each argument against the
 * switches. CheckCommandLine reuses it only for its list of unmatched arguments. ApplyCommandLine
 * copies a parsed result into the shared ProgramInfo.
 */
#include "app/cmdline.h"

#include <QDir>
#include <QFileInfo>

#include "util/platform.h"
#include "util/program_info.h"

namespace {

// With no ':' the result is empty. For "/barcode: 1 " it is " 1 ", which the caller trims.
QString SwitchValue(const QString& argument)
{
    return argument.section(QLatin1Char(':'), 1, 1);
}

}  // namespace

CommandLineSwitches ParseCommandLine(const QStringList& arguments, const QString& programFolder)
{
    CommandLineSwitches s;
    for (int i = 1; i < arguments.size(); ++i) {
        // Matching and values use the lower-cased copy, so "/Config:Line3.INI" gives "line3.ini".
        const QString arg = arguments[i].toLower();
        if (arg.contains(QLatin1String("/barcode:"))) {
            bool ok = false;
            // "/barcode:1" gives 1, and any other whole number such as 5 is kept as it is.
            // "/barcode:x" fails toInt and leaves the state at -1.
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
            // A relative value is resolved against the program folder and cleaned: folder
            // "/opt/st" with "data/../mp.bin" gives "/opt/st/mp.bin". An absolute value stays
            // absolute.
            s.DbgMpinfo = value.isEmpty() ? QString()
                                          : QDir::cleanPath(QDir(programFolder).absoluteFilePath(value));
        } else {
            // The original argument is kept, not the lower-cased one, so the error message shows
            // what was typed.
            s.unknown << arguments[i];
        }
    }
    return s;
}

QString CommandLineUsage(const QString& program)
{
    // The configuration extension shown in the usage follows Quillet_Mode.
    const QString config = Quillet_Mode ? QStringLiteral("inx") : QStringLiteral("ini");
    return QStringLiteral(
               "Usage: %1 [/auto] [/barcode:0|1] [/config:<file>.%2] [/debug] [/mpinfo:<file>]\n"
               "       %1 --set-password engineer|administrator\n"
               "       %1 --device-library [bench|nvme]\n"
               "       %1 --help | --version\n"
               "\n"
               "  /auto              auto mode: another program starts each cycle through Auto.dat\n"
               "  /barcode:0|1       barcodes forced off or on (1: they come through Auto.dat); the box is locked\n"
               "  /config:<file>     the configuration selected at start-up\n"
               "  /debug             trace lines, prefixed \"[QV] \", on standard error\n"
               "  /mpinfo:<file>     a file under the station folder handed to the device library\n"
               "  --set-password     sets the Engineer or Administrator password (asked on the terminal)\n"
               "  --device-library   shows or sets the device library of the next start\n"
               "  --help, -h         this text\n"
               "  --version          the station's version\n"
               "Switches are found in any case, anywhere in an argument. The station needs a display and\n"
               "administrator rights; --set-password, --device-library, --help and --version need neither.\n")
        .arg(program, config);
}

CommandLineAnswer CheckCommandLine(const QStringList& arguments)
{
    // An empty argument list falls back to the name "zentrova". Folders are stripped, so
    // "/opt/st/zentrova" prints as "zentrova".
    const QString program = QFileInfo(arguments.value(0, QStringLiteral("zentrova"))).fileName();
    CommandLineAnswer answer;
    const QStringList rest = arguments.mid(1);
    // Unlike switches, these match only whole arguments. Help wins over version and over any
    // unknown argument.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        answer.action = CommandLineAnswer::Print;
        answer.text = CommandLineUsage(program);
        return answer;
    }
    if (rest.contains(QLatin1String("--version"))) {
        answer.action = CommandLineAnswer::Print;
        answer.text = QStringLiteral("%1 %2 (build %3%4)\n")
                          .arg(program, QLatin1String(Project_Title), QLatin1String(Build_Ver),
                               Quillet_Mode ? QStringLiteral(", lite edition") : QString());
        return answer;
    }
    // The switches' values do not matter here: only whether every argument holds one.
    const QStringList unknown = ParseCommandLine(arguments, QString()).unknown;
    if (!unknown.isEmpty()) {
        answer.action = CommandLineAnswer::Refuse;
        answer.exitCode = 2;
        // Only the first unknown argument is named, followed by the full usage.
        answer.text = QStringLiteral("%1: unknown option \"%2\"\n").arg(program, unknown.first()) + CommandLineUsage(program);
    }
    // With no unknown argument, the answer keeps its defaults: Run with exit code 0.
    return answer;
}

void ApplyCommandLine(const CommandLineSwitches& switches)
{
    // Every field is overwritten, so an absent switch resets its ProgramInfo value to the default
    // (-1, 0 or empty).
    ProgramInfo.AutoMode_BarcodeState = switches.AutoMode_BarcodeState;
    ProgramInfo.AutoMode = switches.AutoMode;
    ProgramInfo.AutoCfg = switches.AutoCfg;
    ProgramInfo.DbgView = switches.DbgView;
    ProgramInfo.DbgMpinfo = switches.DbgMpinfo;
}
