// What the RDT results tab shows, as pure functions from the disk's records: the summary texts by
// label, the verdict with its style, the table layouts and the cycle rows. The per-die, factory,
// RDT and DDR rows are shared with the RDT result report (reports/rdt_rows.h).
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include "reports/rdt_rows.h"
#include "views/table_view.h"

struct RdtSummaryTexts {
    bool filled = false;                         // false: geometry out of range, labels stay empty
    QVector<QPair<QString, QString>> values;     // value label object name, text
    QString verdict;
    QString verdictStyle;
    int computedTotal = 0;  // the overall total as summed here
    bool totalDiffers = false;  // it differs from the device's own tldfcnt
};
// The tab's verdict differs from the report's: a failed DRAM test counts only once the RDT ended.
RdtSummaryTexts SummaryRDT(int fwBase, const MIDMPINFO& info);
// Every value label the summary writes, in the order it writes them.
const QVector<QString>& SummaryLabelNames();

TableLayout OverallLayout(bool corvin);
extern const TableLayout FactoryLayout;
extern const TableLayout RdtLayout;
extern const TableLayout CycleLayout;
extern const TableLayout DdrReportLayout;

// "mode", "Loop", "Defect" for each of the first aging_loop_init + SLCLOOP loops (at most 20),
// SLC loops first, each kind numbered from 1.
TableRows CycleRows(const MIDMPINFO& info);

// The tab's tables (cells without the empty last column). Empty when the geometry is out of
// range; the factory and RDT tables also when an entry names a channel or chip enable outside the
// controller, the RDT table when the list sizes are impossible.
TableRows ResultOverallRows(const RESULTDATA& map, const MIDMPINFO& info);
TableRows ResultFactoryRows(const RESULTDATA& map, const MIDMPINFO& info, const DEFECTLIST& list);
TableRows ResultRdtRows(const RESULTDATA& map, const MIDMPINFO& info, const DEFECTLIST& list);
TableRows ResultDdrRows(const MIDMPINFO& info);
