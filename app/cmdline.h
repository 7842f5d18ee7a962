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
};

// arguments[0] is the program path; every later argument is lower-cased and tested against
// "/barcode:", "/auto", "/config:", "/debug" and "/mpinfo:" in that order; the first switch found
// anywhere in the argument takes it. A value is the text between the first and the second ':'.
// The program path is not tested: on this platform it is written with '/', so a station installed
// under a folder such as /opt/automation would otherwise start in auto mode.
// A "/barcode:" value that is not a whole number leaves the barcode state at -1 (no switch), so a
// mistyped value never locks the barcode box. An empty "/mpinfo:" value names no file.
CommandLineSwitches ParseCommandLine(const QStringList& arguments, const QString& programFolder);

// Copies the switches into ProgramInfo.
void ApplyCommandLine(const CommandLineSwitches& switches);
