// SIGTERM, SIGINT and SIGHUP (a service stop, Ctrl+C, a closed session) close the window as the
// close button does: workers hand in their results, auto mode's file goes away. A second signal
// while that close waits ends the program at once.
#pragma once

class QWidget;

void CloseOnTerminationSignals(QWidget* window);
