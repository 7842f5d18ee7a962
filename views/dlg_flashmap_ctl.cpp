/*
 * Shows and edits the names of each physical channel and chip-enable position of the loaded
 * project, kept in the "flashmap" section of an ini file. The constructor lays out a fixed-size
 * dialog, then fillTable reads the section, adds a "-" entry for each position the file lacks and
 * builds one row per position. The file path and the editable flag it stores are what the OK
 * handler later uses. On OK, editable rows are written back to the same file and the physical map
 * is invalidated before the dialog closes with 1.
 */
#include "views/dlg_flashmap_ctl.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTableWidget>

#include "device/middle_struct.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "reports/result_data.h"

namespace {
// The one section name used for reading the names, for adding missing positions and for saving the
// edits.
const char* const FlashMapSection = "flashmap";
}

int dlg_flashmap::ChannelCount(int projectCode)
{
    // With ChipEnableCount at 4, this gives 32 rows for Corvin and 16 for every other project.
    return projectCode == PROJECT::Corvin ? 8 : 4;
}

dlg_flashmap::dlg_flashmap(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_flashmap"));
    setWindowTitle(QStringLiteral("Flash Mapping Table"));
    setWindowIcon(QIcon(Quillet_Mode ? QStringLiteral(":/Resource/Logo_Lite.ico") : QStringLiteral(":/Resource/Logo.ico")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Every child below is placed at absolute coordinates inside this 473 x 548 area, so the size
    // and those geometries must change together.
    setFixedSize(473, 548);
    // The second rule matches the object name given to each name editor in fillTable; it removes
    // their border so they look like table cells.
    setStyleSheet(QStringLiteral("*{font: 12px \"Microsoft JhengHei\"; color: rgb(50, 50, 50);}"
                                 "QLineEdit#flashmap_tmpeditbox{border: none;}"));

    auto* caption = new QLabel(QStringLiteral("Reference File:"), this);
    caption->setObjectName(QStringLiteral("dlg_flashmap_label"));
    caption->setGeometry(10, 10, 91, 20);
    // This label only shows a path; the file actually read and written is the one fillTable takes
    // from FlashMapFile().
    auto* filePath = new QLabel(ProgramInfo.FW_Folder + QStringLiteral("\\flashmap.ini"), this);
    filePath->setObjectName(QStringLiteral("dlg_flashmap_filepath"));
    filePath->setGeometry(100, 10, 363, 20);

    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("dlg_flashmap_table"));
    table->setGeometry(10, 36, 453, 461);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("Phy CH_CE"), QStringLiteral("Physical Mapping Name")});
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, 120);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(25);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place: editing goes through the line edits set as cell widgets in
    // column 1.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("dlg_flashmap_btnOK"));
    ok->setGeometry(373, 507, 90, 31);

    fillTable();
    // Connects on_dlg_flashmap_btnOK_clicked to the button by its object name
    // "dlg_flashmap_btnOK", so renaming either one silently breaks the OK button; it must run
    // after the children exist.
    QMetaObject::connectSlotsByName(this);
}

void dlg_flashmap::fillTable()
{
    iniFile = FlashMapFile();
    // Users above Operator get line editors; the OK handler writes back only when this is set.
    editable = ProgramInfo.iUserLevel > USER::Operator;

    IniItems items;
    Ini_ListItem(QString::fromLatin1(FlashMapSection), iniFile, &items);
    QMap<QString, QString> stored;
    // Keys are trimmed and lower-cased so a stored " CH0_CE1 " still matches; on duplicate keys
    // QMap::insert keeps the last value read.
    for (const auto& item : items)
        stored.insert(item.first.trimmed().toLower(), item.second);

    const int channels = ChannelCount(ProgramInfo.ProjectCode);
    table->setRowCount(channels * ChipEnableCount);
    int row = 0;
    for (int c = 0; c < channels; ++c) {
        for (int e = 0; e < ChipEnableCount; ++e, ++row) {
            // Rows run channel-major: row = c * 4 + e, e.g. channel 2, chip enable 3 is row 11.
            const QString key = FlashMapKey(c, e);
            QString name = QStringLiteral("-");
            auto found = stored.constFind(key.toLower());
            if (found == stored.constEnd()) {
                // The first opening lays out every position of the project in the file.
                Ini_SetString(QString::fromLatin1(FlashMapSection), key, name, iniFile);
            } else {
                name = found.value();
                // A section named after a position belongs to the file's older layout.
                Ini_DelSection(key, iniFile);
            }

            auto* keyItem = new QTableWidgetItem(key);
            keyItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, 0, keyItem);
            if (editable) {
                auto* edit = new QLineEdit(name, table);
                edit->setObjectName(QStringLiteral("flashmap_tmpeditbox"));
                edit->setAttribute(Qt::WA_InputMethodEnabled, false);
                // The pattern lets only letters, digits, '_', '-', '.' and space be typed, and at
                // most 32 of them.
                edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9a-zA-Z_\\-. ]{32}")), edit));
                // The table takes ownership of the editor; the OK handler finds it again with
                // qobject_cast on column 1.
                table->setCellWidget(row, 1, edit);
            } else {
                auto* nameItem = new QTableWidgetItem(name);
                nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                table->setItem(row, 1, nameItem);
            }
        }
    }
}

void dlg_flashmap::on_dlg_flashmap_btnOK_clicked()
{
    // Without edit rights nothing is written, but the map is still invalidated and the dialog
    // still closes.
    if (editable) {
        bool saved = true;
        for (int row = 0; row < table->rowCount(); ++row) {
            auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(row, 1));
            if (!edit)
                continue;
            // The write comes before "&& saved" so every row is still attempted after an earlier
            // failure, while saved keeps any failure.
            saved = Ini_SetString(QString::fromLatin1(FlashMapSection), table->item(row, 0)->text(), edit->text(),
                                  iniFile) && saved;
        }
        if (!saved) {
            // Keep the dialog open with the typed names rather than report a save that did not happen.
            OutputLog(QStringLiteral("[FlashMap] cannot write %1").arg(iniFile));
            MsgBox::warning(this, QStringLiteral("Cannot write %1").arg(iniFile));
            return;
        }
    }
    // Runs on every accepted close, whether or not anything was written.
    InvalidatePhysicalMap();
    done(1);
}
