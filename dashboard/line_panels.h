// The panels of the line dashboard, each read from the records database in one statement however
// many stations, configurations, codes or rows there are, and given as JSON for the page.
#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

class RecordsDb;

struct PanelRequest {
    QDateTime now;        // the dashboard's clock: "today" and the last hours count from it
    int hours = 24;       // hourly yield: the last hours, this one included
    int days = 14;        // daily yield: the last days, today included
    int paretoDays = 1;   // NG Pareto: the last days, today included
    int limit = 20;       // latest runs
    QString serial;       // history: empty = none
};

namespace LinePanels {

// Today's runs, PASS, NG and yield per state (the line), per station and state, and per
// configuration and state: states are never added together.
bool summary(RecordsDb& db, const PanelRequest& request, nlohmann::json* out, QString* error);
// Runs and PASS per state for each of the last hours ("yyyy-MM-ddTHH", the hour the run ended).
bool hourly(RecordsDb& db, const PanelRequest& request, nlohmann::json* out, QString* error);
// Runs and PASS per state for each of the last days.
bool daily(RecordsDb& db, const PanelRequest& request, nlohmann::json* out, QString* error);
// NG runs per error code, most first, with the code's text from ErrCodeList.ini, its share of all
// NG runs, the running share, and the NG runs per state.
bool pareto(RecordsDb& db, const PanelRequest& request, nlohmann::json* out, QString* error);
// The newest runs, newest first, each as the records export writes it.
bool latest(RecordsDb& db, const PanelRequest& request, nlohmann::json* out, QString* error);
// Every run of request.serial, oldest first.
bool history(RecordsDb& db, const PanelRequest& request, nlohmann::json* out, QString* error);

// Yield in percent with one decimal (0 when there are no runs).
double YieldPercent(qint64 runs, qint64 passed);

}  // namespace LinePanels
