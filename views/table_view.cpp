#include "views/table_view.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QAbstractItemModel>
#include <QBitArray>
#include <QEvent>
#include <QPaintEvent>
#include <QTableWidget>
#include <QTimer>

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

// Writes rows first..last of the fill into the table's items, without change notices. The items of
// the previous fill are reused: refilling a list of thousands of rows then costs text changes, not
// thousands of allocations and frees. Every cell ends as if the table had been cleared first.
void WriteRows(QTableWidget* table, const TableLayout& layout, const TableRows& rows, int first, int last)
{
    QAbstractItemModel* model = table->model();
    const bool wasBlocked = model->blockSignals(true);
    for (int r = first; r <= last; ++r) {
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
}

// The rows of the last fill of a table in the window, written into items as they come into view:
// a list of 16,384 defects costs the items of the twenty rows on screen, not of the whole list,
// and a list on a tab that is not shown costs none at the fill. The rest are written a slice per
// turn of the event loop afterwards, so the window stays responsive and, soon after, every item
// is there for whatever reads the table directly (accessibility, an outside test); CellText
// gets them all at once.
class PendingRows : public QObject {
public:
    explicit PendingRows(QTableWidget* table) : QObject(table), table_(table)
    {
        table->viewport()->installEventFilter(this);
        idle_.setInterval(0);
        connect(&idle_, &QTimer::timeout, this, [this] { writeSlice(); });
    }

    static PendingRows* of(const QTableWidget* table)
    {
        for (QObject* child : table->children())
            if (auto* pending = dynamic_cast<PendingRows*>(child))
                return pending;
        return nullptr;
    }

    void hold(const TableLayout& layout, const TableRows& rows)
    {
        layout_ = layout;
        rows_ = rows;
        written_.fill(false, rows.size());
        left_ = rows.size();
        next_ = 0;
        if (left_ > 0)
            idle_.start();
    }
    void drop()
    {
        idle_.stop();
        rows_ = TableRows();
        written_.clear();
        left_ = 0;
    }
    // Every row still waiting, with one change notice.
    void flush()
    {
        if (left_ == 0)
            return;
        write(0, rows_.size() - 1);
        QAbstractItemModel* model = table_->model();
        if (table_->rowCount() > 0 && table_->columnCount() > 0)
            emit model->dataChanged(model->index(0, 0), model->index(table_->rowCount() - 1, table_->columnCount() - 1));
    }

protected:
    // The rows a paint of the viewport is about to show are written first.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (left_ > 0 && event->type() == QEvent::Paint && watched == table_->viewport()) {
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            const int first = table_->rowAt(area.top());
            const int last = table_->rowAt(area.bottom());
            if (first >= 0 || last >= 0)
                write(first < 0 ? 0 : first, last < 0 ? rows_.size() - 1 : last);
        }
        return false;
    }

private:
    // About a millisecond of item writing per turn: rows not written yet, from the top.
    void writeSlice()
    {
        constexpr int SliceCells = 2048;
        const int slice = qMax(1, SliceCells / qMax(1, layout_.size()));
        while (next_ < rows_.size() && written_.testBit(next_))
            ++next_;
        if (next_ >= rows_.size()) {
            idle_.stop();
            return;
        }
        write(next_, next_ + slice - 1);
    }

    void write(int first, int last)
    {
        last = qMin(last, qMin(rows_.size(), table_->rowCount()) - 1);
        for (int r = first; r <= last; ++r) {
            if (written_.testBit(r))
                continue;
            WriteRows(table_, layout_, rows_, r, r);
            written_.setBit(r);
            --left_;
        }
        if (left_ == 0)
            drop();
    }

    QTableWidget* table_;
    TableLayout layout_;
    TableRows rows_;
    QBitArray written_;
    int left_ = 0;
    int next_ = 0;
    QTimer idle_;
};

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

    // In the window on screen the rows are written as they are shown; elsewhere (a table of its
    // own, a window not shown yet) at once, with one change notice for the whole fill.
    PendingRows* pending = PendingRows::of(table);
    if (table->window()->isVisible()) {
        if (!pending)
            pending = new PendingRows(table);
        pending->hold(layout, rows);
    } else {
        if (pending)
            pending->drop();
        WriteRows(table, layout, rows, 0, rows.size() - 1);
        QAbstractItemModel* model = table->model();
        if (!rows.isEmpty())
            emit model->dataChanged(model->index(0, 0), model->index(rows.size() - 1, layout.size() - 1));
    }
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
    if (PendingRows* pending = table ? PendingRows::of(table) : nullptr)
        pending->flush();
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}
