/*
 * Checks a configuration's item texts against fixed limits, checks that the bin-level limits rise,
 * builds the QC item table and lists the production states a configuration offers.
 * CheckConfigValues and CheckBinLimits each return the message of the first failing rule, or an
 * empty text when every rule passes. QCSetting::ItemObj is built once from BuiltItems when the
 * program starts, and Find hands out pointers into it. ProductionStateEntries turns an
 * op_fix_production bit mask into labelled entries.
 */
#include "config/config_rules.h"

#include <QRegularExpression>
#include <limits>

#include "config/config_layout.h"
#include "device/middle_struct.h"

namespace {

// Item rows the check reads.
constexpr int RowSnFeature = 5, RowSnBegin = 6, RowSnEnd = 7, RowSnMask = 8, RowDiskSize = 16,
              RowProgrammer = 24, RowTmt0 = 50, RowTmt1 = 51, RowTmt2 = 52, RowTsW = 53, RowTsC = 54,
              RowTlcLoop = 55, RowSlcLoop = 57;

// Reads a row as an integer. The start value 0 is what ParseConfigInt's result is built on,
// including rows beyond values, since QVector::value gives an empty text there.
int IntOf(const QVector<QString>& values, int row)
{
    int v = 0;
    ParseConfigInt(values.value(row), &v);
    return v;
}

// True only for a non-empty text made entirely of decimal digits, or also of a–f and A–F when hex
// is set. For example, "0A1" passes with hex and fails without it.
bool IsNumber(const QString& text, bool hex)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hexLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && !(hex && hexLetter))
            return false;
    }
    return true;
}

}  // namespace

// The rules run in a fixed order and the first one that fails decides the message. Because of that
// order, a missing programmer file is reported before any temperature or serial number problem.
QString CheckConfigValues(const QVector<QString>& values)
{
    if (values.value(RowProgrammer) == QLatin1String("-"))
        return QStringLiteral("FW - Programmer File no defined");

    // Only a sum above 20 fails here. A sum of 0 passes this rule.
    if (IntOf(values, RowSlcLoop) + IntOf(values, RowTlcLoop) > 20)
        return QStringLiteral("RDT Parameter Limit: SLC + TLC Loop  must 1 ~ 20");

    // An empty disk size row counts as not set and is skipped. Any text that is present must give
    // at least 16.
    if (!values.value(RowDiskSize).isEmpty() && IntOf(values, RowDiskSize) < 16)
        return QStringLiteral("Disk Size Limit: minimum 16GB");

    const int tsw = IntOf(values, RowTsW), tsc = IntOf(values, RowTsC);
    // Leaving both TsW and TsC at 0 switches this rule off. Otherwise both must be non-zero and
    // TsW must be below TsC: TsW 70 with TsC 80 passes, while TsW 80 with TsC 0 fails.
    if ((tsc != 0 || tsw != 0) && (tsw >= tsc || tsw == 0 || tsc == 0))
        return QStringLiteral("Temperature Limit: TsC > TsW");

    const int tmt0 = IntOf(values, RowTmt0), tmt1 = IntOf(values, RowTmt1), tmt2 = IntOf(values, RowTmt2);
    // Leaving all three at 0 switches this rule off. Otherwise each must be non-zero and they must
    // rise strictly below TsC: 40, 50, 60 with TsC 80 passes.
    if ((tmt0 != 0 || tmt1 != 0 || tmt2 != 0) &&
        (tmt2 >= tsc || tmt1 >= tmt2 || tmt0 >= tmt1 || tmt0 == 0 || tmt1 == 0 || tmt2 == 0))
        return QStringLiteral("Temperature Limit: TsC > Tmt2 > Tmt1 > Tmt0");

    const QString mask = values.value(RowSnMask);
    // A mask with no '#' turns off every serial number rule. The counter is the span from the
    // first '#' to the last one, including any characters between them.
    const int first = mask.indexOf(QLatin1Char('#'));
    if (first >= 0) {
        const int last = mask.lastIndexOf(QLatin1Char('#'));
        const QString begin = values.value(RowSnBegin), end = values.value(RowSnEnd);
        if (begin.size() != mask.size())
            return QStringLiteral("SN Begin length no match SN Mask length");
        if (end.size() != mask.size())
            return QStringLiteral("SN End length no match SN Mask length");
        // Characters before and after the counter span must match the mask exactly. For example,
        // mask "AB###" with begin "AB001" gives head "AB", an empty tail and counter "001".
        const QString head = mask.left(first), tail = mask.mid(last + 1);
        if (begin.left(first) != head || begin.mid(last + 1) != tail)
            return QStringLiteral("SN Begin no match SN Mask format");
        if (end.left(first) != head || end.mid(last + 1) != tail)
            return QStringLiteral("SN End no match SN Mask format");
        // Hex digits are accepted only when the serial number feature is INCREASE_HEX. toUpper
        // makes the text comparison below treat "a" and "A" as the same digit.
        const bool hex = IntOf(values, RowSnFeature) == SN_FEATURE::INCREASE_HEX;
        const QString a = begin.mid(first, last - first + 1).toUpper();
        const QString b = end.mid(first, last - first + 1).toUpper();
        if (!IsNumber(a, hex) || !IsNumber(b, hex))
            return QStringLiteral("SN Begin/End format incorrect");
        // Both counters have the mask's width, so comparing the digit texts compares the numbers
        // (and counters of 20 digits cannot overflow).
        if (a.compare(b) >= 0)
            return QStringLiteral("SN range incorrect");
    }
    return QString();
}

// Bins past MaxBinGroups are never read, whatever groups says. An empty text, or a missing entry,
// counts as 0. Since previous starts at 0, Bin1 must be at least 1.
QString CheckBinLimits(const QStringList& limits, int groups)
{
    int previous = 0;
    for (int bin = 1; bin <= groups && bin <= MaxBinGroups; ++bin) {
        int value = 0;
        const QString text = limits.value(bin - 1).trimmed();
        if (!text.isEmpty()) {
            bool ok = false;
            value = text.toInt(&ok);
            // Digits beyond the integer range (a hand-edited file) are no limit of 0.
            if (!ok && !text.contains(QRegularExpression(QStringLiteral("[^0-9]"))))
                return QString::asprintf("Bin%d value must <= %d", bin, std::numeric_limits<int>::max());
        }
        // Text with non-digits, such as "12a", makes toInt fail and leaves value at 0, so it fails
        // here. For example, limits 500, 500 gives "Bin2 value must > 500".
        if (value <= previous)
            return QString::asprintf("Bin%d value must > %d", bin, previous);
        previous = value;
    }
    return QString();
}

namespace QCSetting {

// Builds five identity items, each with its own limit pattern, and then the SMART items. Only the
// SMART items have SMART_ITME set, and every SMART item uses the five-digit pattern.
QVector<QCITEM> BuiltItems()
{
    const QString hex4 = QStringLiteral("[0-9a-fA-F]{4}");
    const QString num5 = QStringLiteral("[0-9]{5}");
    QVector<QCITEM> items = {
        {QStringLiteral("ModelName"), QStringLiteral("Model Name"), QStringLiteral("[ -~]{40}"), 0, QString()},
        {QStringLiteral("FWVersion"), QStringLiteral("FW Version"), QStringLiteral("[0-9a-zA-Z_\\-. ]{8}"), 0, QString()},
        {QStringLiteral("iDiskSizeGB"), QStringLiteral("Disk Size(GB)"), num5, 0, QString()},
        {QStringLiteral("VID"), QStringLiteral("PCI-VID"), hex4, 0, QString()},
        {QStringLiteral("SSVID"), QStringLiteral("PCI-SSVID"), hex4, 0, QString()},
    };
    // These keys are used both as item keys and, after "Smart ", as the names shown to the user.
    static const char* const smart[] = {"Temperature",        "AvailableSpare",      "AvailableSpareThreshold",
                                        "PercentageUsed",     "DataUnitRead",        "DataUnitWritten",
                                        "HostReadCommands",   "HostWrittenCommands", "ControllerBusyTime",
                                        "PowerCycle",         "PowerOnHours",        "UnsafeShutdowns",
                                        "MediaErrors",        "ErrorInfoLogEntryCount"};
    for (const char* key : smart)
        items.append({QLatin1String(key), QStringLiteral("Smart ") + QLatin1String(key), num5, 1, QString()});
    // DATA starts at its default: "[Auto]" for identity items and empty for SMART items.
    for (QCITEM& item : items)
        item.DATA = DefaultData(item);
    return items;
}

// Filled during static initialisation of this file, before main runs.
QVector<QCITEM> ItemObj = BuiltItems();
int CheckSmart = 0;

QString DefaultData(const QCITEM& item)
{
    return item.SMART_ITME ? QString() : QStringLiteral("[Auto]");
}

// Returns 1 as soon as one SMART item's DATA parses to a non-zero number. Identity items are never
// looked at.
int ComputeCheckSmart(const QVector<QCITEM>& items)
{
    for (const QCITEM& item : items) {
        if (!item.SMART_ITME)
            continue;
        int v = 0;
        ParseConfigInt(item.DATA, &v);
        if (v != 0)
            return 1;
    }
    return 0;
}

// The returned pointer points into ItemObj. It stays valid only while ItemObj is not resized or
// replaced.
const QCITEM* Find(const QString& key)
{
    for (const QCITEM& item : ItemObj)
        if (item.key.compare(key, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

}  // namespace QCSetting

QVector<QPair<QString, int>> ProductionStateEntries(int op, bool quillet)
{
    QVector<QPair<QString, int>> entries;
    // In quillet mode only four states can ever appear, and AutoSelect never does.
    if (quillet) {
        const QPair<QString, int> lite[] = {{QStringLiteral("Disk Clean"), STATE::DiskClean},
                                            {QStringLiteral("Set OEM Info"), STATE::SetOEMInfo},
                                            {QStringLiteral("Update FTK Only"), STATE::UpdateFTK},
                                            {QStringLiteral("QC Check"), STATE::QCCheck}};
        for (const auto& e : lite)
            if (op & e.second)
                entries.append(e);
        return entries;
    }
    // AutoSelect comes first when no state is set, or when both DoRDT and OpenCard are set. For
    // example, op equal to DoRDT|OpenCard gives AutoSelect, then FT1, then FT2, while op 0 gives
    // AutoSelect alone.
    if (op == 0 || ((op & STATE::DoRDT) && (op & STATE::OpenCard)))
        entries.append({QStringLiteral("AutoSelect"), STATE::Auto});
    // Entries follow this fixed order whatever the order of the bits in op.
    const QPair<QString, int> full[] = {{QStringLiteral("FT1-Do RDT"), STATE::DoRDT},
                                        {QStringLiteral("FT2-FTK Open Card"), STATE::OpenCard},
                                        {QStringLiteral("FT3-Disk Clean"), STATE::DiskClean},
                                        {QStringLiteral("Option - Set OEM Info"), STATE::SetOEMInfo},
                                        {QStringLiteral("Option - Update FTK Only"), STATE::UpdateFTK},
                                        {QStringLiteral("Option - QC Check"), STATE::QCCheck},
                                        {QStringLiteral("Option - Bin Level"), STATE::BinLevel},
                                        {QStringLiteral("Option - PreTest"), STATE::PreTest}};
    for (const auto& e : full)
        if (op & e.second)
            entries.append(e);
    return entries;
}
