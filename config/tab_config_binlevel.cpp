// The bin-level page: number of bins in use and each bin's upper defect limit.
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QTableWidget>

#include "config/config_host.h"
#include "config/config_file.h"
#include "config/config_rules.h"
#include "config/tab_config.h"
#include "config/tab_config_pages.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace TAB_Config_BinLevel {

namespace {

const QString SecBin = QStringLiteral("BinLevel");

// The limit editor of a row sits in column 2; this is nullptr when the row has none, as before the
// page's first load.
QLineEdit* RowEdit(QTableWidget* table, int row)
{
    return qobject_cast<QLineEdit*>(table->cellWidget(row, 2));
}

// The bin count chosen in the group combo, read from the item's data (1 for the first item). It is
// 0 when there is no combo or nothing is selected, which SaveBinLevel takes as a page never
// loaded.
int SelectedGroups(ConfigHost& w)
{
    auto* groups = w.configTab().binGroups;
    return groups && groups->currentIndex() >= 0 ? groups->currentData().toInt() : 0;
}

// Shows the first groups rows and hides the rest: with groups 3, rows 0 to 2 stay visible.
void ShowRows(QTableWidget* table, int groups)
{
    for (int r = 0; r < MaxBinGroups; ++r)
        table->setRowHidden(r, r >= groups);
}

}  // namespace

void LoadBinLevel(ConfigHost& w)
{
    auto* groups = w.configTab().binGroups;
    auto* table = w.configTab().binTable;
    // Refilling the combo would fire bin_combogroup_currentIndexChanged while the rows are still
    // being rebuilt. The blocker keeps it quiet, and ShowRows applies the count at the end.
    const QSignalBlocker block(groups);
    groups->clear();
    table->clear();
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Group"), QString(), QStringLiteral("Overall Defect Defect + FTK Later Bad")});
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 50);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setRowCount(MaxBinGroups);

    const QString file = TAB_Config::SelectedConfigFile(w);
    // A missing BinGroup reads as 0. Any count of 0 or less means defaults for the count and for
    // every limit, even when Bin keys are present in the file.
    int count = Ini_ReadString(SecBin, QStringLiteral("BinGroup"), QStringLiteral("0"), file).toInt();
    if (count > MaxBinGroups) {
        OutputLog(QStringLiteral("[TAB_Config] BinGroup %1 above %2: %2 bins used").arg(count).arg(MaxBinGroups));
        count = MaxBinGroups;
    }
    const bool defaults = count <= 0;
    // ProgramInfo.iBinGroup and every ProgramInfo.vBinValue entry take the loaded values here,
    // including those of hidden rows.
    ProgramInfo.iBinGroup = defaults ? DefaultBinGroups : count;

    for (int r = 0; r < MaxBinGroups; ++r) {
        groups->addItem(QString::number(r + 1), r + 1);
        if (r + 1 == ProgramInfo.iBinGroup)
            groups->setCurrentIndex(r);
        QString limit;
        if (defaults) {
            limit = QString::number(DefaultBinValue[r]);
        } else {
            limit = Ini_ReadString(SecBin, QStringLiteral("Bin%1").arg(r + 1), QStringLiteral("0"), file);
        }
        ProgramInfo.vBinValue[r] = limit.toInt();

        auto* name = new QTableWidgetItem(QString::asprintf("Bin%d", r + 1));
        name->setTextAlignment(Qt::AlignCenter);
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(QColor::fromHsl(r * 255 / 7, 200, 200));
        table->setItem(r, 0, name);
        auto* le = new QTableWidgetItem(QStringLiteral("<="));
        le->setTextAlignment(Qt::AlignCenter);
        le->setFlags(Qt::ItemIsEnabled);
        table->setItem(r, 1, le);
        auto* edit = new QLineEdit(limit);
        edit->setObjectName(QStringLiteral("cfg_tmpeditbox"));
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Only digits can be typed, and no more than five of them.
        edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{5}")), edit));
        // Any edit marks the configuration as changed through the host.
        QObject::connect(edit, &QLineEdit::textChanged, w.hostWindow(), [&w] { w.configEdited(); });
        table->setCellWidget(r, 2, edit);
    }
    ShowRows(table, ProgramInfo.iBinGroup);
}

// Passes the texts of the shown rows only to CheckBinLimits; a non-empty message is shown as a
// warning and fails the check.
bool CheckLimit(ConfigHost& w)
{
    auto* table = w.configTab().binTable;
    const int groups = SelectedGroups(w);
    QStringList limits;
    for (int r = 0; r < groups && r < table->rowCount(); ++r)
        limits << (RowEdit(table, r) ? RowEdit(table, r)->text() : QString());
    const QString message = CheckBinLimits(limits, groups);
    if (message.isEmpty())
        return true;
    MsgBox::warning(w.hostWindow(), message);
    return false;
}

void SaveBinLevel(ConfigHost& w, IniBatch& batch)
{
    auto* table = w.configTab().binTable;
    // The whole section is dropped first, so a smaller count leaves no stale keys: going from 5
    // bins to 3 writes BinGroup=3 and Bin1 to Bin3 only.
    batch.delSection(SecBin);
    const int groups = SelectedGroups(w);
    if (groups <= 0)
        return;  // the page was never loaded: nothing to write
    // Saving updates only iBinGroup; vBinValue keeps the values of the last load.
    ProgramInfo.iBinGroup = groups;
    batch.set(SecBin, QStringLiteral("BinGroup"), QString::number(groups));
    for (int r = 0; r < groups && r < table->rowCount(); ++r)
        batch.set(SecBin, QString::asprintf("Bin%d", r + 1), RowEdit(table, r) ? RowEdit(table, r)->text() : QString());
}

void SaveBinLevel(ConfigHost& w, const QString& filePath)
{
    IniBatch batch(filePath);
    SaveBinLevel(w, batch);
    batch.commit();
}

void DefaultConfig(ConfigHost& w)
{
    auto* groups = w.configTab().binGroups;
    auto* table = w.configTab().binTable;
    // The count is selected by item data. When DefaultBinGroups is not in the combo the selection
    // stays as it is, but every row's limit is still reset.
    const int index = groups->findData(DefaultBinGroups);
    if (index >= 0)
        groups->setCurrentIndex(index);
    for (int r = 0; r < MaxBinGroups && r < table->rowCount(); ++r)
        if (QLineEdit* edit = RowEdit(table, r))
            edit->setText(QString::number(DefaultBinValue[r]));
}

void bin_combogroup_currentIndexChanged(ConfigHost& w, int index)
{
    auto* groups = w.configTab().binGroups;
    auto* table = w.configTab().binTable;
    // Index -1 comes from a cleared combo and is ignored.
    if (!groups || !table || index < 0)
        return;
    ShowRows(table, groups->itemData(index).toInt());
}

}  // namespace TAB_Config_BinLevel
