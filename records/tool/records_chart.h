// The yield chart: PASS and NG runs per group as stacked bars, each bar with its yield printed on
// it, written to a PNG or SVG file. Needs a QApplication (offscreen is enough).
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "records/records_db.h"

// The lines under each bar, one per grouping key, an empty key shown as "(none)". A key longer
// than maxChars is cut and numbered ("[2] Demo_Corvin_Li…") and its full text goes into the
// legend once ("[2] Demo_Corvin_Line2_Night.ini"), numbered in the order of first use.
struct ChartLabels {
    QVector<QStringList> bars;
    QStringList legend;
};
ChartLabels YieldChartLabels(const QVector<YieldRow>& rows, int maxChars = 18);

// Writes the chart under a title of one line or more. False (with *error) when the file cannot be
// written or its kind is neither .png nor .svg.
bool WriteYieldChart(const QString& path, const QStringList& title, const QVector<YieldRow>& rows, QString* error);
