// Entry point: program folder, command line, main window, event loop.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

#include "app/close_on_signal.h"
#include "app/cmdline.h"
#include "app/device_library_cmd.h"
#include "app/dlg_main_ctl.h"
#include "app/dlg_passwd_ctl.h"
#include "util/msgbox.h"
#include "util/platform.h"
#include "util/station_layout.h"

int main(int argc, char* argv[])
{
    // Setting a password is a terminal command: it needs no window, so no display either.
    if (argc > 1 && std::strcmp(argv[1], "--set-password") == 0) {
        QCoreApplication app(argc, argv);
        StationLayout::of(QDir(QCoreApplication::applicationDirPath()).absolutePath()).apply();
        return Passwd_SetCommand(QCoreApplication::arguments().mid(2));
    }
    // Switching between the simulated bench and real disks is a terminal command too.
    if (argc > 1 && std::strcmp(argv[1], "--device-library") == 0) {
        QCoreApplication app(argc, argv);
        StationLayout::of(QDir(QCoreApplication::applicationDirPath()).absolutePath()).apply();
        return DeviceLibrary_Command(QCoreApplication::arguments().mid(2));
    }

    // --help, --version and a mistyped option are answered before the display is opened.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineAnswer answer = CheckCommandLine(arguments);
    if (answer.action != CommandLineAnswer::Run) {
        std::fputs(answer.text.toLocal8Bit().constData(), answer.action == CommandLineAnswer::Print ? stdout : stderr);
        return answer.exitCode;
    }

    QApplication app(argc, argv);
    // A station folder installed by a package is read-only: the station works in its data folder.
    const StationLayout layout = StationLayout::of(QDir(QCoreApplication::applicationDirPath()).absolutePath());
    QString error;
    if (!layout.prepare(&error)) {
        MsgBox::critical(nullptr, error);
        return 1;
    }
    layout.apply();
    ApplyCommandLine(ParseCommandLine(QCoreApplication::arguments(), Platform::programFolder()));

    MainWindow window;
    if (window.StartupEnded())
        return window.StartupExitCode();
    window.show();
    CloseOnTerminationSignals(&window);
    CloseOnExit(&window);
    const int code = app.exec();
    ForgetWindowAtExit();
    return code;
}
