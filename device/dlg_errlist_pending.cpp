// Stand-in until the Error List lands.
#include "device/dlg_errlist_ctl.h"

dlg_errlist::dlg_errlist(QWidget* parent) : QDialog(parent) {}
