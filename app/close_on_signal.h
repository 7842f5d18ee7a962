// SIGTERM, SIGINT and SIGHUP (a service stop, Ctrl+C, a closed session) close the window as the
// close button does: workers hand in their results, auto mode's file goes away. A second signal
// while that close waits ends the program at once.
#pragma once

class MainWindow;
class QWidget;

void CloseOnTerminationSignals(QWidget* window);

// A lost display (the X server ended, its connection broke) makes Qt end the process with exit(1)
// from inside the event loop: the static destructors would then run under the workers of a run
// and the report thread (a crash), and the run's results, the selections and auto mode's file
// would be left as they were. While `window` lives (until ForgetWindowAtExit), Qt's message that
// the connection broke first makes the station do what the window's close does, then end with
// Qt's code for it (1), without the static destructors.
void CloseOnExit(MainWindow* window);
void ForgetWindowAtExit();
