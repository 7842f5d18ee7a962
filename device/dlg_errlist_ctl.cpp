// The Error List: every code of ErrCodeList.ini with its text, in file order. Keys are read as
// hexadecimal with or without "0x"; a key that is not a hexadecimal number names no code and is
// left out. A missing file or section gives an empty list.
#include "device/dlg_errlist_ctl.h"

#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

#include "device/middle_struct.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

// The layout of the dialog, as a form editor would generate it.
struct Ui_dlg_errlist {
    QTableWidget* dlg_errlist_table = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("dlg_errlist"));
        dialog->setFixedSize(594, 547);
        dialog->setWindowTitle(QStringLiteral("Error List"));

        dlg_errlist_table = new QTableWidget(dialog);
        dlg_errlist_table->setObjectName(QStringLiteral("dlg_errlist_table"));
        dlg_errlist_table->setGeometry(10, 10, 571, 521);
        dlg_errlist_table->setStyleSheet(
            QStringLiteral("font-size: 12px; font-family: \"Microsoft JhengHei\"; color: rgb(50, 50, 50);"));
        dlg_errlist_table->setColumnCount(2);
        dlg_errlist_table->setHorizontalHeaderLabels({QStringLiteral("ErrCode"), QStringLiteral("Description")});
        dlg_errlist_table->setColumnWidth(0, 80);
        dlg_errlist_table->horizontalHeader()->setStretchLastSection(true);
        // The 12-pixel font would otherwise raise the minimum above the fixed row height.
        dlg_errlist_table->verticalHeader()->setMinimumSectionSize(24);
        dlg_errlist_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        dlg_errlist_table->verticalHeader()->setDefaultSectionSize(24);
        dlg_errlist_table->verticalHeader()->setVisible(false);
        dlg_errlist_table->setAlternatingRowColors(true);
        dlg_errlist_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        dlg_errlist_table->setSelectionMode(QAbstractItemView::SingleSelection);
        dlg_errlist_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        dlg_errlist_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
};

// "0x4005", "0X4005" and "4005" all name 0x4005.
bool parseCodeKey(const QString& key, uint* code)
{
    QString digits = key.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    bool ok = false;
    *code = digits.toUInt(&ok, 16);
    return ok;
}

}  // namespace

dlg_errlist::dlg_errlist(QWidget* parent) : QDialog(parent)
{
    Ui_dlg_errlist ui;
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The icon is built into the program; without it the window keeps the default one.
    setWindowIcon(QIcon(Quillet_Mode ? QStringLiteral(":/Resource/Logo_Lite.ico") : QStringLiteral(":/Resource/Logo.ico")));

    IniItems items;
    Ini_ListItem(QStringLiteral("ErrorCodeString"), ResourceFile(QStringLiteral("ErrCodeList.ini")), &items);
    QTableWidget* table = ui.dlg_errlist_table;
    for (const auto& item : items) {
        uint code = 0;
        if (!parseCodeKey(item.first, &code))
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* codeItem = new QTableWidgetItem(StatusHex(int32_t(code)));
        codeItem->setTextAlignment(Qt::AlignCenter);
        codeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, 0, codeItem);
        auto* textItem = new QTableWidgetItem(item.second);
        textItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // The column ends at the dialog's edge and the table does not scroll sideways: a long
        // description is read in full from its tool tip.
        textItem->setToolTip(item.second);
        table->setItem(row, 1, textItem);
    }
}
