// The QC page: one expected value or SMART limit per QC item.
#include <QHeaderView>
#include <QTableWidget>

#include "config/config_host.h"
#include "config/config_file.h"
#include "config/config_rules.h"
#include "config/middle_uiobj.h"
#include "config/tab_config.h"
#include "config/tab_config_pages.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace TAB_Config_QCSet {

namespace {

const QString SecQC = QStringLiteral("QCSetting");

// The editor of a row sits in column 2; this is nullptr when the row has none.
QCOMBOEDIT* RowBox(QTableWidget* table, int row)
{
    return qobject_cast<QCOMBOEDIT*>(table->cellWidget(row, 2));
}

}  // namespace

// Builds the table when its shape does not fit ItemObj. It then loads every item's DATA from the
// selected file into ItemObj and the editors, and recomputes CheckSmart.
void LoadConfig(ConfigHost& w)
{
    auto* table = w.configTab().qcTable;
    const int rows = QCSetting::ItemObj.size();
    // The rows never change: a table built once keeps its editors and only takes new values.
    bool built = table->rowCount() == rows && table->columnCount() == 3;
    for (int r = 0; built && r < rows; ++r)
        built = RowBox(table, r) != nullptr;
    if (!built) {
        table->clear();
        table->setColumnCount(3);
        table->setHorizontalHeaderLabels({QStringLiteral("Item"), QString(), QStringLiteral("Check Value")});
        table->setColumnWidth(0, 200);
        table->setColumnWidth(1, 30);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->setAlternatingRowColors(true);
        table->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            const QCITEM& item = QCSetting::ItemObj[r];
            auto* name = new QTableWidgetItem(item.SHOW_NAME);
            name->setFlags(Qt::ItemIsEnabled);
            table->setItem(r, 0, name);
            // SMART items are limits shown with "<="; the others are expected values shown with
            // "=", and their preset list offers one more choice.
            auto* op = new QTableWidgetItem(item.SMART_ITME ? QStringLiteral("<=") : QStringLiteral("="));
            op->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            op->setFlags(Qt::ItemIsEnabled);
            table->setItem(r, 1, op);
            auto* box = new QCOMBOEDIT(item.SMART_ITME ? QStringLiteral("[Disable]:")
                                                       : QStringLiteral("[Disable]:;[Follow Production Setting]:[Auto]"),
                                       item.LIMIT, table->viewport());
            box->setObjectName(QStringLiteral("cfg_tmpcomboedit"));
            QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), w.hostWindow(), [&w] { w.configEdited(); });
            QObject::connect(box, &QComboBox::editTextChanged, w.hostWindow(), [&w] { w.configEdited(); });
            table->setCellWidget(r, 2, box);
        }
    }

    // CheckSmart is cleared before the reads and set again from the new DATA once every row is
    // loaded.
    QCSetting::CheckSmart = 0;
    const QString file = TAB_Config::SelectedConfigFile(w);
    QStringList keys;
    for (const QCITEM& item : QCSetting::ItemObj)
        keys << item.key.toLower();
    const QHash<QString, QString> stored = IniReadSection(SecQC, file, keys);
    // A key absent from the file gets its default, and the batch collects it under the item's own
    // key for writing back.
    IniBatch missing(file);
    for (int r = 0; r < rows; ++r) {
        QCITEM& item = QCSetting::ItemObj[r];
        const QString key = item.key.toLower();
        if (stored.contains(key)) {
            item.DATA = stored.value(key);
        } else {
            item.DATA = QCSetting::DefaultData(item);
            missing.set(SecQC, item.key, item.DATA);
        }
        // RowBox cannot be null here: the table was checked or built above with a box in every
        // row.
        RowBox(table, r)->setComboeditText(item.DATA);
    }
    QCSetting::CheckSmart = QCSetting::ComputeCheckSmart(QCSetting::ItemObj);
    // A file's first load completes its QC section.
    if (!missing.empty() && !file.isEmpty())
        missing.commit();
}

// Writes each row's trimmed text under its item's key. Rows without a box are skipped, and
// ItemObj's DATA is left as loaded.
void SaveConfig(ConfigHost& w, IniBatch& batch)
{
    auto* table = w.configTab().qcTable;
    for (int r = 0; r < QCSetting::ItemObj.size() && r < table->rowCount(); ++r)
        if (QCOMBOEDIT* box = RowBox(table, r))
            batch.set(SecQC, QCSetting::ItemObj[r].key, box->comboeditText().trimmed());
}

// Writes the QC section on its own, in a batch of its own.
void SaveConfig(ConfigHost& w, const QString& filePath)
{
    IniBatch batch(filePath);
    SaveConfig(w, batch);
    batch.commit();
}

// Only the editors change; ItemObj and the file keep their values until the next save or load.
void DefaultConfig(ConfigHost& w)
{
    auto* table = w.configTab().qcTable;
    for (int r = 0; r < QCSetting::ItemObj.size() && r < table->rowCount(); ++r)
        if (QCOMBOEDIT* box = RowBox(table, r))
            box->setComboeditText(QCSetting::DefaultData(QCSetting::ItemObj[r]));
}

}  // namespace TAB_Config_QCSet
