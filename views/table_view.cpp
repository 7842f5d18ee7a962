#include "views/table_view.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {
constexpr int RowHeight = 26;
}

void PaintTable(QTableWidget* table, const TableLayout& layout, const TableRows& rows)
{
    if (!table)
        return;
    table->setUpdatesEnabled(false);
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(layout.size());
    QStringList headers;
    for (const TableColumn& c : layout)
        headers << c.header;
    table->setHorizontalHeaderLabels(headers);
    QHeaderView* rowsHeader = table->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(RowHeight);
    const int defaultWidth = table->horizontalHeader()->defaultSectionSize();
    for (int col = 0; col < layout.size(); ++col) {
        table->setColumnWidth(col, layout[col].width > 0 ? layout[col].width : defaultWidth);
        table->setColumnHidden(col, layout[col].hidden);
    }

    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const TableRow& row = rows[r];
        const bool coloured = row.background.isValid() || row.text.isValid();
        const int cells = coloured ? layout.size() : qMin(row.cells.size(), layout.size());
        for (int col = 0; col < cells; ++col) {
            const QString text = col < row.cells.size() ? row.cells[col] : QString();
            if (text.isEmpty() && !coloured)
                continue;
            auto* item = new QTableWidgetItem(text);
            if (layout[col].centred)
                item->setTextAlignment(Qt::AlignCenter);
            if (row.background.isValid())
                item->setBackground(row.background);
            if (row.text.isValid())
                item->setForeground(row.text);
            table->setItem(r, col, item);
        }
    }
    table->setUpdatesEnabled(true);
}

QString CellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}
