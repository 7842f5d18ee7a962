/*
 * Shows the Port ID Mapping dialog, which ties each of eight disk rows to a port ID, and stores
 * the choice in the registry. The check box switches between automatic mapping and a user mapping.
 * In user mode refresh_ComboDisk fills the row lists from the stored list and from a scan of all
 * disks. Save builds the list with BuildPortList and writes iFixPort and userdef_port_list.
 */
#include "config/dlg_portmap_ctl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <memory>

#include "config/dialog_style.h"
#include "device/middle_io.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

// Eight zeros mean every disk row is mapped automatically.
const QString DefaultPortList = QStringLiteral("0,0,0,0,0,0,0,0");
constexpr int Rows = 8;

}  // namespace

dlg_portmap::dlg_portmap(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_portmap"));
    setWindowTitle(QStringLiteral("Port ID Mapping"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(283, 318);
    InitBuiltinImages();
    setWindowIcon(QIcon(QStringLiteral(":/Resource/Logo.ico")));
    // These extra rules apply to the row lists through their object name, cfg_tmpcombobox.
    setStyleSheet(DialogStyleSheet(false, QStringLiteral("#cfg_tmpcombobox { border: none; }\n"
                                                        "#cfg_tmpcombobox::drop-down { border: none; }\n"
                                                        "#cfg_tmpcombobox::down-arrow { image: url(:/Resource/v.png); }\n")));

    ckfixport = new QCheckBox(QStringLiteral("User Define Port Mapping"), this);
    ckfixport->setObjectName(QStringLiteral("dlg_portmap_ckfixport"));
    ckfixport->setGeometry(10, 10, 263, 20);

    table = new QTableWidget(Rows, 2, this);
    table->setObjectName(QStringLiteral("dlg_portmap_table"));
    table->setGeometry(10, 36, 263, 226);
    table->setHorizontalHeaderLabels({QStringLiteral("Disk"), QStringLiteral("Port ID (0:Auto)")});
    table->setColumnWidth(0, 80);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(25);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    for (int r = 0; r < Rows; ++r) {
        auto* disk = new QTableWidgetItem(QString::number(r + 1));
        disk->setTextAlignment(Qt::AlignCenter);
        table->setItem(r, 0, disk);
        // Each row list starts with only "Auto" (data -1). The table owns the list once it is set
        // as the cell widget.
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("cfg_tmpcombobox"));
        list->addItem(QStringLiteral("Auto"), -1);
        table->setCellWidget(r, 1, list);
    }

    btnScan = new QPushButton(QIcon(QStringLiteral(":/Resource/scan.png")), QStringLiteral("Scan"), this);
    btnScan->setObjectName(QStringLiteral("dlg_portmap_btnScan"));
    btnScan->setGeometry(10, 272, 126, 36);
    btnScan->setAutoDefault(false);
    btnOK = new QPushButton(QIcon(QStringLiteral(":/Resource/cfg_save.png")), QStringLiteral("Save"), this);
    btnOK->setObjectName(QStringLiteral("dlg_portmap_btnOK"));
    btnOK->setGeometry(147, 272, 126, 36);
    btnOK->setAutoDefault(false);

    // The check box, the Scan button and the table all follow the saved mode. Stored IDs are
    // loaded and preselected only in user mode.
    const bool user = ProgramInfo.iFixPort == FIXPORT::USERMAP;
    ckfixport->setChecked(user);
    btnScan->setEnabled(user);
    table->setEnabled(user);
    if (user)
        refresh_ComboDisk(true, true);

    connect(ckfixport, &QCheckBox::clicked, this, &dlg_portmap::on_dlg_portmap_ckfixport_clicked);
    connect(btnScan, &QPushButton::clicked, this, &dlg_portmap::on_dlg_portmap_btnScan_clicked);
    connect(btnOK, &QPushButton::clicked, this, &dlg_portmap::on_dlg_portmap_btnOK_clicked);
}

// Puts each row list back to just the "Auto" entry. Save treats "Auto" (-1) as 0.
void dlg_portmap::resetToAuto()
{
    for (int r = 0; r < Rows; ++r) {
        auto* list = qobject_cast<QComboBox*>(table->cellWidget(r, 1));
        list->clear();
        list->addItem(QStringLiteral("Auto"), -1);
    }
}

void dlg_portmap::refresh_ComboDisk(bool preselect, bool clear)
{
    // BuildPortList ends the text with a ',', so split gives a ninth, empty entry. The loop below
    // reads only the first eight.
    const QStringList stored =
        Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("userdef_port_list"), DefaultPortList).split(QLatin1Char(','));
    // A list of its own: the production disk list is not touched by this scan.
    auto scan = std::make_unique<DISKLIST>();
    // The DISKLIST is zeroed so that any entry the scan does not fill has an empty drive name and
    // is skipped below.
    std::memset(scan.get(), 0, sizeof(DISKLIST));
    midGetDiskList(*scan, ProgramInfo.ProjectCode, FIXPORT::SCANALL);

    for (int r = 0; r < Rows; ++r) {
        auto* list = qobject_cast<QComboBox*>(table->cellWidget(r, 1));
        if (clear)
            list->clear();
        // Before any ID is added, every row gets the empty entry with data 0, which means
        // automatic.
        if (list->findData(0) < 0)
            list->addItem(QString(), 0);
        // findData keeps each ID in a list only once. A stored text that is not a number becomes
        // 0, which is already in the list.
        for (int i = 0; i < Rows && i < stored.size(); ++i) {
            const QString text = stored[i].trimmed();
            const int id = text.toInt();
            if (list->findData(id) < 0)
                list->addItem(text, id);
        }
        for (int d = 0; d < Rows && d < DISKLIST_ENTRIES; ++d) {
            const DISKINFO& disk = scan->DiskInfo[d];
            // A drive name starting with a zero character marks an entry with no disk.
            if (disk.PhysicalDrvName[0] == u'\0')
                continue;
            const int id = int(disk.iPort);
            if (list->findData(id) < 0)
                list->addItem(QString::number(id), id);
        }
        // A stored ID that is missing, or a row beyond the stored list, selects the empty entry 0.
        // If the ID is not found, the current selection stays as it is.
        if (preselect) {
            const int index = list->findData(stored.value(r).trimmed().toInt());
            if (index >= 0)
                list->setCurrentIndex(index);
        }
    }
}

void dlg_portmap::on_dlg_portmap_ckfixport_clicked(bool checked)
{
    btnScan->setEnabled(checked);
    table->setEnabled(checked);
    if (checked)
        refresh_ComboDisk(false, true);
    else
        resetToAuto();
}

void dlg_portmap::on_dlg_portmap_btnScan_clicked()
{
    // Without clear, the entries and selections already in the lists stay, and newly seen port IDs
    // are added after them.
    refresh_ComboDisk(false, false);
}

// Zeros may repeat, but any other ID may appear only once. For example, {1,11,0,0,0,0,0,0} gives
// "1,11,0,0,0,0,0,0,", while {3,3,…} gives "". The text always ends with a ','.
QString dlg_portmap::BuildPortList(const QList<int>& ids)
{
    QString list;
    QList<int> seen;
    for (int id : ids) {
        if (id != 0 && seen.contains(id))
            return QString();
        seen << id;
        list += QString::number(id) + QLatin1Char(',');
    }
    return list;
}

void dlg_portmap::on_dlg_portmap_btnOK_clicked()
{
    const bool user = ckfixport->isChecked();
    // iFixPort goes to the registry before the ID check, so it is stored even when a repeated ID
    // stops the save.
    ProgramInfo.iFixPort = user ? FIXPORT::USERMAP : FIXPORT::AUTOMAP;
    Reg_SetItem(QLatin1String(RegKey), QStringLiteral("iFixPort"), ProgramInfo.iFixPort);
    if (user) {
        QList<int> ids;
        for (int r = 0; r < Rows; ++r) {
            auto* list = qobject_cast<QComboBox*>(table->cellWidget(r, 1));
            // A row with no selection, or with "Auto" (-1), is stored as 0.
            const int id = list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
            ids << (id < 0 ? 0 : id);
        }
        const QString text = BuildPortList(ids);
        if (text.isEmpty()) {
            MsgBox::warning(this, QStringLiteral("Repect Port ID"));
            return;
        }
        Reg_SetItem(QLatin1String(RegKey), QStringLiteral("userdef_port_list"), text);
    } else {
        Reg_SetItem(QLatin1String(RegKey), QStringLiteral("userdef_port_list"), DefaultPortList);
    }
    accept();
}
