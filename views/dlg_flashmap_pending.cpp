// Stand-in until the flash map lands.
#include "views/dlg_flashmap_ctl.h"

dlg_flashmap::dlg_flashmap(QWidget* parent) : QDialog(parent) {}
