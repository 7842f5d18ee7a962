// Painting rows into the read-only tables of the disk information and RDT results tabs. A table's
// shape is data (its columns); the rows come from the pure row functions; this is the one place
// that turns both into widget items.
#pragma once

#include <QString>
#include <QVector>

#include "reports/rdt_rows.h"

class QTableWidget;

struct TableColumn {
    QString header;
    int width = 0;         // 0: the table's default width
    bool centred = false;  // cells centred
    bool hidden = false;
};
using TableLayout = QVector<TableColumn>;

// Clears the table (headers included), sets its columns, fixes its rows at 26 pixels and writes
// the rows. A row with fewer cells than columns leaves the rest empty.
void PaintTable(QTableWidget* table, const TableLayout& layout, const TableRows& rows);

// What a table shows for a record the disk does not have (a standard NVMe disk has none of the
// maker's records): one row with "-" under every titled column.
TableRows AbsentRecordRows(const TableLayout& layout);

// The text of a cell, empty when it has none (tests and the widgets' readers).
QString CellText(const QTableWidget* table, int row, int column);
