// The command-line conventions every program of the station folder keeps: "--help" (or "-h") and
// "--version" print on standard output and end with 0, before anything needs a display, a
// database or a store; an unknown option, a missing value or a stray argument is an error with
// the usage on standard error, exit code 2.
#pragma once

#include <QStringList>

class QCommandLineParser;

namespace ToolCommandLine {

// "<program> Zentrova_1.0.0.36 (build 218)" and a line end.
QString VersionText(const QString& program);

// Parses arguments (arguments[0] is the program) with parser, which this adds "--help" and
// "--version" to. Returns the exit code when the program ends here (help, version, usage error),
// or -1 when it goes on. maxPositional: how many positional arguments the program takes (-1: any).
int Parse(QCommandLineParser& parser, const QStringList& arguments, int maxPositional = -1);

}  // namespace ToolCommandLine
