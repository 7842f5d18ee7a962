/*
 * Turns what a disk reports into verdicts: status codes from its MP info record, a bin grade from
 * its defect total, and QC pass or fail from identity and SMART data. MpInfoVerdict runs
 * MpInfoErrorCode's fixed checks and per-stage table lookups, then adds the RDT running state.
 * BinLevelTotal gives the defect count that BinLevelVerdict grades against the bin limits. QcCheck
 * runs QcIdentityCheck and then QcSmartCheck, which reads counters through SmartFieldValue; each
 * returns at its first failing item. No function keeps state between calls.
 */
#include "production/verdicts.h"

#include <cstddef>
#include <cstring>

#include "device/middle_struct.h"
#include "util/utf16.h"

namespace {

// One firmware error detail and the status it stands for; Lookup scans in order, so if a detail is
// listed twice the first entry wins.
struct ErrorEntry {
    int detail;
    int code;
};

// Firmware stage 0x44 (card opening): error detail to status.
const ErrorEntry OpenCardErrors[] = {
    {1, MPSTATUS::WRONG_NAND_IO},
    {2, MPSTATUS::WRONG_PROGRAMMER},
    {3, MPSTATUS::WRONG_DIE},
    {6, MPSTATUS::FLASHID_NOT_SAME},
    {7, MPSTATUS::DIFFERENT_CE},
    {8, MPSTATUS::LOST_NAND_AT_CH0},
    {9, MPSTATUS::SRAM_DETECT_ERROR},
    {11, MPSTATUS::LOST_NAND_CHANNEL},
    {12, MPSTATUS::DDR_TRAINING_FAIL},
    {13, MPSTATUS::DDR_TRAINING_TEST_FAIL},
    {14, MPSTATUS::DDR_DETECT_TYPE_FAIL},
    {15, MPSTATUS::DDR_DETECT_SIZE_FAIL},
    {16, MPSTATUS::LOAD_PROGRAMMER_CONFIG_FAIL},
    {17, MPSTATUS::CHANNEL_CHECK_FAIL},
    {18, MPSTATUS::MODULE_NO_MATCH},
    {34, MPSTATUS::NAND_DETECT_ERROR},
    {96, MPSTATUS::NOT_SUPPORT_SNDK},
    {97, MPSTATUS::NO_FOUND_NAND},
    {98, MPSTATUS::WRONG_PARAMETER_PAGE},
    {99, MPSTATUS::NOT_SUPPORT_TSB},
    {100, MPSTATUS::NOT_SUPPORT_NAND},
    {101, MPSTATUS::NO_FOUND_ONFI_REVISION},
    {102, MPSTATUS::CHECK_YMTC_ADD_WHITELIST},
    {103, MPSTATUS::DU_SIZE_ERROR},
    {104, MPSTATUS::FINST_ID_NOT_MATCH},
    {105, MPSTATUS::NOT_SUPPORT_BICSX_TSB},
    {106, MPSTATUS::NO_FOUND_SPEED_GRADE},
    {107, MPSTATUS::NOT_SUPPORT_META_BUFFER},
    {160, MPSTATUS::UD_NAND_DETECT_ERROR},
    {161, MPSTATUS::UD_ECCU_DU_INIT_ERROR},
};

// Firmware stage 0x12 (FTK).
const ErrorEntry FtkErrors[] = {
    {1, MPSTATUS::FTK_ERR_NO_ENOUGH_BLOCK_FOR_SRB},
    {2, MPSTATUS::FTK_ERR_SRB_VERIFY_FAIL},
    {3, MPSTATUS::FTK_ERR_LOAD_MP_BLOCK_FAIL},
    {4, MPSTATUS::FTK_ERR_RE_TRAIN_DDR_FAIL},
};

// Firmware stage 0x15 (RDT).
const ErrorEntry RdtErrors[] = {
    {1, MPSTATUS::RDT_ERR_OVER_TEMPERATURE},
};

// A detail missing from the table gives SUCCESS, so a known stage with an unlisted detail (stage
// 0x44, detail 4) counts as no error.
template <size_t N>
int Lookup(const ErrorEntry (&table)[N], int detail)
{
    for (const auto& entry : table)
        if (entry.detail == detail)
            return entry.code;
    return MPSTATUS::SUCCESS;
}

// Reads at most size bytes and stops at the first NUL, so a field filled to the end with no
// terminator yields all size characters; each byte becomes one Latin-1 character.
QString AsciiField(const char* field, size_t size)
{
    return QString::fromLatin1(field, int(strnlen(field, size)));
}

// Takes the size from the array type, so the read can never run past the field.
template <size_t N>
QString AsciiField(const char (&field)[N])
{
    return AsciiField(field, N);
}

// Uppercase hex padded to four digits: 0x1E4 gives "01E4"; values over 0xFFFF keep all their
// digits.
QString Hex4(uint32_t value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

}  // namespace

// The order decides which error is reported: a bad signature hides every other field, then the DDR
// result, then the DLL window, then the stage code. Example: stage 0x12 with detail 3 gives
// FTK_ERR_LOAD_MP_BLOCK_FAIL.
int MpInfoErrorCode(const MIDMPINFO& info)
{
    if (info.signature != 0x5A)
        return MPSTATUS::MPIFNO_STRUCT_ERROR;
    if (info.ddr_result == 1)
        return MPSTATUS::DDR_CYCLE_CHECK_ERROR;
    if (info.nanddllnowind == 1)
        return MPSTATUS::NAND_DLL_NO_WINDOW;
    switch (info.opencarderrcode) {
    case 0x44: return Lookup(OpenCardErrors, info.aging_err_code);
    case 0x12: return Lookup(FtkErrors, info.aging_err_code);
    case 0x15: return Lookup(RdtErrors, info.aging_err_code);
    case 2: return MPSTATUS::RDT_PARAMETER_ERROR;
    case 17: return MPSTATUS::SO_MANY_DEFECTS;
    default: return MPSTATUS::SUCCESS;
    }
}

// An error code always wins; with none, RDT firmware whose flags are not 3 is still RUNNING, and
// any other firmware base passes.
int MpInfoVerdict(const MIDMPINFO& info, int fwBase)
{
    const int code = MpInfoErrorCode(info);
    if (code != MPSTATUS::SUCCESS)
        return code;
    if (fwBase == FWBASE::RDT && info.flags != 3)
        return MPSTATUS::RUNNING;
    return MPSTATUS::SUCCESS;
}

// Spreads the hues over bins 1 to 8 with integer division: bin 1 gets hue 0, bin 4 gets 3*255/7 =
// 109, bin 8 gets 255.
QColor BinColour(int bin)
{
    return QColor::fromHsl((bin - 1) * 255 / 7, 200, 200);
}

// binGroup is clamped to 0..8 and binValue must hold that many limits. Bins are tried in order and
// the first limit the total fits wins, so the limits are meant to rise. Example: total 30 with
// limits {10, 50} gives "Bin2" and "Total Defect 30 <= 50"; with zero bins every total is "Bin
// OVER".
BinVerdict BinLevelVerdict(int total, int binGroup, const int* binValue)
{
    const int bins = qBound(0, binGroup, 8);
    for (int b = 1; b <= bins; ++b) {
        if (total <= binValue[b - 1])
            return {QStringLiteral("Bin%1").arg(b), BinColour(b),
                    QStringLiteral("Total Defect %1 <= %2").arg(total).arg(binValue[b - 1])};
    }
    return {QStringLiteral("Bin OVER"), QColor(255, 255, 255),
            QStringLiteral("Total Defect %1 over bin level define limit").arg(total)};
}

// The fixed red verdict for a disk whose defect total could not be read.
BinVerdict BinLevelFailVerdict()
{
    return {QStringLiteral("FAIL"), QColor(255, 0, 0), QStringLiteral("Get Total Defect Fail")};
}

// Channel, CE and LUN counts must each lie in 1..16, so a zero-filled record fails.
bool MpInfoGeometryValid(const MIDMPINFO& info)
{
    auto ok = [](int n) { return n >= 1 && n <= 16; };
    return ok(info.chcnts) && ok(info.cecnts) && ok(info.luncnts);
}

// The sum is kept to 16 bits: a total of 70000 comes out as 4464.
int BinLevelTotal(const MIDMPINFO& info, bool ftk, const MPGROWNDEFECTLIST* grown)
{
    int total = info.tldfcnt;
    // The count is what the disk reports, also past the 256 entries the list can carry; a
    // negative count is no count.
    if (ftk && grown && grown->Count > 0)
        total += grown->Count;
    return total & 0xFFFF;
}

// Kind 0 words an equality mismatch and any other kind an exceeded upper limit.
QString QCErrorStringMake(const QString& item, const QString& diskValue, const QString& expected, int kind)
{
    const QString form = kind == 0 ? QStringLiteral("%1(%2) not match Config Setting(%3)")
                                   : QStringLiteral("%1(%2) > Config Setting(%3)");
    return form.arg(item, diskValue, expected);
}

// Finds the field by exact, case-sensitive key and widens it to 64 bits as a signed value, so a
// one-byte field holding 200 reads as -56. An unknown key returns false and leaves *value
// untouched.
bool SmartFieldValue(const NVME_HEALTH_INFO_LOG_QVU& log, const QString& key, qint64* value)
{
    struct Field {
        const char* key;
        size_t offset;
        int size;  // bytes of the signed value; two-word counters give their first word
    };
// The stringized member name is the key, so the config keys must match the struct's field names.
#define SMART_FIELD(name) {#name, offsetof(NVME_HEALTH_INFO_LOG_QVU, name), int(sizeof(NVME_HEALTH_INFO_LOG_QVU::name) > 8 ? 8 : sizeof(NVME_HEALTH_INFO_LOG_QVU::name))}
    static const Field fields[] = {
        SMART_FIELD(Temperature),        SMART_FIELD(AvailableSpare),      SMART_FIELD(AvailableSpareThreshold),
        SMART_FIELD(PercentageUsed),     SMART_FIELD(DataUnitRead),        SMART_FIELD(DataUnitWritten),
        SMART_FIELD(HostReadCommands),   SMART_FIELD(HostWrittenCommands), SMART_FIELD(ControllerBusyTime),
        SMART_FIELD(PowerCycle),         SMART_FIELD(PowerOnHours),        SMART_FIELD(UnsafeShutdowns),
        SMART_FIELD(MediaErrors),        SMART_FIELD(ErrorInfoLogEntryCount),
    };
#undef SMART_FIELD
    // The record is packed: fields are copied out, never addressed in place.
    const char* base = reinterpret_cast<const char*>(&log);
    for (const Field& field : fields) {
        if (key != QLatin1String(field.key))
            continue;
        switch (field.size) {
        case 1: { int8_t v; std::memcpy(&v, base + field.offset, 1); *value = v; break; }
        case 2: { int16_t v; std::memcpy(&v, base + field.offset, 2); *value = v; break; }
        default: { int64_t v; std::memcpy(&v, base + field.offset, 8); *value = v; break; }
        }
        return true;
    }
    return false;
}

namespace {
// A pass carries an empty text.
const QcVerdict QcPass{MPSTATUS::SUCCESS, QString()};
QcVerdict QcFail(const QString& text)
{
    return QcVerdict{MPSTATUS::QC_CHECK_ERR, text};
}
}  // namespace

QcVerdict QcIdentityCheck(const QVector<QcItem>& items, const DISKINFO& disk, const PRODUCTIONCONFIG& config,
                          const QString& serial)
{
    const QcVerdict& pass = QcPass;
    auto fail = QcFail;

    // The barcode serial is checked before any item; an empty serial skips it. Only the disk's
    // serial is trimmed before the compare.
    const QString drvSn = Utf16Field(disk.DrvSN).trimmed();
    if (!serial.isEmpty() && serial != drvSn)
        return fail(QStringLiteral("%1(%2) not match Barcode(%3)").arg(QStringLiteral("Serial No"), drvSn, serial));

    // Identity items. An expected text that does not read as a number cannot be met: the check
    // fails rather than pass a disk it could not judge.
    for (const QcItem& item : items) {
        if (item.smart)
            continue;
        QString expected = item.data.trimmed();
        // "[Auto]" takes the expected value from the production config; an expected value that
        // comes out empty skips the item.
        const bool automatic = expected == QLatin1String("[Auto]");
        const QString name = item.showName.trimmed();
        if (item.key == QLatin1String("ModelName")) {
            if (automatic)
                expected = AsciiField(config.model_name);
            if (expected.isEmpty())
                continue;
            const QString value = Utf16Field(disk.ModelName).trimmed();
            if (value != expected)
                return fail(QCErrorStringMake(name, value, expected));
        } else if (item.key == QLatin1String("FWVersion")) {
            if (automatic)
                expected = AsciiField(config.fw_reversion);
            if (expected.isEmpty())
                continue;
            const QString value = Utf16Field(disk.FWVersion).trimmed();
            if (value != expected)
                return fail(QCErrorStringMake(name, value, expected));
        } else if (item.key == QLatin1String("iDiskSizeGB")) {
            // A config disk size of 0 means no size check.
            if (automatic)
                expected = config.disk_size == 0 ? QString() : QString::number(config.disk_size);
            if (expected.isEmpty())
                continue;
            bool ok = false;
            // Read as decimal, so an expected text such as "512GB" does not parse and the item
            // fails.
            const qlonglong wanted = expected.toLongLong(&ok, 10);
            const QString value = QString::number(disk.iDiskSizeGB);
            if (!ok || wanted != qlonglong(disk.iDiskSizeGB))
                return fail(QCErrorStringMake(name, value, expected));
        } else if (item.key == QLatin1String("VID") || item.key == QLatin1String("SSVID")) {
            const bool vid = item.key == QLatin1String("VID");
            if (automatic)
                expected = vid ? AsciiField(config.pci_vid) : AsciiField(config.pci_ssvid);
            if (expected.isEmpty())
                continue;
            bool ok = false;
            // The expected IDs are read as hex; the failure text shows the disk's value through
            // Hex4. Items with any other key are not checked here.
            const qulonglong wanted = expected.toULongLong(&ok, 16);
            const uint32_t actual = vid ? disk.pci_vid : disk.pci_ssvid;
            if (!ok || wanted != qulonglong(actual))
                return fail(QCErrorStringMake(name, Hex4(actual), expected));
        }
    }

    return pass;
}

QcVerdict QcSmartCheck(const QVector<QcItem>& items, const NVME_HEALTH_INFO_LOG_QVU& smart)
{
    for (const QcItem& item : items) {
        // Items with no limit, and keys SmartFieldValue does not know, are skipped and do not fail
        // the disk.
        if (!item.smart || item.data.isEmpty())
            continue;
        qint64 value = 0;
        if (!SmartFieldValue(smart, item.key, &value))
            continue;
        bool ok = false;
        // The limit is trimmed before parsing, but the message shows the text as configured.
        // Example: limit "5" with a counter of 7 fails as "<name>(7) > Config Setting(5)".
        const qlonglong limit = item.data.trimmed().toLongLong(&ok, 10);
        // A limit that does not read as a number cannot be met either.
        if (!ok || value > limit)
            return QcFail(QCErrorStringMake(item.showName, QString::number(value), item.data, 1));
    }
    return QcPass;
}

QcVerdict QcCheck(const QVector<QcItem>& items, bool checkSmart, const DISKINFO& disk,
                  const PRODUCTIONCONFIG& config, const QString& serial,
                  const NVME_HEALTH_INFO_LOG_QVU* smart)
{
    const QcVerdict identity = QcIdentityCheck(items, disk, config, serial);
    // SMART is judged only after identity passes, checkSmart is set and a log is given; with a
    // null log the identity verdict is returned alone.
    if (identity.code != MPSTATUS::SUCCESS || !checkSmart || !smart)
        return identity;
    return QcSmartCheck(items, *smart);
}
