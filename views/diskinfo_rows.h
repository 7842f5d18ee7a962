// What the disk information tab shows, as pure functions from the records read from a disk to
// texts and row colours. The tab's controller only gathers the inputs and paints.
#pragma once

#include <QString>

#include "reports/rdt_rows.h"
#include "views/table_view.h"

// ---- identity ----
struct IdentityTexts {
    QString model, fwVersion, serial, diskSize, maxLba, pciVid, pciSsvid, eui64;
    bool euiLabelShown = true;
};
// Empty texts (and the EUI-64 label shown) when the disk returned no identity.
IdentityTexts IdentityOf(const DISKINFO& disk, bool slotHasDisk);

// ---- SMART ----
// The kinds of the SMART display table.
enum class SmartKind { Value, Tmperature, Value128, nouse };
struct SmartDisplay {
    const char* label;
    SmartKind kind;
    int offset;  // in NVME_HEALTH_INFO_LOG_QVU
    int size;    // bytes of the signed field (of the low word for a 128-bit counter)
    bool vendor; // the maker's extension, shown only when the configuration asks for it
};
// NVME_HEALTH_INFO_LOG_QVU_Display: one entry per field of the health log, in field order.
const QVector<SmartDisplay>& SmartDisplayTable();
extern const TableLayout SmartLayout;
// "0x%08X" of a signed value as the station shows it: a negative value as "0x", a minus sign and
// the magnitude padded to seven digits.
QString SmartHex(int64_t value);
// vendorKnown false (a standard disk): the maker's fields show "-", for the disk has none of them.
TableRows SmartRows(const NVME_HEALTH_INFO_LOG_QVU& log, bool showVendor, bool vendorKnown = true);

// ---- stored configuration ----
extern const TableLayout ConfigLayout;
// The listed items of a configuration read back from a disk, for the loaded project and the user.
TableRows DiskConfigRows(const PRODUCTIONCONFIG& config, int project, int userLevel, bool liteEdition);
// The value text of item index as the table shows it.
QString DiskConfigValue(const PRODUCTIONCONFIG& config, int index);

// ---- grown defects ("Later Bad") ----
extern const TableLayout GrownLayout;  // "OSpb" is column 3
constexpr int GrownOSpbColumn = 3;
bool GrownOriginShown(const MPGROWNDEFECTLIST& list);
TableRows GrownDefectRows(const RESULTDATA& map, const MPGROWNDEFECTLIST& list, int lbbMask);

// ---- flash IDs ----
extern const TableLayout FlashIdLayout;  // "Speed" is column 9
constexpr int FlashIdSpeedColumn = 9;
// The name most positions share, or an empty optional-like "tie" (no name matches it).
struct MajorityName {
    QString name;
    bool tie = false;
    bool matches(const QString& n) const { return !tie && n == name; }
};
MajorityName MajorityOf(const QStringList& names);
TableRows FlashIdRows(const RESULTDATA& map, const MIDMPINFO& info);

// ---- clocks, drive strength, DLL, DDR ----
extern const TableLayout ClockLayout;
TableRows ClockRows(const MIDMPINFO& info);
extern const TableLayout StrengthLayout;
TableRows StrengthRows(const RESULTDATA& map, const MIDMPINFO& info);
extern const TableLayout DllLayout;  // "Min Value" and "Max Value" are columns 3 and 4
TableRows DllRows(const RESULTDATA& map, const MIDMPINFO& info, bool* showMinMax);
extern const TableLayout DdrInfoLayout;
TableRows DdrInfoRows(const MIDMPINFO& info);

// The colours of a marked row (a position that failed its check).
extern const QColor MarkedBackground;
extern const QColor MarkedText;
