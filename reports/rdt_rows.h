// What the RDT results tab and the RDT result report both show, as pure functions from a disk's
// records (and its flash position map) to texts: the verdict, failure sums, DDR values and the
// rows of the per-die, factory, RDT and DDR failure lists. The tab paints the rows into its
// tables; the report pads the same cells into its fixed-width lines.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

#include "reports/result_data.h"

// One row: its cells, and its colours (invalid colours leave the default).
struct TableRow {
    QStringList cells;
    QColor background;
    QColor text;
};
using TableRows = QVector<TableRow>;

// A label and its value (summary and DDR information lines).
struct Field {
    QString label;
    QString value;
};
using Fields = QVector<Field>;

// The views and the report accept 1 to 16 channels, chip enables and LUNs; anything else (a disk
// in its boot ROM, a hostile record) has no per-die data.
constexpr int MaxGeometryCount = 16;
bool GeometryValid(const MIDMPINFO& info);

// RDT failure sums over the first aging_loop_init + SLCLOOP loops, at most 20.
struct RdtFailureSums {
    int loops = 0;
    int erase = 0;
    int program = 0;
    int read = 0;
    int rdtTotal = 0;
    int overallTotal = 0;  // rdtTotal + factorybbc
};
RdtFailureSums RdtSums(const MIDMPINFO& info);

// "%02d:%02d:%02d" with whole hours, not wrapped at 24.
QString RunTimeText(uint32_t seconds);
// The report's verdict: "FAIL", "PASS", "RUNNING" or "NO RDT".
QString ReportVerdict(const MIDMPINFO& info, int fwBase);
// "PROGRAMMER", "RDT", "FTK", or empty for any other firmware base.
QString FwStateText(int fwBase);
// Kind of an RDT defect: 2 "TLC Read" ... 7 "SLC Erase", empty otherwise.
QString DefectTypeText(int type);
// "NG" for a failed DRAM test, "OK" for a passed one, "Unfinished" otherwise.
QString DdrTestResultText(int ddrResult);

// DDR value tables.
QString DdrTypeText(int type);
QString DdrSpeedText(int speed);  // the option label of the DDR Clock configuration item
QString DdrBusWidthText(int code);
QString DdrSizeText(int code);
// "Type" ... "DDR Size", then "Eye Height" and "Eye Weight" when 1 to 8 byte lanes were trained.
Fields DdrInfoFields(const MIDMPINFO& info);

// Per-die counts, one row per logical channel, chip enable and LUN. The per-die arrays are
// indexed by physical position, so each row takes its counts at the physical channel and chip
// enable the map gives it; a position outside the 8 x 8 x 4 arrays (or with no physical
// position) shows "-".
// Cells: Phy/CH, Phy/CE, LUN, Die Bad, Factory Die Bad, Plane Bad, Factory Plane Bad, Flash Map.
// No rows when the geometry counts are out of range.
TableRows OverallDefectRows(const RESULTDATA& map, const MIDMPINFO& info);

// A list whose entries 0 and 1 both have block number 0 holds nothing.
bool DefectListEmpty(const DEFECTLIST& list);

// The entries a list section covers, always inside the 16384 entries of the list.
struct DefectRange {
    int first = 0;
    int count = 0;
};
// The first factorybbc entries.
DefectRange FactoryDefectRange(const MIDMPINFO& info);
// rdtfoundbc entries (lowered so that factorybbc plus the count stays within maxbblistc) from
// entry factorybbc + srbusedbc on; none when factorybbc exceeds maxbblistc.
DefectRange RdtDefectRange(const MIDMPINFO& info);
// rdtfoundbc lowered as above (0 when factorybbc exceeds maxbblistc).
int RdtFoundCount(const MIDMPINFO& info);

// Cells: Index (from 1), Phy/CH, Phy/CE, LUN, PLN, Bad Block Id, Flash Map.
TableRows FactoryDefectRows(const RESULTDATA& map, const DEFECTLIST& list, DefectRange range);
// Cells: Index (from 1), Phy/CH, Phy/CE, LUN, PLN, Bad Block Id, RDT Loop, Bad Type, Flash Map.
TableRows RdtDefectRows(const RESULTDATA& map, const DEFECTLIST& list, DefectRange range);
// True when an entry of the range names a channel or chip enable at or past maxCH / maxCE.
bool DefectRangeOutsideController(const MIDMPINFO& info, const DEFECTLIST& list, DefectRange range);

// Cells: Index, Address ("0x" + 16 hex digits), Expected, Actually ("0x" + 8 hex digits), for
// count failing addresses (at most 100), numbered from firstIndex.
TableRows DdrFailureRows(const MIDMPINFO& info, int firstIndex, int count);
