// Stand-in until the production report writer lands: it logs that a report was due and writes
// nothing.
#include "reports/autosave.h"

#include "util/tool.h"

void AutoSave_MP_Report(MainWindow&, int iIndex)
{
    OutputLog(QStringLiteral("[TAB_Mp] [%1] AutoSave_MP_Report (not written in this build)").arg(iIndex));
}
