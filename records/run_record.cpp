#include "records/run_record.h"

#include <QTimeZone>
#include <QUuid>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

QString qstr(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

qint64 number(const json& object, const char* key, qint64 def)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : def;
}

// The local zone's offset over one stretch of time between two of its changes, so that a run of
// times (an export of many records) converts time zones once per stretch, not once per time: the
// C library reads the zone again at every conversion when TZ is unset. A stretch is trusted for a
// few seconds, so a change of the machine's zone shows soon, as it did with a conversion per time.
struct LocalOffsetStretch {
    bool valid = false;
    qint64 fromMs = 0;  // [fromMs, toMs) in milliseconds since the epoch
    qint64 toMs = 0;
    int offset = 0;
    std::chrono::steady_clock::time_point madeAt;
};

constexpr auto StretchLife = std::chrono::seconds(10);
constexpr qint64 Forever = std::numeric_limits<qint64>::max();

// The offset of the local zone at time, as the C library gives it, and the stretch around it in
// which Qt's reading of the same zone agrees and has no change; a stretch that cannot be vouched
// for is left invalid, and the next time converts on its own again.
int LookUpOffset(const QDateTime& time, LocalOffsetStretch* stretch)
{
    const int offset = time.toLocalTime().offsetFromUtc();
    *stretch = LocalOffsetStretch();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid() || zone.offsetFromUtc(time) != offset)
        return offset;
    const qint64 ms = time.toMSecsSinceEpoch();
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = Forever;
    if (zone.hasTransitions()) {
        const QTimeZone::OffsetData before = zone.previousTransition(time);
        const QTimeZone::OffsetData after = zone.nextTransition(time);
        // A change exactly at time is not "before" it: start the stretch at time then.
        from = before.atUtc.isValid() && before.offsetFromUtc == offset ? before.atUtc.toMSecsSinceEpoch() : ms;
        to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : Forever;
    }
    if (from > ms || to <= ms)
        return offset;
    // Both ends as the C library sees them too.
    const auto libraryOffset = [](qint64 at) {
        return QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toLocalTime().offsetFromUtc();
    };
    if ((from != std::numeric_limits<qint64>::min() && libraryOffset(from) != offset)
        || (to != Forever && libraryOffset(to - 1) != offset))
        return offset;
    stretch->valid = true;
    stretch->fromMs = from;
    stretch->toMs = to;
    stretch->offset = offset;
    stretch->madeAt = std::chrono::steady_clock::now();
    return offset;
}

// The time with the offset as Qt writes it with Qt::ISODateWithMs ("2026-03-29T03:00:00.250+02:00",
// "Z" for offset 0), written straight into characters; Qt formats each part through its own
// number formatting. Years outside 1 to 9999 and offsets of odd seconds are left to Qt.
QString IsoTextWithOffset(const QDateTime& time, int offset)
{
    constexpr qint64 DayMs = 86400000;
    const qint64 local = time.toMSecsSinceEpoch() + qint64(offset) * 1000;
    qint64 days = local / DayMs;
    qint64 ms = local % DayMs;
    if (ms < 0) {
        ms += DayMs;
        --days;
    }
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(days + 2440588).getDate(&year, &month, &day);
    if (year < 1 || year > 9999 || offset % 60 != 0)
        return time.toOffsetFromUtc(offset).toString(Qt::ISODateWithMs);
    char text[29];
    int n = 0;
    const auto digits = [&](int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[n + i] = char('0' + value % 10);
        n += count;
    };
    digits(year, 4);
    text[n++] = '-';
    digits(month, 2);
    text[n++] = '-';
    digits(day, 2);
    text[n++] = 'T';
    digits(int(ms / 3600000), 2);
    text[n++] = ':';
    digits(int(ms / 60000 % 60), 2);
    text[n++] = ':';
    digits(int(ms / 1000 % 60), 2);
    text[n++] = '.';
    digits(int(ms % 1000), 3);
    if (offset == 0) {
        text[n++] = 'Z';
    } else {
        text[n++] = offset > 0 ? '+' : '-';
        const int minutes = qAbs(offset) / 60;
        digits(minutes / 60, 2);
        text[n++] = ':';
        digits(minutes % 60, 2);
    }
    return QString::fromLatin1(text, n);
}

// Reads back what IsoTextWithOffset writes, as Qt's reading of Qt::ISODateWithMs would give it;
// false for any other text (Qt reads those).
bool ParseIsoText(const QString& text, QDateTime* time)
{
    const int size = text.size();
    if (size != 24 && size != 29)
        return false;
    const QChar* c = text.constData();
    const auto number = [c](int at, int count, int* value) {
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            if (c[i] < QLatin1Char('0') || c[i] > QLatin1Char('9'))
                return false;
            v = v * 10 + (c[i].unicode() - '0');
        }
        *value = v;
        return true;
    };
    int year, month, day, hour, minute, second, ms;
    if (c[4] != QLatin1Char('-') || c[7] != QLatin1Char('-') || c[10] != QLatin1Char('T') || c[13] != QLatin1Char(':')
        || c[16] != QLatin1Char(':') || c[19] != QLatin1Char('.') || !number(0, 4, &year) || !number(5, 2, &month)
        || !number(8, 2, &day) || !number(11, 2, &hour) || !number(14, 2, &minute) || !number(17, 2, &second)
        || !number(20, 3, &ms))
        return false;
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second, ms);
    if (!date.isValid() || !clock.isValid())
        return false;
    if (size == 24) {
        if (c[23] != QLatin1Char('Z'))
            return false;
        *time = QDateTime(date, clock, Qt::UTC);
        return true;
    }
    int offsetHours, offsetMinutes;
    const bool plus = c[23] == QLatin1Char('+');
    if ((!plus && c[23] != QLatin1Char('-')) || c[26] != QLatin1Char(':') || !number(24, 2, &offsetHours)
        || !number(27, 2, &offsetMinutes) || offsetMinutes > 59)
        return false;
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (plus ? 1 : -1);
    *time = QDateTime(date, clock, Qt::OffsetFromUTC, offset);
    return true;
}

// One record as one line of JSON, written straight into bytes: an export writes a line per record,
// and building a JSON object first costs several times the writing. Texts are escaped as JSON
// writers do ('"', '\\', the short escapes, other control characters as \u00xx; UTF-8 as it is).
class JsonLine {
public:
    JsonLine() { out.reserve(512); }

    void text(const char* name, const QString& value)
    {
        key(name);
        quoted(value);
    }
    void number(const char* name, qint64 value)
    {
        key(name);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, size_t(end - digits));
    }
    void texts(const char* name, const QStringList& values)
    {
        key(name);
        out += '[';
        for (int i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += ',';
            quoted(values[i]);
        }
        out += ']';
    }
    QByteArray finish()
    {
        out += '}';
        return QByteArray(out.data(), int(out.size()));
    }

private:
    void key(const char* name)
    {
        // Keys must come in byte order.
        Q_ASSERT(!last || std::strcmp(last, name) < 0);
        last = name;
        out += out.empty() ? '{' : ',';
        out += '"';
        out += name;
        out += "\":";
    }
    void quoted(const QString& value)
    {
        static const char hex[] = "0123456789abcdef";
        const QByteArray bytes = value.toUtf8();
        const char* const data = bytes.constData();
        out += '"';
        int plain = 0;  // the first byte not yet written
        for (int i = 0; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            out.append(data + plain, size_t(i - plain));
            plain = i + 1;
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(escaped, 6);
            }
            }
        }
        out.append(data + plain, size_t(bytes.size() - plain));
        out += '"';
    }

    std::string out;
    const char* last = nullptr;
};

}  // namespace

QString RunRecord::day() const
{
    return endedAt.isValid() ? endedAt.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString NewRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString RecordTimeText(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    thread_local LocalOffsetStretch stretch;
    const qint64 ms = time.toMSecsSinceEpoch();
    const bool known = stretch.valid && ms >= stretch.fromMs && ms < stretch.toMs
                       && std::chrono::steady_clock::now() - stretch.madeAt < StretchLife;
    const int offset = known ? stretch.offset : LookUpOffset(time, &stretch);
    return IsoTextWithOffset(time, offset);
}

QDateTime RecordTimeFromText(const QString& text)
{
    if (text.isEmpty())
        return QDateTime();
    QDateTime time;
    return ParseIsoText(text, &time) ? time : QDateTime::fromString(text, Qt::ISODateWithMs);
}

QByteArray RunRecordToJson(const RunRecord& r)
{
    // Keys in byte order, the order in which JSON objects keep them (and the lines have always
    // been written); RunRecordFromJson reads the keys in any order.
    JsonLine line;
    line.text("barcode", r.barcode);
    line.text("config_file", r.configFile);
    line.number("elapsed_s", r.elapsedSeconds);
    line.text("ended_at", RecordTimeText(r.endedAt));
    line.text("eui64", r.eui64);
    line.texts("fw_images", r.fwImages);
    line.text("fw_version", r.fwVersion);
    line.text("id", r.recordId);
    line.text("model", r.model);
    line.text("nand_type", r.nandType);
    line.number("port", r.port);
    line.number("port_id", r.portId);
    line.number("result_code", r.resultCode);
    line.text("result_text", r.resultText);
    line.text("serial", r.serial);
    line.text("started_at", RecordTimeText(r.startedAt));
    line.text("state", r.state);
    line.text("station", r.station);
    line.text("target_model", r.targetModel);
    line.text("work_order", r.workOrder);
    return line.finish();
}

bool RunRecordFromJson(const QByteArray& line, RunRecord* r)
{
    const json object = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (!object.is_object())
        return false;
    r->recordId = qstr(object, "id");
    if (r->recordId.isEmpty())
        return false;
    r->station = qstr(object, "station");
    r->configFile = qstr(object, "config_file");
    r->workOrder = qstr(object, "work_order");
    r->state = qstr(object, "state");
    r->port = int(number(object, "port", -1));
    r->portId = int(number(object, "port_id", -1));
    r->serial = qstr(object, "serial");
    r->eui64 = qstr(object, "eui64");
    r->model = qstr(object, "model");
    r->fwVersion = qstr(object, "fw_version");
    // Lines journalled before the field existed read as an unknown target.
    r->targetModel = qstr(object, "target_model");
    r->fwImages.clear();
    const auto images = object.find("fw_images");
    if (images != object.end() && images->is_array())
        for (const json& image : *images)
            if (image.is_string())
                r->fwImages << QString::fromStdString(image.get<std::string>());
    r->nandType = qstr(object, "nand_type");
    r->resultCode = int(number(object, "result_code", 0));
    r->resultText = qstr(object, "result_text");
    r->startedAt = RecordTimeFromText(qstr(object, "started_at"));
    r->endedAt = RecordTimeFromText(qstr(object, "ended_at"));
    r->elapsedSeconds = number(object, "elapsed_s", 0);
    r->barcode = qstr(object, "barcode");
    return true;
}
