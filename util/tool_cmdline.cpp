#include "util/tool_cmdline.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

#include "util/program_info.h"

namespace ToolCommandLine {

QString VersionText(const QString& program)
{
    return QStringLiteral("%1 %2 (build %3)\n").arg(program, QLatin1String(Project_Title), QLatin1String(Build_Ver));
}

int Parse(QCommandLineParser& parser, const QStringList& arguments, int maxPositional)
{
    const QString program = QFileInfo(arguments.value(0)).fileName();
    // Not QCommandLineParser's own help and version options: process() ends an unknown option
    // with 1, and its version text would not name the build.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This text."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("The program's version."));
    parser.addOption(help);
    parser.addOption(version);
    auto usageError = [&](const QString& why) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.toLocal8Bit().constData(), why.toLocal8Bit().constData(),
                     parser.helpText().toLocal8Bit().constData());
        return 2;
    };
    const bool parsed = parser.parse(arguments);
    // Help and version win over any other mistake on the line, as users expect of them.
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs(VersionText(program).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed)
        return usageError(parser.errorText());
    if (maxPositional >= 0 && parser.positionalArguments().size() > maxPositional)
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().value(maxPositional)));
    return -1;
}

}  // namespace ToolCommandLine
