// Stand-ins until the report writers land: they log that a report was due and write nothing.
// The RDT one logs the first line the real writer logs.
#include "reports/autosave.h"

#include "util/tool.h"

void AutoSave_MP_Report(const PRODUCTIONCONFIG&, int iIndex)
{
    OutputLog(QStringLiteral("[TAB_Mp] [%1] AutoSave_MP_Report (not written in this build)").arg(iIndex));
}

void AutoSave_RDT_Result(const PRODUCTIONCONFIG&, int iIndex)
{
    OutputLog(QStringLiteral("[TAB_Mp] [%1] AutoSave RDT Result").arg(iIndex));
}
