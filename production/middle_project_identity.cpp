// The production identity of a disk: serial number from a barcode or from the configuration's
// range, EUI-64 from the OUI, PSID and MSID. The range's next number is recorded in the
// configuration file before the disk may run, so no number is ever handed out twice.
#include <QRandomGenerator>

#include "config/config_layout.h"
#include "production/middle_project.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

const QString Zeros10 = QStringLiteral("0000000000");

// Text from a disk or a barcode, as the record's ASCII fields hold it.
QString Ascii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() > 0x7F)
            c = QLatin1Char('?');
    return out;
}

int DigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool ReadsInBase(const QString& field, int base)
{
    if (field.isEmpty())
        return false;
    for (QChar c : field) {
        const int d = DigitValue(c);
        if (d < 0 || d >= base)
            return false;
    }
    return true;
}

// field + 1 in base, upper-case digits, at least as wide as field. Any width: serial fields may
// be longer than a 64-bit number.
QString Increment(const QString& field, int base)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out = field.toUpper();
    int i = out.size() - 1;
    for (; i >= 0; --i) {
        const int d = DigitValue(out[i]) + 1;
        if (d < base) {
            out[i] = QLatin1Char(digits[d]);
            break;
        }
        out[i] = QLatin1Char('0');
    }
    if (i < 0)
        out.prepend(QLatin1Char('1'));
    return out;
}

bool ReadDecimal(const QString& text, quint64* value)
{
    if (!ReadsInBase(text, 10))
        return false;
    bool ok = false;
    *value = text.toULongLong(&ok, 10);
    return ok;
}

// Uniform in [low, high), high > low.
quint64 DrawBetween(QRandomGenerator& rng, quint64 low, quint64 high)
{
    const quint64 span = high - low;
    const quint64 limit = ~quint64(0) - (~quint64(0) % span);
    quint64 v;
    do {
        v = rng.generate64();
    } while (v >= limit);
    return low + v % span;
}

QString Hex10(quint64 value)
{
    return QStringLiteral("%1").arg(value, 10, 16, QLatin1Char('0')).toUpper();
}

// A random extension from 1 up to, but not including, 0xFFFFFFFF.
QString RandomExtension(QRandomGenerator& rng)
{
    return Hex10(DrawBetween(rng, 1, 0xFFFFFFFFull));
}

QString RandomId(QRandomGenerator& rng)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString id;
    id.reserve(32);
    for (int i = 0; i < 32; ++i)
        id += QLatin1Char(alphabet[rng.bounded(36)]);
    return id;
}

QString Eui64(const QString& ieee, const QString& extension)
{
    return (QStringLiteral("000000") + ieee).right(6) + extension.right(10);
}

struct Mask {
    int first = -1;
    int last = -1;
    QString head, tail;
    int width() const { return first < 0 ? 0 : last - first + 1; }
    // The serial field: the characters from the mask's first "#" to its last. A serial number with
    // the mask's head and tail whose number is shorter (a begin typed short) or has grown past the
    // field's width gives its whole number part, so that it is neither cut nor mixed with the tail.
    QString field(const QString& serial) const
    {
        if (first < 0)
            return QString();
        const int length = serial.size() - head.size() - tail.size();
        if (serial.size() != head.size() + width() + tail.size() && length > 0 && serial.startsWith(head)
            && serial.endsWith(tail))
            return serial.mid(head.size(), length);
        return serial.mid(first, width());
    }
};

// Compares two numbers of any width, written in one base (either case) that both read in.
int CompareNumbers(const QString& a, const QString& b)
{
    auto significant = [](const QString& digits) {
        int i = 0;
        while (i < digits.size() - 1 && digits[i] == QLatin1Char('0'))
            ++i;
        return digits.mid(i);
    };
    const QString x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (int i = 0; i < x.size(); ++i) {
        const int dx = DigitValue(x[i]), dy = DigitValue(y[i]);
        if (dx != dy)
            return dx < dy ? -1 : 1;
    }
    return 0;
}

Mask ParseMask(const QString& mask)
{
    Mask m;
    m.first = mask.indexOf(QLatin1Char('#'));
    m.last = mask.lastIndexOf(QLatin1Char('#'));
    if (m.first >= 0) {
        m.head = mask.left(m.first);
        m.tail = mask.mid(m.last + 1);
    }
    return m;
}

IdentityPlan Refused(const QString& reason)
{
    IdentityPlan plan;
    plan.reason = reason;
    return plan;
}

}  // namespace

BarcodeParts BarcodeMask_Parser(const QString& mask, const QString& barcode)
{
    BarcodeParts parts;
    if (mask.isEmpty()) {
        parts.serial = barcode;
        return parts;
    }
    const QStringList maskParts = mask.split(QLatin1Char('-'));
    const QStringList codeParts = barcode.split(QLatin1Char('-'));
    for (int i = 0; i < maskParts.size(); ++i) {
        if (i >= codeParts.size())
            continue;
        if (maskParts[i].contains(QLatin1String("[SN]")))
            parts.serial = codeParts[i];
        if (maskParts[i].contains(QLatin1String("[EUI]")))
            parts.eui64 = codeParts[i];
    }
    return parts;
}

IdentityPlan PlanProductionInfo(PRODUCTIONCONFIG& record, const PRODUCTIONCONFIG& config, const DISKINFO& disk,
                                const QString& barcode, QRandomGenerator& rng)
{
    Struct_Copy(record, config);

    if (config.psid_msid_location != PISD_MSID_LOCATION::DISABLE) {
        const QString psid = ConfigText(config.psid);
        const QString msid = ConfigText(config.msid);
        SetConfigText(record.psid, psid.isEmpty() ? RandomId(rng) : psid);
        SetConfigText(record.msid, msid.isEmpty() ? RandomId(rng) : msid);
    }

    const QString ieee = ConfigText(config.ieee);
    const int ouiExt = config.iouiext;

    if (!barcode.isEmpty()) {
        const BarcodeParts parts = BarcodeMask_Parser(ConfigText(config.barcode_mask), Ascii(barcode));
        SetConfigText(record.sn_begin, parts.serial);
        if (!parts.eui64.isEmpty()) {
            SetConfigText(record.gen_eui64, parts.eui64);
        } else if (!ieee.isEmpty()) {
            QString extension;
            if (ouiExt == OUI_EXTID::SN_RANDOM) {
                extension = RandomExtension(rng);
            } else {
                // The trailing run of hexadecimal digits stays; everything before it becomes "0".
                QString serial = parts.serial;
                int i = serial.size() - 1;
                while (i >= 0 && DigitValue(serial[i]) >= 0)
                    --i;
                for (int j = 0; j <= i; ++j)
                    serial[j] = QLatin1Char('0');
                extension = Zeros10 + serial;
                quint64 number = 0;
                if (ouiExt == OUI_EXTID::SN_FORCE_HEX && ReadDecimal(parts.serial, &number))
                    extension = Hex10(number);
            }
            SetConfigText(record.gen_eui64, Eui64(ieee, extension));
        }
        IdentityPlan plan;
        plan.ok = true;
        return plan;
    }

    const Mask mask = ParseMask(ConfigText(config.sn_mask));
    const QString snBegin = ConfigText(config.sn_begin);
    const QString snEnd = ConfigText(config.sn_end);
    const QString drvSn = Ascii(Utf16Field(disk.DrvSN));
    IdentityPlan plan;
    plan.ok = true;

    switch (config.sn_feature) {
    case SN_FEATURE::NO_INCREASE:
        break;
    case SN_FEATURE::KEEP_ORIGINAL:
        SetConfigText(record.sn_begin, drvSn);
        break;
    case SN_FEATURE::RANDOM: {
        quint64 low = 0, high = 0;
        if (mask.first < 0 || !ReadDecimal(mask.field(snBegin), &low) || !ReadDecimal(mask.field(snEnd), &high))
            return Refused(QStringLiteral("random serial range does not read as decimal numbers"));
        if (low >= high)
            return Refused(QStringLiteral("random serial range is empty"));
        const QString number = QString::number(DrawBetween(rng, low, high)).rightJustified(mask.width(), QLatin1Char('0'));
        SetConfigText(record.sn_begin, mask.head + number + mask.tail);
        break;
    }
    case SN_FEATURE::INCREASE_DEC:
    case SN_FEATURE::INCREASE_HEX: {
        const int base = config.sn_feature == SN_FEATURE::INCREASE_HEX ? 16 : 10;
        const QString maskText = ConfigText(config.sn_mask);
        const bool autoKeep = config.sn_autokeep == 1 && mask.first >= 0 && maskText.size() == drvSn.size()
                              && disk.fw_base != FWBASE::ROM && drvSn.left(mask.first) == mask.head
                              && drvSn.mid(mask.last + 1) == mask.tail && ReadsInBase(mask.field(drvSn), base);
        if (autoKeep) {
            SetConfigText(record.sn_begin, drvSn);
            break;
        }
        const QString field = mask.field(snBegin);
        const QString endField = mask.field(snEnd);
        // The end is compared as a number, so that "SN00ff" ends a range walked as "SN00FF"; a
        // begin already past the end never hands out another number. An end that does not read
        // in the base (none set) sets no end.
        if (ReadsInBase(field, base) && ReadsInBase(endField, base) && CompareNumbers(field, endField) >= 0)
            return Refused(QStringLiteral("serial range used up"));
        if (mask.first < 0 || !ReadsInBase(field, base))
            return Refused(QStringLiteral("serial field does not read as a number"));
        plan.advance = true;
        // A begin shorter than the field gives a next value padded to the field's width.
        plan.nextSerial =
            mask.head + Increment(field, base).rightJustified(mask.width(), QLatin1Char('0')) + mask.tail;
        break;
    }
    default:
        return Refused(QStringLiteral("unknown serial mode"));
    }

    if (!ieee.isEmpty() && config.sn_feature != SN_FEATURE::NO_INCREASE
        && config.sn_feature != SN_FEATURE::KEEP_ORIGINAL) {
        const QString field = mask.field(ConfigText(record.sn_begin));
        QString extension = Zeros10 + field;
        quint64 number = 0;
        if (ouiExt == OUI_EXTID::SN_RANDOM)
            extension = RandomExtension(rng);
        else if (ouiExt == OUI_EXTID::SN_FORCE_HEX && config.sn_feature != SN_FEATURE::INCREASE_HEX
                 && ReadDecimal(field, &number))
            extension = Hex10(number);
        SetConfigText(record.gen_eui64, Eui64(ieee, extension));
    }
    return plan;
}

bool ReserveSerialNumbers(const QString& configFile, const QStringList&, const QString& nextSerial)
{
    // The INI layer writes atomically and flushes before it returns: once this is true, a crash
    // at any later instant still finds the number recorded.
    if (Ini_SetString(QStringLiteral("ProductionConfig"), QStringLiteral("sn_begin"), nextSerial, configFile))
        return true;
    OutputLog(QStringLiteral("[TAB_Mp] Serial No not recorded, %1 cannot be written").arg(configFile));
    return false;
}

bool MakeProductionInfo(PRODUCTIONCONFIG& record, PRODUCTIONCONFIG& config, const DISKINFO& disk,
                        const QString& barcode, const SerialRecorder& recorder, QRandomGenerator& rng)
{
    const IdentityPlan plan = PlanProductionInfo(record, config, disk, barcode, rng);
    if (!plan.ok) {
        OutputLog(QStringLiteral("[TAB_Mp] Serial No is invalid: %1").arg(plan.reason));
        return false;
    }
    if (plan.advance) {
        if (!recorder || !recorder({ConfigText(record.sn_begin)}, plan.nextSerial))
            return false;
        SetConfigText(config.sn_begin, plan.nextSerial);
    }
    return true;
}
