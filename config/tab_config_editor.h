// The rows of the configuration editor table: one editor widget per shown item, chosen by its
// EDIT_TYPE, and the view check box of the visibility column.
#pragma once

#include <QString>
#include <QVector>

class ConfigHost;
class QTableWidget;

namespace ConfigEditor {

constexpr int ColGroup = 0, ColView = 1, ColItem = 2, ColNote = 3, ColValue = 4;

// Clears the table and sets its five columns; the view column is shown to Administrators only.
void PrepareTable(QTableWidget* table, bool administrator);
// Fills row with item's label, note, view check box and editor showing value. lastGroup is the
// group of the previous shown row (updated). Returns the value the editor settled on, which for a
// firmware file list is the file it selected.
QString AddRow(ConfigHost& w, QTableWidget* table, int row, int item, const QString& value, QString* lastGroup);
// Gives an existing row's editor the value (and its view box the item's VISIBLE); returns the value
// the editor settled on.
QString SetRow(QTableWidget* table, int row, int item, const QString& value);
// What decides the table's rows and their editors. Two loads with the same signature build the same
// rows, so the second may keep the first one's widgets and only set their values.
QString RowLayoutSignature(const QVector<int>& items, bool administrator);
// The value text the row's editor holds, by widget kind.
QString RowValue(QTableWidget* table, int row);
// True when the row's list has no option selected (its stored value matched no option and
// neither did the default): the row holds no value of its own.
bool RowUnset(QTableWidget* table, int row);
// "show" when the row's view check box is checked, else "hide".
QString RowVisible(QTableWidget* table, int row);
// Puts the row's editor to item's DEFAULT; for an Administrator also the view box to DEF_VISIBLE.
void RowDefault(QTableWidget* table, int row, int item, bool administrator);

}  // namespace ConfigEditor
