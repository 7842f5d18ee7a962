/*
 * Turns the disk's RDT record into the texts and rows of the results tab. SummaryRDT pairs each
 * label name from SummaryLabelNames with a value text by position and chooses a verdict from the
 * flags, the DRAM result and the firmware base. The table builders first check the geometry and
 * the defect-list bounds, then hand off to the shared row builders of the RDT report, returning no
 * rows when a check fails.
 */
#include "views/result_rows.h"

namespace {

// Caps the cycle rows, and with them the indices read from loopec, at 20.
constexpr int LoopSlots = 20;
// Caps the DDR failure rows at 100 whatever ddr_failed_cnt says.
constexpr int DdrSlots = 100;

// Every layout below except the cycle and DDR ones builds its columns here, so they share its
// alignment flag; width and hidden default to 0 and false.
TableColumn Centred(const char* header, int width = 0, bool hidden = false)
{
    return {QLatin1String(header), width, true, hidden};
}

QString Num(int n)
{
    return QString::number(n);
}

}  // namespace

const QVector<QString>& SummaryLabelNames()
{
    // Order matters: SummaryRDT pairs entry i with text i, so both lists must keep the same 15
    // entries in the same order, and each name must also appear in the tab's label lookup.
    static const QVector<QString> names = {
        QStringLiteral("result_tlc_loop"),         QStringLiteral("result_tlc_th"),
        QStringLiteral("result_slc_loop"),         QStringLiteral("result_slc_th"),
        QStringLiteral("result_rdt_runtime"),      QStringLiteral("result_rdt_maxtemp"),
        QStringLiteral("result_rdt_erasefail"),    QStringLiteral("result_rdt_progfail"),
        QStringLiteral("result_rdt_readfail"),     QStringLiteral("result_rdt_totaldefect"),
        QStringLiteral("result_factorydefect"),    QStringLiteral("result_overall_totaldefect"),
        QStringLiteral("result_failblockth"),      QStringLiteral("result_overall_ddrfail"),
        QStringLiteral("result_overall_ddrresult"),
    };
    return names;
}

RdtSummaryTexts SummaryRDT(int fwBase, const MIDMPINFO& info)
{
    RdtSummaryTexts s;
    // Bad geometry leaves filled false and values empty, which the tab treats as "clear the
    // summary".
    if (!GeometryValid(info))
        return s;
    s.filled = true;
    const RdtFailureSums sums = RdtSums(info);
    // A zero NAND temperature shows only the SoC value; otherwise both are shown, e.g. 45 and 60
    // give "Soc:  45 | Flash:  60".
    const QString temperature =
        info.max_nand_temperature == 0
            ? Num(info.max_soc_temperature)
            : QString::asprintf("Soc: %3d | Flash: %3d", info.max_soc_temperature, info.max_nand_temperature);
    const QVector<QString> texts = {
        Num(info.aging_loop_init), Num(info.aging_ecc_threshold), Num(info.SLCLOOP),  Num(info.SLCECC),
        RunTimeText(info.aging_time), temperature,              Num(sums.erase),     Num(sums.program),
        Num(sums.read),             Num(sums.rdtTotal),        Num(info.factorybbc), Num(sums.overallTotal),
        Num(info.maxdefectsperdie), Num(info.ddr_failed_cnt),   DdrTestResultText(info.ddr_result),
    };
    const QVector<QString>& names = SummaryLabelNames();
    for (int i = 0; i < names.size(); ++i)
        s.values.append({names[i], texts[i]});
    s.computedTotal = sums.overallTotal;
    // tldfcnt is the device's own total; the difference is only reported, never corrected.
    s.totalDiffers = sums.overallTotal != info.tldfcnt;

    const QString red = QStringLiteral("font:bold 28px Arial;color:red;");
    // The checks run in order: with flags 3, a DDR result of 1 fails first, then an
    // opencarderrcode of 17 fails, otherwise it passes; without flags 3 an RDT firmware base reads
    // as RUNNING and any other base as NO RDT.
    if (info.flags == 3 && info.ddr_result == 1) {
        s.verdict = QStringLiteral("FAIL");
        s.verdictStyle = red;
    } else if (info.flags == 3 && info.opencarderrcode == 17) {
        s.verdict = QStringLiteral("FAIL");
        s.verdictStyle = red;
    } else if (info.flags == 3) {
        s.verdict = QStringLiteral("PASS");
        s.verdictStyle = QStringLiteral("font:bold 28px Arial;color:green;");
    } else if (fwBase == FWBASE::RDT) {
        s.verdict = QStringLiteral("RUNNING");
        s.verdictStyle = QStringLiteral("font:bold 28px Arial;color:rgb(5, 184, 204);");
    } else {
        s.verdict = QStringLiteral("NO RDT");
        s.verdictStyle = QStringLiteral("font:bold 28px Arial;color:gray;");
    }
    return s;
}

TableLayout OverallLayout(bool corvin)
{
    // Both plane columns are hidden for every project but Corvin; the trailing empty header gives
    // the table a last column to fill.
    return {Centred("Phy/CH"),    Centred("Phy/CE"),
            Centred("LUN"),       Centred("Die Bad"),
            Centred("Factory Die Bad"), Centred("Plane Bad", 0, !corvin),
            Centred("Factory Plane Bad", 0, !corvin), Centred("Flash Map"),
            Centred("")};
}

const TableLayout FactoryLayout = {Centred("Index", 60), Centred("Phy/CH"),       Centred("Phy/CE"),
                                   Centred("LUN"),       Centred("PLN"),          Centred("Bad Block Id"),
                                   Centred("Flash Map"), Centred("")};

const TableLayout RdtLayout = {Centred("Index", 60),       Centred("Phy/CH", 60),   Centred("Phy/CE", 60),
                               Centred("LUN", 60),         Centred("PLN", 60),      Centred("Bad Block Id", 85),
                               Centred("RDT Loop", 85),    Centred("Bad Type", 85), Centred("Flash Map", 85),
                               Centred("")};

// These columns use TableColumn's defaults, with no width and none hidden.
const TableLayout CycleLayout = {{QStringLiteral("mode")}, {QStringLiteral("Loop")}, {QStringLiteral("Defect")}};

const TableLayout DdrReportLayout = {{QStringLiteral("Index"), 85},
                                     {QStringLiteral("Address"), 300},
                                     {QStringLiteral("Expected"), 150},
                                     {QStringLiteral("Actually"), 150}};

TableRows CycleRows(const MIDMPINFO& info)
{
    TableRows rows;
    if (!GeometryValid(info))
        return rows;
    // E.g. SLCLOOP 3 and aging_loop_init 5 give 8 rows: SLC 1 to 3, then TLC 1 to 5, with Defect
    // taken from loopec[0] to loopec[7]; a sum of 25 is cut to 20.
    const int loops = qMin(int(info.aging_loop_init) + int(info.SLCLOOP), LoopSlots);
    for (int i = 0; i < loops; ++i) {
        const bool slc = i < info.SLCLOOP;
        rows.append({{slc ? QStringLiteral("SLC") : QStringLiteral("TLC"), Num(slc ? i + 1 : i - info.SLCLOOP + 1),
                      Num(info.loopec[i])},
                     QColor(),
                     QColor()});
    }
    return rows;
}

TableRows ResultOverallRows(const RESULTDATA& map, const MIDMPINFO& info)
{
    // Adds no check of its own; OverallDefectRows is given the record as it stands.
    return OverallDefectRows(map, info);
}

TableRows ResultFactoryRows(const RESULTDATA& map, const MIDMPINFO& info, const DEFECTLIST& list)
{
    if (!GeometryValid(info))
        return {};
    const DefectRange range = FactoryDefectRange(info);
    // One entry naming a channel or chip enable beyond the controller empties the whole table
    // rather than dropping that entry.
    if (DefectRangeOutsideController(info, list, range))
        return {};
    return FactoryDefectRows(map, list, range);
}

TableRows ResultRdtRows(const RESULTDATA& map, const MIDMPINFO& info, const DEFECTLIST& list)
{
    // The same list-size conditions guard the rdtfoundbc update in the tab, which runs just before
    // these rows are built.
    if (!GeometryValid(info) || info.maxbblistc > DEFECTLIST_ENTRIES || info.factorybbc > info.maxbblistc)
        return {};
    const DefectRange range = RdtDefectRange(info);
    if (DefectRangeOutsideController(info, list, range))
        return {};
    return RdtDefectRows(map, list, range);
}

TableRows ResultDdrRows(const MIDMPINFO& info)
{
    if (!GeometryValid(info))
        return {};
    // The failure count is capped at 100 rows, so a larger ddr_failed_cnt still shows only 100.
    return DdrFailureRows(info, 1, qMin(int(info.ddr_failed_cnt), DdrSlots));
}
