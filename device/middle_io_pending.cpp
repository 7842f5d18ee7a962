// Stand-ins until the device operations land.
#include "device/middle_io.h"

bool midinitial(QString*) { return true; }
bool midLoaded() { return false; }
void midLoadConfigToDLL(PRODUCTIONCONFIG&) {}
int midGetDiskList(DISKLIST&, int, int) { return 0; }
void midPowerKeep(int, const QString&) {}
