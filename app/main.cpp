// Entry point: program folder, command line, main window, event loop.
#include <QApplication>
#include <QDir>

#include "app/cmdline.h"
#include "app/dlg_main_ctl.h"
#include "app/dlg_passwd_ctl.h"
#include "util/platform.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Platform::setProgramFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath());

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && arguments[1] == QLatin1String("--set-password"))
        return Passwd_SetCommand(arguments.mid(2));

    ApplyCommandLine(ParseCommandLine(arguments, Platform::programFolder()));

    MainWindow window;
    if (window.StartupEnded())
        return window.StartupExitCode();
    window.show();
    return app.exec();
}
