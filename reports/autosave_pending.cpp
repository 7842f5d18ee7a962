// Stand-in until the RDT report writer lands: it logs the first line the real writer logs and
// writes nothing.
#include "reports/autosave.h"

#include "util/tool.h"

void AutoSave_RDT_Result(const PRODUCTIONCONFIG&, int iIndex)
{
    OutputLog(QStringLiteral("[TAB_Mp] [%1] AutoSave RDT Result").arg(iIndex));
}
