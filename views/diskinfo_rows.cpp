/*
 * Turns the records a drive reports into table layouts and rows of text for the disk-information
 * views: identity, the NVMe health log, the stored production configuration, grown defects, flash
 * IDs, clocks, drive strength, DLL values and DDR data. Functions that list flash positions also
 * take the RESULTDATA flash map, and GetPhyNandInfo turns each logical channel and CE into the
 * physical channel and CE text and the map name shown. Each row is a list of cells with an
 * optional background and text colour. MarkedBackground and MarkedText flag flash-ID and DLL rows
 * that stand out. When GeometryValid rejects the MIDMPINFO, the functions over it return no rows.
 */
#include "views/diskinfo_rows.h"

#include <QHash>
#include <cstddef>
#include <cstring>

#include "config/config_layout.h"
#include "device/middle_struct.h"
#include "device/nand_id.h"
#include "util/utf16.h"

// Red text on pale red marks a row that needs attention; FlashIdRows and DllRows use it.
const QColor MarkedBackground(255, 240, 240);
const QColor MarkedText(255, 0, 0);

namespace {

// Background of the first row of each configuration group.
const QColor GroupBackground(247, 247, 247);

// A column with the given header and width (0 when left out) and the same pair of flags that every
// centred column in these layouts carries.
TableColumn Centred(const char* header, int width = 0)
{
    return {QLatin1String(header), width, true, false};
}

// Decimal text of an integer field; narrower fields widen to int64_t first.
QString Num(int64_t n)
{
    return QString::number(n);
}

}  // namespace

// ---- identity ----

IdentityTexts IdentityOf(const DISKINFO& disk, bool slotHasDisk)
{
    IdentityTexts t;
    // A slot without a disk, or a record whose drive name starts with a NUL, gives the default
    // texts with nothing filled in.
    if (!slotHasDisk || disk.PhysicalDrvName[0] == 0)
        return t;
    t.model = Utf16Field(disk.ModelName);
    t.fwVersion = Utf16Field(disk.FWVersion);
    const QString origin = Utf16Field(disk.origin_fw_name);
    // The original firmware name is added in brackets only when it is present and differs, so
    // version X with origin Y shows as "X ( Y )".
    if (!origin.isEmpty() && origin != t.fwVersion)
        t.fwVersion = QStringLiteral("%1 ( %2 )").arg(t.fwVersion, origin);
    t.serial = Utf16Field(disk.DrvSN);
    // A product of two 64- and 32-bit numbers; kept exact so a hostile record cannot wrap it.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(disk.MaxLBA) * disk.iSectorSize;
    // Shifting by 30 divides by 2^30 and drops the fraction: MaxLBA 1,000,215,216 with 512-byte
    // sectors is 512,110,190,592 bytes, which shows as 476 GiB.
    const uint64_t gib = uint64_t(bytes >> 30);
    // The GB figure is the record's own field; the GiB figure comes from the geometry above.
    t.diskSize = QStringLiteral("%1 GB  ( %2 GiB )").arg(disk.iDiskSizeGB).arg(gib);
    t.maxLba = QStringLiteral("0x") + QString::number(disk.MaxLBA, 16).toUpper();
    // rightJustified pads to at least two digits and never cuts, so 0x5 shows as 0x05 and longer
    // IDs stay whole.
    t.pciVid = QStringLiteral("0x") + QString::number(disk.pci_vid, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    t.pciSsvid =
        QStringLiteral("0x") + QString::number(disk.pci_ssvid, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    t.eui64 = Utf16Field(disk.eui64);
    // An all-zero EUI-64 counts as none, so both its text and its label are hidden.
    if (t.eui64 == QLatin1String("0000000000000000")) {
        t.eui64.clear();
        t.euiLabelShown = false;
    }
    return t;
}

// ---- SMART ----

const QVector<SmartDisplay>& SmartDisplayTable()
{
    using L = NVME_HEALTH_INFO_LOG_QVU;
// Each entry holds the label, the display kind, the field's byte offset in the log and its size.
// The size is capped at 8, so a 16-byte counter is read from its first 8 bytes.
#define F(label, kind, field, vendor) \
    SmartDisplay { label, SmartKind::kind, int(offsetof(L, field)), int(sizeof(L::field) > 8 ? 8 : sizeof(L::field)), vendor }
    // The table is built once, on first use. Its order is the display order, and every vendor
    // entry comes after all standard ones; SmartRows relies on that to stop at the first vendor
    // entry.
    static const QVector<SmartDisplay> table = {
        F("Critical Warning", Value, CriticalWarning, false),
        F("Temperature", Tmperature, Temperature, false),
        F("Available Spare", Value, AvailableSpare, false),
        F("Available Spare Threshold", Value, AvailableSpareThreshold, false),
        F("Percentage Used", Value, PercentageUsed, false),
        F("Reserved0", nouse, Reserved0, false),
        F("DataUnit Read", Value128, DataUnitRead, false),
        F("DataUnit Written", Value128, DataUnitWritten, false),
        F("Host Read Commands", Value128, HostReadCommands, false),
        F("Host Written Commands", Value128, HostWrittenCommands, false),
        F("Controller Busy Time", Value128, ControllerBusyTime, false),
        F("Power Cycle", Value128, PowerCycle, false),
        F("Power On Hours", Value128, PowerOnHours, false),
        F("Unsafe Shutdowns", Value128, UnsafeShutdowns, false),
        F("MediaErrors", Value128, MediaErrors, false),
        F("ErrorInfo Log Entry Count", Value128, ErrorInfoLogEntryCount, false),
        F("Warning Composite Temperature Time", Value, WarningCompositeTemperatureTime, false),
        F("Critical Composite Temperature Time", Value, CriticalCompositeTemperatureTime, false),
        F("TemperatureSensor 1", Tmperature, TemperatureSensor1, false),
        F("TemperatureSensor 2", Tmperature, TemperatureSensor2, false),
        F("TemperatureSensor 3", Tmperature, TemperatureSensor3, false),
        F("TemperatureSensor 4", Tmperature, TemperatureSensor4, false),
        F("TemperatureSensor 5", Tmperature, TemperatureSensor5, false),
        F("TemperatureSensor 6", Tmperature, TemperatureSensor6, false),
        F("TemperatureSensor 7", Tmperature, TemperatureSensor7, false),
        F("TemperatureSensor 8", Tmperature, TemperatureSensor8, false),
        F("ThermalManagement T1 Trans Count", Value, ThermalManagementT1TransCount, false),
        F("ThermalManagement T2 Trans Count", Value, ThermalManagementT2TransCount, false),
        F("ThermalManagement T1 Total Time", Value, ThermalManagementT1TotalTime, false),
        F("ThermalManagement T2 Total Time", Value, ThermalManagementT2TotalTime, false),
        F("Defect Cnt", Value, defect_cnt, true),
        F("Slc Spb Cnt", Value, slc_spb_cnt, true),
        F("Slc Total Ec Cnt", Value, slc_total_ec_cnt, true),
        F("Slc Max Ec Cnt", Value, slc_max_ec_cnt, true),
        F("Slc Min Ec Cnt", Value, slc_min_ec_cnt, true),
        F("Slc Avg Ec Cnt", Value, slc_avg_ec_cnt, true),
        F("Total Ec Cnt", Value, total_ec_cnt, true),
        F("Max Ec Cnt", Value, max_ec_cnt, true),
        F("Min Ec Cnt", Value, min_ec_cnt, true),
        F("Avg Ec Cnt", Value, avg_ec_cnt, true),
        F("Mrd Rr Good Cnt", Value, mrd_rr_good_cnt, true),
        F("Ard Rr Good Cnt", Value, ard_rr_good_cnt, true),
        F("Preset Cnt", Value, preset_cnt, true),
        F("Nvme Reset Cnt", Value, nvme_reset_cnt, true),
        F("Low Pwr Cnt", Value, low_pwr_cnt, true),
        F("Wa", Value, wa, true),
        F("Ps3 Entry Cnt", Value, ps3_entry_cnt, true),
        F("Reserved2", nouse, Reserved2, true),
    };
#undef F
    return table;
}

const TableLayout SmartLayout = {{QStringLiteral("Description"), 300}, {QStringLiteral("DEC"), 150},
                                 {QStringLiteral("HEX")}};

// Values of 0 or more show as at least 8 hex digits, and negative ones as "0x-" with the magnitude
// in at least 7, so -1 shows as 0x-0000001. Taking 0 - uint64_t(value) gives the magnitude even
// for the most negative int64_t, where negating the signed value would overflow.
QString SmartHex(int64_t value)
{
    if (value >= 0)
        return QStringLiteral("0x") + QString::number(uint64_t(value), 16).toUpper().rightJustified(8, QLatin1Char('0'));
    const uint64_t magnitude = 0 - uint64_t(value);
    return QStringLiteral("0x-") + QString::number(magnitude, 16).toUpper().rightJustified(7, QLatin1Char('0'));
}

namespace {

// Copies a 1-, 2-, 4- or 8-byte field with memcpy and returns it sign-extended, so the record's
// packing and alignment do not matter; any other size takes the 8-byte read.
int64_t ReadSigned(const NVME_HEALTH_INFO_LOG_QVU& log, int offset, int size)
{
    const auto* p = reinterpret_cast<const char*>(&log) + offset;
    switch (size) {
    case 1: { int8_t v; std::memcpy(&v, p, 1); return v; }
    case 2: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case 4: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
    }
}

}  // namespace

TableRows SmartRows(const NVME_HEALTH_INFO_LOG_QVU& log, bool showVendor, bool vendorKnown)
{
    TableRows rows;
    for (const SmartDisplay& d : SmartDisplayTable()) {
        // This uses break rather than continue: vendor entries all sit at the end of the table, so
        // hiding them ends the walk.
        if (d.vendor && !showVendor)
            break;
        // Reserved fields get no row.
        if (d.kind == SmartKind::nouse)
            continue;
        // When the vendor layout is not known, vendor rows keep their label but show dashes in
        // place of values.
        if (d.vendor && !vendorKnown) {
            rows.append({{QLatin1String(d.label), QStringLiteral("-"), QStringLiteral("-")}, QColor(), QColor()});
            continue;
        }
        const int64_t v = ReadSigned(log, d.offset, d.size);
        // Temperatures are in kelvin, so 310 shows as "310 K (37 C)". Every other kind, the
        // 128-bit counters included, shows as a signed decimal.
        const QString dec = d.kind == SmartKind::Tmperature ? QStringLiteral("%1 K (%2 C)").arg(v).arg(v - 273) : Num(v);
        rows.append({{QLatin1String(d.label), dec, SmartHex(v)}, QColor(), QColor()});
    }
    return rows;
}

// ---- stored configuration ----

const TableLayout ConfigLayout = {{QStringLiteral("Group"), 100}, {QStringLiteral("Config Item"), 300},
                                  {QStringLiteral("Setting Value")}};

// Reads the field that ConfigField places at this index of the packed configuration record, as
// text or as a 32-bit integer. It then turns that into the text shown for the item's edit type in
// CONFIGLAYOUT. index must be valid in both tables; DiskConfigRows keeps it below both counts.
QString DiskConfigValue(const PRODUCTIONCONFIG& config, int index)
{
    const CONFIGFIELD& f = ConfigField(index);
    const char* p = reinterpret_cast<const char*>(&config) + f.offset;
    QString value;
    // Text ends at the first NUL or after f.size bytes, whichever comes first, so a field filled
    // to its end is still read within bounds.
    if (f.isText) {
        // Bytes that are not ASCII show as an empty text rather than as a guess.
        for (size_t i = 0; i < f.size && p[i] != '\0'; ++i) {
            if (static_cast<unsigned char>(p[i]) >= 0x80) {
                value.clear();
                break;
            }
            value.append(QLatin1Char(p[i]));
        }
    } else {
        // Numeric fields are always read as 4 bytes, whatever f.size says.
        int32_t v = 0;
        std::memcpy(&v, p, sizeof v);
        value = QString::number(v);
    }

    const CONFIGITEM& item = CONFIGLAYOUT[index];
    if (item.EDIT_TYPE == QLatin1String("ComboBox")) {
        // Options as written: ranges are not expanded and "$" is not decoded.
        for (const QString& entry : item.LIMIT.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Entries look like "label:value", split at the first colon. The first entry whose
            // value part equals the stored text gives its label, so "Off:0;On:1" turns 1 into On.
            // Entries without a colon never match.
            const int colon = entry.indexOf(QLatin1Char(':'));
            if (colon >= 0 && entry.mid(colon + 1) == value)
                return entry.left(colon);
        }
        // An unmatched 9999 shows as a dash; any other unmatched value shows as stored.
        return value == QLatin1String("9999") ? QStringLiteral("-") : value;
    }
    if (item.EDIT_TYPE == QLatin1String("CombEdit")) {
        // An empty text, or a numeric 0, shows as [Auto]; anything else shows as stored.
        if ((f.isText && value.isEmpty()) || (!f.isText && value == QLatin1String("0")))
            return QStringLiteral("[Auto]");
        return value;
    }
    // Only 1 and 0 become Yes and No; any other check-box value falls through unchanged.
    if (item.EDIT_TYPE == QLatin1String("CheckBox")) {
        if (value == QLatin1String("1"))
            return QStringLiteral("Yes");
        if (value == QLatin1String("0"))
            return QStringLiteral("No");
    }
    return value;
}

// Lists the layout items, in layout order, that have a record field. It skips items the project
// does not support, items not shown on the disk page, items hidden from non-administrators and, in
// the lite edition, items left out of it.
TableRows DiskConfigRows(const PRODUCTIONCONFIG& config, int project, int userLevel, bool liteEdition)
{
    TableRows rows;
    QString group;
    bool first = true;
    // Keeping the index below both counts means neither the layout nor the field table is read
    // past its end.
    const int items = qMin(ConfigFieldCount, CONFIGLAYOUT.size());
    for (int i = 0; i < items; ++i) {
        const CONFIGITEM& item = CONFIGLAYOUT[i];
        const bool supported = item.SUPPORT_MASK == SUPPORT::All || FnSupport(item.SUPPORT_MASK, project);
        if (!supported || !item.DISK_SHOW)
            continue;
        if (userLevel != USER::Administrator && item.VISIBLE != QLatin1String("show"))
            continue;
        if (liteEdition && !item.LITE_SHOW)
            continue;
        TableRow row;
        // Only the first shown row of a run of one group carries the group name and the group
        // background; later rows of the run leave the cell empty. The comparison is with the last
        // shown item, so a group that comes back after another starts a new head row.
        const bool head = first || item.GROUP != group;
        row.cells << (head ? item.GROUP : QString()) << item.ITEM_NAME << DiskConfigValue(config, i);
        if (head)
            row.background = GroupBackground;
        group = item.GROUP;
        first = false;
        rows.append(row);
    }
    return rows;
}

// ---- grown defects ----

const TableLayout GrownLayout = {Centred("Index"), Centred("Type", 100), Centred("Spb"),    Centred("OSpb"),
                                 Centred("Phy/CH"), Centred("Phy/CE"),   Centred("LUN"),    Centred("PLN"),
                                 Centred("BLK"),    Centred("PAGE"),     Centred("ERASE"),  Centred("Flash Map"),
                                 Centred("")};

// The origin column counts as shown unless the first entry's origin_spbid is 65535; only that
// first entry is checked.
bool GrownOriginShown(const MPGROWNDEFECTLIST& list)
{
    return list.Item[0].origin_spbid != 65535;
}

TableRows GrownDefectRows(const RESULTDATA& map, const MPGROWNDEFECTLIST& list, int lbbMask)
{
    TableRows rows;
    const int count = GrownDefectEntries(list);
    // Entries below lbbMask are not listed, and a negative lbbMask lists from 0. The first cell
    // keeps the entry's index in the list, so the first row may be numbered above 0.
    for (int i = qMax(0, lbbMask); i < count; ++i) {
        const MPGROWNDEFECT& d = list.Item[i];
        // The entry's channel and CE go through the flash map to give the physical texts and the
        // map name.
        const PhyNandInfo pos = GetPhyNandInfo(map, d.ch, d.ce);
        rows.append({{Num(i), GrownDefectTypeName(d.iType), Num(d.spbid), Num(d.origin_spbid), pos.chText, pos.ceText,
                      Num(d.lun), Num(d.pln), Num(d.blk), Num(d.pages), Num(d.erase), pos.name, QString()},
                     QColor(),
                     QColor()});
    }
    return rows;
}

// ---- flash IDs ----

const TableLayout FlashIdLayout = {Centred("Phy/CH", 60), Centred("Phy/CE", 60), Centred("B[0]"), Centred("B[1]"),
                                   Centred("B[2]"),       Centred("B[3]"),       Centred("B[4]"), Centred("B[5]"),
                                   Centred("Vendor", 100), Centred("Speed", 60), Centred("Flash Map", 70),
                                   Centred("")};

// Counts each name, and keeps the order of first appearance so that among equal counts the
// earliest name wins and tie is set. For example, A,B,B,A,C gives A as best with 2, B then ties at
// 2, so the result is A with tie true. A later, higher count clears tie again. An empty list
// returns the default MajorityName.
MajorityName MajorityOf(const QStringList& names)
{
    QHash<QString, int> counts;
    QStringList order;
    for (const QString& n : names)
        if (counts[n]++ == 0)
            order << n;
    MajorityName m;
    int best = 0;
    for (const QString& n : order) {
        const int c = counts.value(n);
        if (c > best) {
            best = c;
            m.name = n;
            m.tie = false;
        } else if (c == best) {
            m.tie = true;
        }
    }
    return m;
}

namespace {

// The ID table index of a physical position, or -1 when it has none.
int IdPosition(const MIDMPINFO& info, const PhyNandInfo& pos)
{
    // A position the map marks unused has no ID.
    if (pos.phyCh == FlashMapUnused || pos.phyCe == FlashMapUnused)
        return -1;
    // The index is row-major with maxCE slots per channel, so maxCE 4, phyCh 2 and phyCe 1 give 9.
    // An index at or beyond FlashIdPositions has no ID.
    const int index = info.maxCE * pos.phyCh + pos.phyCe;
    return index < FlashIdPositions ? index : -1;
}

// Visits every logical channel and, inside it, every CE, passing each one's physical position from
// the map. Nothing is visited when the geometry is not valid.
template <typename Visit>
void ForEachPosition(const RESULTDATA& map, const MIDMPINFO& info, Visit visit)
{
    if (!GeometryValid(info))
        return;
    for (int ich = 0; ich < info.chcnts; ++ich)
        for (int ice = 0; ice < info.cecnts; ++ice)
            visit(GetPhyNandInfo(map, ich, ice));
}

}  // namespace

// A first pass collects each position's ID index and vendor, so the majority vendor is known
// before any row is coloured. A second pass builds the rows.
TableRows FlashIdRows(const RESULTDATA& map, const MIDMPINFO& info)
{
    struct Position {
        PhyNandInfo pos;
        int index;
        QString vendor;
    };
    QVector<Position> positions;
    QStringList names;
    ForEachPosition(map, info, [&](const PhyNandInfo& pos) {
        const int index = IdPosition(info, pos);
        // Each position owns 6 bytes of nand_devids. A position without an index gets an empty
        // vendor, which still counts toward the majority.
        const QString vendor = index >= 0 ? IdentifyNand(&info.nand_devids[6 * index]).Name : QString();
        positions.append({pos, index, vendor});
        names << vendor;
    });
    const MajorityName majority = MajorityOf(names);

    TableRows rows;
    for (const Position& p : positions) {
        TableRow row;
        row.cells << p.pos.chText << p.pos.ceText;
        // The 6 ID bytes show as two-digit upper-case hex, or as dashes when the position has no
        // index.
        for (int b = 0; b < 6; ++b)
            row.cells << (p.index >= 0 ? QStringLiteral("0x") + QString::number(info.nand_devids[6 * p.index + b], 16)
                                                                     .toUpper()
                                                                     .rightJustified(2, QLatin1Char('0'))
                                       : QStringLiteral("-"));
        row.cells << p.vendor << (p.index >= 0 ? Num(info.performance_by_ce[p.index]) : QStringLiteral("-"))
                  << p.pos.name << QString();
        // A row is marked when it has no ID index, when its first ID byte is 0, or when
        // MajorityName::matches rejects its vendor.
        const bool noId = p.index < 0 || info.nand_devids[6 * p.index] == 0;
        if (noId || !majority.matches(p.vendor)) {
            row.background = MarkedBackground;
            row.text = MarkedText;
        }
        rows.append(row);
    }
    return rows;
}

// ---- clocks, drive strength, DLL, DDR ----

const TableLayout ClockLayout = {Centred("Clock"), {QStringLiteral("Frequency(M)")}};

TableRows ClockRows(const MIDMPINFO& info)
{
    // No rows are given unless the geometry is valid and both clock fields are non-zero.
    if (!GeometryValid(info) || info.cpuclkfreqin == 0 || info.nandnffreqin == 0)
        return {};
    // The flash clock of 667 MHz reports itself as 665.
    const int flash = info.nandnffreqin == 665 ? 667 : info.nandnffreqin;
    return {{{QStringLiteral("CPU"), Num(info.cpuclkfreqin)}, QColor(), QColor()},
            {{QStringLiteral("Flash"), Num(flash)}, QColor(), QColor()}};
}

const TableLayout StrengthLayout = {Centred("Phy/CH"), {QStringLiteral("Drive Strength")}};

TableRows StrengthRows(const RESULTDATA& map, const MIDMPINFO& info)
{
    TableRows rows;
    if (!GeometryValid(info))
        return rows;
    for (int ich = 0; ich < info.chcnts; ++ich) {
        const PhyNandInfo pos = GetPhyNandInfo(map, ich, 0);
        // Only a physical channel below 8 indexes drvstrengthcurv; any other channel shows a dash.
        const bool known = pos.phyCh < 8;
        rows.append({{pos.chText, known ? Num(info.drvstrengthcurv[pos.phyCh]) : QStringLiteral("-")}, QColor(), QColor()});
    }
    return rows;
}

const TableLayout DllLayout = {Centred("Phy/CH"),    Centred("Phy/CE"),    Centred("DLL Value"),
                               {QStringLiteral("Min Value"), 0, true, true},
                               {QStringLiteral("Max Value"), 0, true, true},
                               Centred("Flash Map"), Centred("")};

TableRows DllRows(const RESULTDATA& map, const MIDMPINFO& info, bool* showMinMax)
{
    TableRows rows;
    bool wider = false;
    ForEachPosition(map, info, [&](const PhyNandInfo& pos) {
        TableRow row;
        row.cells << pos.chText << pos.ceText;
        // DLL values exist only when both the physical channel and the CE are below 8. The three
        // bytes fill the DLL, Min and Max columns in that order.
        const bool known = pos.phyCh < 8 && pos.phyCe < 8;
        if (known) {
            const uint8_t* dll = info.nand_phy_dll_value[pos.phyCh][pos.phyCe];
            row.cells << Num(dll[0]) << Num(dll[1]) << Num(dll[2]);
            // wider becomes true once any known position has its third byte above its first. It is
            // handed back through showMinMax when that pointer is given.
            wider = wider || dll[2] > dll[0];
        } else {
            row.cells << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-");
        }
        row.cells << pos.name << QString();
        // The known test comes first, so the array is never indexed for an out-of-range position.
        // Such positions, and those with a DLL value of 0, are marked.
        if (!known || info.nand_phy_dll_value[pos.phyCh][pos.phyCe][0] == 0) {
            row.background = MarkedBackground;
            row.text = MarkedText;
        }
        rows.append(row);
    });
    if (showMinMax)
        *showMinMax = wider;
    return rows;
}

const TableLayout DdrInfoLayout = {{QStringLiteral("Parameter")}, {QStringLiteral("Data")}};

TableRows DdrInfoRows(const MIDMPINFO& info)
{
    TableRows rows;
    if (!GeometryValid(info))
        return rows;
    // DdrInfoFields gives the label and value pairs; each becomes one row, in the order given.
    for (const Field& f : DdrInfoFields(info))
        rows.append({{f.label, f.value}, QColor(), QColor()});
    return rows;
}
