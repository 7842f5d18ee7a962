// The run summary the production tab shows under the port panel: the last run's verdicts, yield and
// cycle time, and the shift's totals per state from the run records. A pure text function.
#pragma once

#include <QString>
#include <QVector>
#include <optional>

#include "records/station_records.h"

// One run as the panel counted it: every port that took part ended PASS or NG (the ports the run
// report lists).
struct RunTally {
    QString state;            // the stage name, as on the panel and in the reports
    int passed = 0;
    int failed = 0;
    qint64 cycleSeconds = 0;  // from Start to the run's end
};

// "Last run FT1-Do RDT: 7 PASS, 1 NG, yield 87.5%, cycle 01:05 | Shift since 08:02:11:
// FT1-Do RDT 7 PASS, 1 NG (87.5%)"; before any run "No run yet", and the shift part once the
// records hold a result. since is the station's start time, "HH:mm:ss".
QString RunSummaryText(const std::optional<RunTally>& last, const QVector<StateTally>& shift, const QString& since);
// The line for a strip too narrow for that: shorter words and the shift's totals over every state,
// "Last run FT2-FTK Open Card: 7 PASS, 1 NG (87.5%) in 01:05 | Shift since 08:02:11: 15 PASS, 1 NG (93.8%)".
QString RunSummaryShortText(const std::optional<RunTally>& last, const QVector<StateTally>& shift, const QString& since);
