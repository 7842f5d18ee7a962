// Stand-in until the port-mapping dialog lands.
#include "config/dlg_portmap_ctl.h"

dlg_portmap::dlg_portmap(QWidget* parent) : QDialog(parent) {}
