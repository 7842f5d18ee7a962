// One production run of one disk in one state, as the station records it when the disk's result is
// stored: a plain record, written to the run journal and from there to the records database.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct RunRecord {
    QString recordId;    // unique over the whole line; a resend of the same record is ignored
    QString station;
    QString configFile;
    QString workOrder;
    QString state;       // the production state's name (FT1, FT2, ...)
    int port = -1;       // slot 0 to 7
    int portId = -1;     // the port ID the device library reports
    QString serial;
    QString eui64;
    QString model;        // what the disk reported at the end of its run
    QString fwVersion;    // likewise
    QString targetModel;  // the model name the configuration gives a finished disk
    QStringList fwImages;
    QString nandType;     // from the flash ID, whenever the run read one
    int resultCode = 0;  // MPSTATUS; 0 is PASS
    QString resultText;
    QDateTime startedAt;
    QDateTime endedAt;
    qint64 elapsedSeconds = 0;
    QString barcode;

    bool passed() const { return resultCode == 0; }
    // The local day the run ended ("yyyy-MM-dd"), by which yields are counted.
    QString day() const;
};

// A fresh record id (a random UUID without braces).
QString NewRecordId();

// The journal and the export keep a record as one line of JSON.
QByteArray RunRecordToJson(const RunRecord& record);
// False when the line is not a record (a torn or foreign line).
bool RunRecordFromJson(const QByteArray& line, RunRecord* record);

// Times are kept as ISO 8601 texts with the station's UTC offset, so that stations in other time
// zones sort and read alike.
QString RecordTimeText(const QDateTime& time);
QDateTime RecordTimeFromText(const QString& text);
