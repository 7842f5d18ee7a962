#include "app/close_on_signal.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/dlg_main_ctl.h"
#include "util/tool.h"

namespace {

int g_pipe[2] = {-1, -1};
const int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: the window thread does the rest when the byte arrives. The
// default action comes back first, so a second signal is not caught.
void OnSignal(int number)
{
    const int saved = errno;
    std::signal(number, SIG_DFL);
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

MainWindow* g_exitWindow = nullptr;  // window thread only
QtMessageHandler g_previousHandler = nullptr;

// Qt says "The X11 connection broke ..." on the window thread just before it calls exit(1) (from
// its event processing, or from Xlib's handler of a fatal I/O error): the last moment at which
// the window and everything the workers use still exist.
void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    QCoreApplication* app = QCoreApplication::instance();
    MainWindow* window = g_exitWindow;
    if (!window || !app || QThread::currentThread() != app->thread() ||
        !message.startsWith(QLatin1String("The X11 connection broke")))
        return;
    g_exitWindow = nullptr;
    OutputLog(QStringLiteral("[Main] The display is gone (%1): closing as the window does").arg(message));
    window->FinishClose();
    std::fflush(nullptr);
    // Qt's exit code for a lost display; the static destructors, which would run under the
    // report thread, must not.
    std::_Exit(1);
}

}  // namespace

void CloseOnExit(MainWindow* window)
{
    if (!g_exitWindow && window) {
        QtMessageHandler previous = qInstallMessageHandler(OnMessage);
        if (previous != OnMessage)
            g_previousHandler = previous;
    }
    g_exitWindow = window;
}

void ForgetWindowAtExit()
{
    g_exitWindow = nullptr;
}

void CloseOnTerminationSignals(QWidget* window)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1) {
        }
        notifier->setEnabled(false);
        // For every other signal the defaults come back too: the close may wait for a run.
        for (int number : Signals)
            std::signal(number, SIG_DFL);
        if (window->close())
            QApplication::quit();  // also ends a message box's loop that may be open
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Signals)
        ::sigaction(number, &action, nullptr);
}
