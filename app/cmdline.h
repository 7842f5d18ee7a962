// The station's command-line switches.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLineSwitches {
    int AutoMode_BarcodeState = -1;  // "/barcode:<n>"; -1 when absent or not a whole number
    int AutoMode = 0;                // "/auto"
    QString AutoCfg;                 // "/config:<file name>", lower case
    int DbgView = 0;                 // "/debug"
    QString DbgMpinfo;               // "/mpinfo:<file>", made absolute against the program folder
    QStringList unknown;             // arguments that hold none of the switches
};

// arguments[0] is the program path; every later argument is lower-cased and tested against
// "/barcode:", "/auto", "/config:", "/debug" and "/mpinfo:" in that order; the first switch found
// anywhere in the argument takes it. A value is the text between the first and the second ':'.
// The program path is not tested: on this platform it is written with '/', so a station installed
// under a folder such as /opt/automation would otherwise start in auto mode.
// A "/barcode:" value that is not a whole number leaves the barcode state at -1 (no switch), so a
// mistyped value never locks the barcode box. An empty "/mpinfo:" value names no file. An argument
// that holds no switch is listed in `unknown` (the station takes no other argument: a mistyped
// "/confg:Line3.ini" must not start the line on another configuration).
CommandLineSwitches ParseCommandLine(const QStringList& arguments, const QString& programFolder);

// What the command line asks for before any window is made (so none of it needs a display):
// "--help" or "-h" prints the usage and "--version" the version on standard output (exit 0); an
// argument that is neither one of these nor a switch is an error with the usage on standard error
// (exit 2). Run: the window starts. The terminal commands (--set-password, --device-library) are
// taken before this.
struct CommandLineAnswer {
    enum Action { Run, Print, Refuse } action = Run;
    QString text;  // what to print (Print: standard output, Refuse: standard error)
    int exitCode = 0;
};
CommandLineAnswer CheckCommandLine(const QStringList& arguments);

// The usage of the station program named by arguments[0]'s file name.
QString CommandLineUsage(const QString& program);

// Copies the switches into ProgramInfo.
void ApplyCommandLine(const CommandLineSwitches& switches);
