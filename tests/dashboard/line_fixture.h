// The line the dashboard tests read: two stations, two configurations, FT1 and FT2, NG runs of
// two codes today and one yesterday, and one serial number that went through both states.
//
// Today, as seen from `now` (every run ends in the three hours before it, after midnight):
//   St1  Demo_Corvin.ini  FT1  4 runs, 3 PASS, 1 NG 0x000C   (75.0%)
//   St1  Demo_Corvin.ini  FT2  3 runs, 2 PASS, 1 NG 0x0023   (66.7%)
//   St2  Other.ini        FT2  2 runs, 1 PASS, 1 NG 0x000C   (50.0%)
// Yesterday at 16:30: St2 Other.ini FT1 2 runs, 1 PASS, 1 NG 0x0001.
// The newest run is St2's FT2 NG of serial L-009; serial L-001 ran FT1 and then FT2.
#pragma once

#include <QDateTime>
#include <QVector>

#include "records/records_settings.h"
#include "records/run_record.h"

extern const char* const LineFt1;  // "FT1-Do RDT"
extern const char* const LineFt2;  // "FT2-FTK Open Card"

RunRecord LineRecord(const QString& station, const QString& config, const QString& state, const QString& serial,
                     int code, const QDateTime& endedAt);
QVector<RunRecord> LineFixture(const QDateTime& now);
// Writes the records as a station's sender does.
bool InsertRecords(const RecordsSettings& settings, const QVector<RunRecord>& records, QString* error);
