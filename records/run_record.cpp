/*
 * Converts run records to and from single-line JSON and formats their times. RunRecordToJson
 * writes every field under a fixed key. RunRecordFromJson reads each key back through helpers that
 * give a default for a missing or mistyped value, so a line lacking newer fields still loads as
 * long as it carries an id.
 */
#include "records/run_record.h"

#include <QUuid>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::string utf8(const QString& text)
{
    // toStdString encodes as UTF-8, which is what the JSON library expects.
    return text.toStdString();
}

QString qstr(const json& object, const char* key)
{
    const auto it = object.find(key);
    // A missing key or a value of another type reads as an empty string.
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

qint64 number(const json& object, const char* key, qint64 def)
{
    const auto it = object.find(key);
    // Only integer values count: "port": "3" or "port": 3.0 yield def.
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : def;
}

}  // namespace

QString RunRecord::day() const
{
    // A record without a valid end time has an empty day.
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
    const QDateTime local = time.toLocalTime();
    // Fixing the current offset makes the text carry a numeric offset such as "+02:00" instead of
    // a zone, so it parses back to the same instant anywhere.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QDateTime RecordTimeFromText(const QString& text)
{
    // An empty text gives an invalid time, the inverse of RecordTimeText for an invalid one.
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs);
}

QByteArray RunRecordToJson(const RunRecord& r)
{
    json images = json::array();
    for (const QString& image : r.fwImages)
        images.push_back(utf8(image));
    const json object = {
        {"id", utf8(r.recordId)},
        {"station", utf8(r.station)},
        {"config_file", utf8(r.configFile)},
        {"work_order", utf8(r.workOrder)},
        {"state", utf8(r.state)},
        {"port", r.port},
        {"port_id", r.portId},
        {"serial", utf8(r.serial)},
        {"eui64", utf8(r.eui64)},
        {"model", utf8(r.model)},
        {"fw_version", utf8(r.fwVersion)},
        {"target_model", utf8(r.targetModel)},
        {"fw_images", images},
        {"nand_type", utf8(r.nandType)},
        {"result_code", r.resultCode},
        {"result_text", utf8(r.resultText)},
        {"started_at", utf8(RecordTimeText(r.startedAt))},
        {"ended_at", utf8(RecordTimeText(r.endedAt))},
        {"elapsed_s", r.elapsedSeconds},
        {"barcode", utf8(r.barcode)},
    };
    // Invalid UTF-8 never reaches here (QString encodes), so dump cannot throw.
    return QByteArray::fromStdString(object.dump());
}

bool RunRecordFromJson(const QByteArray& line, RunRecord* r)
{
    // With exceptions off, malformed input gives a discarded value rather than throwing, and
    // is_object then rejects it.
    const json object = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (!object.is_object())
        return false;
    r->recordId = qstr(object, "id");
    // The id is required because the database drops duplicates by it.
    if (r->recordId.isEmpty())
        return false;
    r->station = qstr(object, "station");
    r->configFile = qstr(object, "config_file");
    r->workOrder = qstr(object, "work_order");
    r->state = qstr(object, "state");
    // Missing ports read as -1, matching the struct's defaults.
    r->port = int(number(object, "port", -1));
    r->portId = int(number(object, "port_id", -1));
    r->serial = qstr(object, "serial");
    r->eui64 = qstr(object, "eui64");
    r->model = qstr(object, "model");
    r->fwVersion = qstr(object, "fw_version");
    // Lines journalled before the field existed read as an unknown target.
    r->targetModel = qstr(object, "target_model");
    // The list is cleared since the caller may reuse the record; array entries that are not
    // strings are skipped.
    r->fwImages.clear();
    const auto images = object.find("fw_images");
    if (images != object.end() && images->is_array())
        for (const json& image : *images)
            if (image.is_string())
                r->fwImages << QString::fromStdString(image.get<std::string>());
    r->nandType = qstr(object, "nand_type");
    // A missing result code reads as 0, which passed() counts as a pass.
    r->resultCode = int(number(object, "result_code", 0));
    r->resultText = qstr(object, "result_text");
    r->startedAt = RecordTimeFromText(qstr(object, "started_at"));
    r->endedAt = RecordTimeFromText(qstr(object, "ended_at"));
    r->elapsedSeconds = number(object, "elapsed_s", 0);
    r->barcode = qstr(object, "barcode");
    return true;
}
