#include "views/table_view.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QAbstractItemModel>
#include <QTableWidget>

namespace {

constexpr int RowHeight = 26;

// Centres the cells of the columns marked centred. One delegate per table instead of an
// alignment on each of tens of thousands of items keeps a fill of a large list cheap.
class ColumnAlignment : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QVector<bool> centred;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() < centred.size() && centred[index.column()])
            option->displayAlignment = Qt::AlignCenter;
    }
};

void SetCentredColumns(QTableWidget* table, const TableLayout& layout)
{
    auto* delegate = dynamic_cast<ColumnAlignment*>(table->itemDelegate());
    if (!delegate || delegate->parent() != table) {
        delegate = new ColumnAlignment(table);
        table->setItemDelegate(delegate);
    }
    delegate->centred.clear();
    for (const TableColumn& c : layout)
        delegate->centred << c.centred;
}

}  // namespace

void PaintTable(QTableWidget* table, const TableLayout& layout, const TableRows& rows)
{
    if (!table)
        return;
    table->setUpdatesEnabled(false);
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
    SetCentredColumns(table, layout);
    table->setRowCount(rows.size());

    // The items of the previous fill are reused: refilling a list of thousands of rows then costs
    // text changes, not thousands of allocations and frees. Every cell ends as if the table had
    // been cleared first. One change notice covers the whole fill.
    QAbstractItemModel* model = table->model();
    const bool wasBlocked = model->blockSignals(true);
    for (int r = 0; r < rows.size(); ++r) {
        const TableRow& row = rows[r];
        const bool coloured = row.background.isValid() || row.text.isValid();
        for (int col = 0; col < layout.size(); ++col) {
            const QString text = col < row.cells.size() ? row.cells[col] : QString();
            QTableWidgetItem* item = table->item(r, col);
            if (text.isEmpty() && !coloured) {
                if (item)
                    delete table->takeItem(r, col);
                continue;
            }
            if (item) {
                item->setText(text);
            } else {
                item = new QTableWidgetItem(text);
                table->setItem(r, col, item);
            }
            if (row.background.isValid() || item->data(Qt::BackgroundRole).isValid())
                item->setBackground(row.background.isValid() ? QBrush(row.background) : QBrush());
            if (row.text.isValid() || item->data(Qt::ForegroundRole).isValid())
                item->setForeground(row.text.isValid() ? QBrush(row.text) : QBrush());
        }
    }
    model->blockSignals(wasBlocked);
    if (!rows.isEmpty())
        emit model->dataChanged(model->index(0, 0), model->index(rows.size() - 1, layout.size() - 1));
    table->setUpdatesEnabled(true);
}

TableRows AbsentRecordRows(const TableLayout& layout)
{
    TableRow row;
    for (const TableColumn& column : layout)
        row.cells << (column.header.isEmpty() ? QString() : QStringLiteral("-"));
    return {row};
}

QString CellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}
