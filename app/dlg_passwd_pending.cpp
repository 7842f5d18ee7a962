// Stand-in until the login dialog lands: a dialog that changes nothing.
#include "app/dlg_passwd_ctl.h"

dlg_passwd::dlg_passwd(QWidget* parent) : QDialog(parent) {}

int Passwd_SetCommand(const QStringList&) { return 1; }
