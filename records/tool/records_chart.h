// The yield chart: PASS and NG runs per group as stacked bars, with each group's yield, written to
// a PNG or SVG file. Needs a QApplication (offscreen is enough).
#pragma once

#include <QString>
#include <QVector>

#include "records/records_db.h"

// False (with *error) when the file cannot be written or its kind is neither .png nor .svg.
bool WriteYieldChart(const QString& path, const QString& title, const QVector<YieldRow>& rows, QString* error);
