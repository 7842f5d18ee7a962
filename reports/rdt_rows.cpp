/*
 * Turns an RDT scan's MIDMPINFO and defect list into the summary values and table rows that the
 * report shows. Counts and ranges read from the device are clamped to the array sizes before
 * anything is indexed: 20 loop slots, 100 DDR slots, the [8][8][4] die arrays and
 * DEFECTLIST_ENTRIES. Each row resolves its logical channel and chip enable to position texts and
 * a name through the RESULTDATA map, and these lookups are cached per list.
 */
#include "reports/rdt_rows.h"

#include <array>
#include <bitset>

#include "config/config_layout.h"

namespace {

// RdtSums never sums more loops than this.
constexpr int LoopSlots = 20;
constexpr int DdrSlots = 100;
constexpr int ArrayChannels = 8;  // the per-die arrays are [8][8][4]
constexpr int ArrayChipEnables = 8;
constexpr int ArrayLuns = 4;

// Position texts of the logical positions a list names, each formatted once.
class PositionCache {
public:
    // Holds the map by reference, so the cache must not outlive it.
    explicit PositionCache(const RESULTDATA& map) : map_(map) {}

    const PhyNandInfo& at(int ich, int ice)
    {
        // There is one slot per logical channel and chip-enable pair, so both must be below
        // FlashMapSlots.
        const int key = ich * FlashMapSlots + ice;
        // The first lookup of a pair calls GetPhyNandInfo; later ones return the stored copy,
        // whose reference stays valid as long as the cache does.
        if (!filled_[key]) {
            cache_[key] = GetPhyNandInfo(map_, ich, ice);
            filled_[key] = true;
        }
        return cache_[key];
    }

private:
    const RESULTDATA& map_;
    std::array<PhyNandInfo, FlashMapSlots * FlashMapSlots> cache_;
    std::bitset<FlashMapSlots * FlashMapSlots> filled_;
};

// Decimal texts of the numbers a defect list holds, made once and shared by every row: a list of
// 16,384 entries then costs no allocation per number.
QString Num(int n)
{
    // The texts of 0 to DEFECTLIST_ENTRIES are built on the first call; any other number, negative
    // ones included, is formatted on the spot.
    static const QVector<QString> texts = [] {
        QVector<QString> t(DEFECTLIST_ENTRIES + 1);
        for (int i = 0; i < t.size(); ++i)
            t[i] = QString::number(i);
        return t;
    }();
    return n >= 0 && n < texts.size() ? texts[n] : QString::number(n);
}

QString Hex(uint64_t value, int digits)
{
    // Gives upper-case digits padded to at least digits places: Hex(0x1f, 8) gives "0x0000001F". A
    // longer value is not cut.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

}  // namespace

bool GeometryValid(const MIDMPINFO& info)
{
    // Each of the channel, chip-enable and LUN counts must lie in 1 to MaxGeometryCount.
    auto ok = [](int n) { return n >= 1 && n <= MaxGeometryCount; };
    return ok(info.chcnts) && ok(info.cecnts) && ok(info.luncnts);
}

RdtFailureSums RdtSums(const MIDMPINFO& info)
{
    RdtFailureSums s;
    // Sums the TLC plus SLC loops, capped at the 20 slots: with 12 TLC and 10 SLC loops, only
    // slots 0 to 19 are summed.
    s.loops = qMin(int(info.aging_loop_init) + int(info.SLCLOOP), LoopSlots);
    for (int i = 0; i < s.loops; ++i) {
        s.erase += info.loopefc[i];
        s.program += info.looppfc[i];
        s.read += info.looprfc[i];
    }
    s.rdtTotal = s.erase + s.program + s.read;
    // The overall total adds the factory bad-block count to the RDT failures.
    s.overallTotal = s.rdtTotal + info.factorybbc;
    return s;
}

QString RunTimeText(uint32_t seconds)
{
    // Hours are not wrapped: 3725 s gives "01:02:05", and 360000 s gives "100:00:00".
    return QString::asprintf("%02u:%02u:%02u", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

QString ReportVerdict(const MIDMPINFO& info, int fwBase)
{
    // The checks run in this order. A failed DDR test (1) overrides a finished run (flags 3), and
    // a finished run with open-card error 17 also fails. An unfinished run reads RUNNING only
    // while the RDT firmware is loaded.
    if (info.ddr_result == 1)
        return QStringLiteral("FAIL");
    if (info.flags == 3 && info.opencarderrcode == 17)
        return QStringLiteral("FAIL");
    if (info.flags == 3)
        return QStringLiteral("PASS");
    if (fwBase == FWBASE::RDT)
        return QStringLiteral("RUNNING");
    return QStringLiteral("NO RDT");
}

QString FwStateText(int fwBase)
{
    switch (fwBase) {
    case FWBASE::PROGRAMMER:
        return QStringLiteral("PROGRAMMER");
    case FWBASE::RDT:
        return QStringLiteral("RDT");
    case FWBASE::FTK:
        return QStringLiteral("FTK");
    default:
        return QString();
    }
}

QString DefectTypeText(int type)
{
    static const QString names[] = {QStringLiteral("TLC Read"),  QStringLiteral("TLC Write"),
                                    QStringLiteral("TLC Erase"), QStringLiteral("SLC Read"),
                                    QStringLiteral("SLC Write"), QStringLiteral("SLC Erase")};
    // Types 2 to 7 map onto the six names in order, so type 5 gives "SLC Read"; any other type
    // gives an empty text.
    if (type >= 2 && type <= 7)
        return names[type - 2];
    return QString();
}

QString DdrTestResultText(int ddrResult)
{
    if (ddrResult == 1)
        return QStringLiteral("NG");
    if (ddrResult == 2)
        return QStringLiteral("OK");
    return QStringLiteral("Unfinished");
}

QString DdrTypeText(int type)
{
    if (type == 0)
        return QStringLiteral("DDR4");
    if (type == 1)
        return QStringLiteral("LPDDR4");
    return QString();
}

QString DdrSpeedText(int speed)
{
    // The labels come from the combo limit of the ddr_clock field in the configuration layout. The
    // first option whose value equals speed wins; a missing field or no match gives an empty text.
    const int item = ConfigFieldIndex(QStringLiteral("ddr_clock"));
    if (item < 0 || item >= CONFIGLAYOUT.size())
        return QString();
    for (const LimitOption& option : ParseComboLimit(CONFIGLAYOUT[item].LIMIT, false))
        if (option.value.toInt() == speed)
            return option.label;
    return QString();
}

QString DdrBusWidthText(int code)
{
    // Only the four widths the field can name; a wider shift would overflow.
    if (code < 0 || code > 27)
        return QString();
    // The width doubles with each code step from 4, so code 2 gives "16".
    return QString::number(4 << code);
}

QString DdrSizeText(int code)
{
    if (code < 0 || code > 5)
        return QString();
    // Codes 0 to 5 give 256 to 8192; code 3 gives "2048".
    return QString::number(256 << code);
}

Fields DdrInfoFields(const MIDMPINFO& info)
{
    Fields f = {
        {QStringLiteral("Type"), DdrTypeText(info.ddrcfg_type)},
        {QStringLiteral("Speed"), DdrSpeedText(info.ddrcfg_speed)},
        {QStringLiteral("Bank Bit Count"), QString::number(info.ddrcfg_bank)},
        {QStringLiteral("Bus Width Bit Count"), DdrBusWidthText(info.ddrcfg_bus_width)},
        {QStringLiteral("Column Bit Count"), QString::number(info.ddrcfg_col)},
        {QStringLiteral("Row Bit Count"), QString::number(info.ddrcfg_row)},
        {QStringLiteral("Bank Group Bit Count"), QString::number(info.ddrcfg_bank_gp)},
        {QStringLiteral("CS Number"), QString::number(info.ddrcfg_cs)},
        {QStringLiteral("DDR Size"), DdrSizeText(info.ddrcfg_size)},
    };
    const int lanes = info.ddr_train_num_byte;
    // Eye values appear only for 1 to 8 trained byte lanes. Each value is followed by a space, so
    // both texts end in one.
    if (lanes >= 1 && lanes <= 8) {
        QString height, width;
        for (int i = 0; i < lanes; ++i) {
            height += QString::number(info.ddr_train_eye_height[i]) + QLatin1Char(' ');
            width += QString::number(info.ddr_train_eye_weight[i]) + QLatin1Char(' ');
        }
        f.append({QStringLiteral("Eye Height"), height});
        f.append({QStringLiteral("Eye Weight"), width});
    }
    return f;
}

TableRows OverallDefectRows(const RESULTDATA& map, const MIDMPINFO& info)
{
    TableRows rows;
    if (!GeometryValid(info))
        return rows;
    // Makes one row per LUN, ordered by channel, then chip enable, then LUN.
    rows.reserve(info.chcnts * info.cecnts * info.luncnts);
    PositionCache positions(map);
    const QString none = QStringLiteral("-");
    for (int ich = 0; ich < info.chcnts; ++ich) {
        for (int ice = 0; ice < info.cecnts; ++ice) {
            const PhyNandInfo& pos = positions.at(ich, ice);
            const int c = pos.phyCh;
            const int e = pos.phyCe;
            for (int lun = 0; lun < info.luncnts; ++lun) {
                // The physical channel and chip enable from the map index the die arrays. A
                // position beyond [8][8][4] shows "-" instead.
                const bool inArrays = c < ArrayChannels && e < ArrayChipEnables && lun < ArrayLuns;
                auto count = [&](const uint16_t (&a)[8][8][4]) {
                    return inArrays ? Num(a[c][e][lun]) : none;
                };
                rows.append({{pos.chText, pos.ceText, Num(lun), count(info.overall_DieBad),
                              count(info.factory_DieBad), count(info.overall_PlnBad), count(info.factory_PlnBad),
                              pos.name},
                             QColor(),
                             QColor()});
            }
        }
    }
    return rows;
}

bool DefectListEmpty(const DEFECTLIST& list)
{
    // The list counts as empty when both of its first two entries have block number 0.
    return list.dft[0].blkno() == 0 && list.dft[1].blkno() == 0;
}

DefectRange FactoryDefectRange(const MIDMPINFO& info)
{
    // The factory entries start at entry 0 and number factorybbc, capped at the list size.
    return {0, qMin(int(info.factorybbc), DEFECTLIST_ENTRIES)};
}

int RdtFoundCount(const MIDMPINFO& info)
{
    // The RDT entries fit into what maxbblistc leaves after the factory ones: a maximum of 100, 90
    // factory entries and 15 found gives 10. More factory entries than the maximum gives 0.
    if (info.factorybbc > info.maxbblistc)
        return 0;
    return qMin(int(info.rdtfoundbc), info.maxbblistc - info.factorybbc);
}

DefectRange RdtDefectRange(const MIDMPINFO& info)
{
    DefectRange r;
    // The RDT entries follow the first factorybbc + srbusedbc entries; both the start and the
    // count are clamped so that the range ends within the list.
    r.first = qMin(info.factorybbc + info.srbusedbc, DEFECTLIST_ENTRIES);
    r.count = qMin(RdtFoundCount(info), DEFECTLIST_ENTRIES - r.first);
    return r;
}

namespace {

TableRows DefectRows(const RESULTDATA& map, const DEFECTLIST& list, DefectRange range, bool rdt)
{
    TableRows rows;
    rows.reserve(range.count);
    PositionCache positions(map);
    for (int i = 0; i < range.count; ++i) {
        const DEFECTINFO& d = list.dft[range.first + i];
        const PhyNandInfo& pos = positions.at(d.ch(), d.ce());
        TableRow row;
        row.cells.reserve(rdt ? 9 : 7);
        // Index is the 1-based place in the range, not the entry's place in the list; the cell
        // order matches the kFactory and kRdt layouts, with the name last.
        row.cells << Num(i + 1) << pos.chText << pos.ceText << Num(d.lun())
                  << Num(d.pln()) << Num(d.blkno());
        if (rdt)
            row.cells << Num(d.rdtloop()) << DefectTypeText(d.dfecttype());
        row.cells << pos.name;
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace

TableRows FactoryDefectRows(const RESULTDATA& map, const DEFECTLIST& list, DefectRange range)
{
    return DefectRows(map, list, range, false);
}

TableRows RdtDefectRows(const RESULTDATA& map, const DEFECTLIST& list, DefectRange range)
{
    return DefectRows(map, list, range, true);
}

bool DefectRangeOutsideController(const MIDMPINFO& info, const DEFECTLIST& list, DefectRange range)
{
    for (int i = 0; i < range.count; ++i) {
        const DEFECTINFO& d = list.dft[range.first + i];
        // Returns true at the first entry whose channel or chip enable is at or beyond the
        // controller's maxCH or maxCE.
        if (d.ch() >= info.maxCH || d.ce() >= info.maxCE)
            return true;
    }
    return false;
}

TableRows DdrFailureRows(const MIDMPINFO& info, int firstIndex, int count)
{
    TableRows rows;
    // Clamped to the 100 slots. The index cell counts from firstIndex, while the address and data
    // are always read from slot 0 on.
    count = qBound(0, count, DdrSlots);
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append({{Num(firstIndex + i), Hex(info.ddr_failed_addr[i], 16), Hex(info.ddr_exp_data[i], 8),
                      Hex(info.ddr_act_data[i], 8)},
                     QColor(),
                     QColor()});
    return rows;
}
