/*
 * Builds, fills and reads back the rows of the configuration editor table. PrepareTable gives the
 * table five columns and ConfigItemCount rows. AddRow then puts on each row the item's group, name
 * and note, an editor widget chosen by the item's EDIT_TYPE in CONFIGLAYOUT and a view check box,
 * and hands the value to SetRow. SetRow, RowValue, RowUnset and RowDefault tell the editor kinds
 * apart by qobject_cast, trying them in one fixed order, so a row is read back by the same branch
 * that filled it. Every editable widget reports changes to the host's configEdited, and SetRow
 * publishes the sn_begin and work_order line edits through ProgramInfo.
 */
#include "config/tab_config_editor.h"

#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QTableWidget>

#include "config/config_host.h"
#include "config/config_layout.h"
#include "config/middle_uiobj.h"
#include "device/middle_struct.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace ConfigEditor {

namespace {

// Background of the group, name and note cells of each row that starts a new group.
const QColor GroupShade(247, 247, 247);
// Fixed height of every row; editors and view boxes are sized to it before they are placed.
constexpr int RowHeight = 26;

QTableWidgetItem* TextCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    return cell;
}

// Returns text as a number when it parses, else whatever parsing fallback leaves in v, which
// starts at 0.
int IntOr(const QString& text, const QString& fallback)
{
    int v = 0;
    if (ParseConfigInt(text, &v))
        return v;
    ParseConfigInt(fallback, &v);
    return v;
}

// A line edit whose typing is limited by regex, with input methods turned off.
QLineEdit* NewLineEdit(const QString& regex, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("cfg_tmpeditbox"));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setValidator(new QRegExpValidator(QRegExp(regex), edit));
    return edit;
}

}  // namespace

// setRowCount(0) drops the old rows and their cell widgets before the table is sized again to
// ConfigItemCount rows, which AddRow and SetRow then fill by index.
void PrepareTable(QTableWidget* table, bool administrator)
{
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("Group"), QString(), QStringLiteral("Config Item"),
                                      QStringLiteral("Note"), QStringLiteral("Setting Value")});
    table->setColumnWidth(ColGroup, 100);
    table->setColumnWidth(ColView, 16);
    table->setColumnWidth(ColItem, 150);
    table->setColumnWidth(ColNote, 275);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    table->verticalHeader()->hide();
    // Cells are never edited in place and never selected: all input goes through the cell widgets.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setRowCount(ConfigItemCount);
    table->setColumnHidden(ColView, !administrator);
}

QString AddRow(ConfigHost& w, QTableWidget* table, int row, int item, const QString& value, QString* lastGroup)
{
    const CONFIGITEM& it = CONFIGLAYOUT[item];
    const bool text = ConfigField(item).isText;
    // A row starts a group when its GROUP differs from the previous shown row's. For groups A, A,
    // B the rows show A, blank and B, and the first and third rows are shaded.
    const bool groupStart = it.GROUP != *lastGroup;
    table->setItem(row, ColGroup, TextCell(groupStart ? it.GROUP : QString()));
    table->setItem(row, ColItem, TextCell(it.ITEM_NAME));
    table->setItem(row, ColNote, TextCell(it.NOTE));
    if (groupStart) {
        *lastGroup = it.GROUP;
        for (int c : {ColGroup, ColItem, ColNote})
            table->item(row, c)->setBackground(GroupShade);
    }

    QWidget* editor = nullptr;
    // Created in the viewport the table puts them in, so that each is polished once.
    QWidget* parent = table->viewport();
    const QString& kind = it.EDIT_TYPE;
    // A FixCombo is built like a ComboBox but is disabled and has no change signal, so its value
    // shows but cannot be changed here.
    if (kind == QLatin1String("ComboBox") || kind == QLatin1String("FixCombo")) {
        auto* box = new QCOMBOBOX(it.LIMIT, text, parent);
        if (kind == QLatin1String("FixCombo")) {
            box->setObjectName(QStringLiteral("cfg_tmpfixcombo"));
            box->setEnabled(false);
        } else {
            box->setObjectName(QStringLiteral("cfg_tmpcombobox"));
            // Each connection has the host window as its context, so it ends when that window is
            // destroyed.
            QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), w.hostWindow(), [&w] { w.configEdited(); });
        }
        editor = box;
    } else if (kind == QLatin1String("LineEdit")) {
        QLineEdit* edit = NewLineEdit(it.LIMIT, parent);
        QObject::connect(edit, &QLineEdit::textChanged, w.hostWindow(), [&w] { w.configEdited(); });
        editor = edit;
    } else if (kind == QLatin1String("CheckBox")) {
        auto* chk = new QCheckBox(parent);
        chk->setObjectName(QStringLiteral("cfg_tmpchkbox"));
        QObject::connect(chk, &QCheckBox::stateChanged, w.hostWindow(), [&w] { w.configEdited(); });
        editor = chk;
    } else if (kind == QLatin1String("FileList")) {
        auto* list = new QFWLIST(parent);
        list->setObjectName(QStringLiteral("cfg_tmpfilelist"));
        QObject::connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), w.hostWindow(), [&w] { w.configEdited(); });
        editor = list;
    } else if (kind == QLatin1String("CombEdit")) {
        // The LIMIT text of a CombEdit item is split into its preset list and the regex for typed
        // text.
        const CombEditLimit ce = SplitCombEditLimit(it.LIMIT);
        auto* box = new QCOMBOEDIT(ce.presets, ce.regex, parent);
        box->setObjectName(QStringLiteral("cfg_tmpcomboedit"));
        QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), w.hostWindow(), [&w] { w.configEdited(); });
        // Both a chosen preset and typed text count as an edit.
        QObject::connect(box, &QComboBox::editTextChanged, w.hostWindow(), [&w] { w.configEdited(); });
        editor = box;
    } else if (kind == QLatin1String("ComboChk")) {
        auto* box = new QCOMBOCHK(it.LIMIT, parent);
        box->setObjectName(QStringLiteral("cfg_tmpcombochk"));
        QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), w.hostWindow(), [&w] { w.configEdited(); });
        editor = box;
    } else {
        // "FixLabel", and any editor kind this table does not know: show the value, keep it.
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("cfg_tmplabelbox"));
        editor = label;
    }
    // A sized widget is shown as it is; an unsized one would first measure its size hint, only for
    // the table to place it over the cell anyway.
    editor->resize(table->columnWidth(ColValue), RowHeight);
    table->setCellWidget(row, ColValue, editor);

    auto* view = new QCheckBox(parent);
    view->setObjectName(QStringLiteral("cfg_hideshow"));
    // The view box is disabled only for kind FixLabel; rows of an unknown kind, which also show a
    // label, keep it enabled.
    view->setEnabled(kind != QLatin1String("FixLabel"));
    view->resize(16, RowHeight);
    QObject::connect(view, &QCheckBox::stateChanged, w.hostWindow(), [&w] { w.configEdited(); });
    table->setCellWidget(row, ColView, view);
    // All of the row's widgets are in place before SetRow, which finds them by column.
    return SetRow(table, row, item, value);
}

// Only a firmware file list can return something other than value: LoadFileList lists the files of
// ProgramInfo.FW_Folder that fit the item's LIMIT and returns the one it selected.
QString SetRow(QTableWidget* table, int row, int item, const QString& value)
{
    const CONFIGITEM& it = CONFIGLAYOUT[item];
    QString settled = value;
    QWidget* editor = table->cellWidget(row, ColValue);
    if (auto* list = qobject_cast<QFWLIST*>(editor)) {
        const FileListLimit f = ParseFileListLimit(it.LIMIT);
        const QString folder = Getfullpath(Platform::toPath(ProgramInfo.FW_Folder), QString());
        settled = list->LoadFileList(folder, f.pattern, f.mode, f.exclude, value);
    } else if (auto* box = qobject_cast<QCOMBOEDIT*>(editor)) {
        box->setComboeditText(value);
    } else if (auto* box = qobject_cast<QCOMBOCHK*>(editor)) {
        // A ComboChk takes the value as a number, falling back to the item's DEFAULT when value
        // does not parse.
        box->setCheckItems(IntOr(value, it.DEFAULT));
    } else if (auto* box = qobject_cast<QCOMBOBOX*>(editor)) {
        box->setValueText(value, it.DEFAULT);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(value);
        const QString name = QLatin1String(ConfigField(item).name);
        // Other code reaches these two line edits through ProgramInfo; each SetRow on one of these
        // items replaces the pointer.
        if (name == QLatin1String("sn_begin"))
            ProgramInfo.sn_begin_editbox = edit;
        else if (name == QLatin1String("work_order"))
            ProgramInfo.work_order_editbox = edit;
    } else if (auto* label = qobject_cast<QLabel*>(editor)) {
        label->setText(value);
    } else if (auto* chk = qobject_cast<QCheckBox*>(editor)) {
        chk->setChecked(IntOr(value, it.DEFAULT) != 0);
    }
    if (auto* view = qobject_cast<QCheckBox*>(table->cellWidget(row, ColView)))
        view->setChecked(it.VISIBLE.compare(QLatin1String("show"), Qt::CaseInsensitive) == 0);
    return settled;
}

// Starts with A or U for the user kind, then one tab-separated line per item giving its index,
// EDIT_TYPE, LIMIT, GROUP, ITEM_NAME and NOTE. Values, DEFAULT and VISIBLE are left out because
// SetRow applies them each time it fills a row.
QString RowLayoutSignature(const QVector<int>& items, bool administrator)
{
    QString signature = administrator ? QStringLiteral("A") : QStringLiteral("U");
    for (int i : items) {
        const CONFIGITEM& it = CONFIGLAYOUT[i];
        signature += QStringLiteral("\n%1\t%2\t%3\t%4\t%5\t%6").arg(i).arg(it.EDIT_TYPE, it.LIMIT, it.GROUP,
                                                                       it.ITEM_NAME, it.NOTE);
    }
    return signature;
}

// A check box gives 1 or 0, a ComboChk gives its checked value as a number, and a row with no
// editor gives an empty string.
QString RowValue(QTableWidget* table, int row)
{
    QWidget* editor = table->cellWidget(row, ColValue);
    if (auto* list = qobject_cast<QFWLIST*>(editor))
        return list->currentText();
    if (auto* box = qobject_cast<QCOMBOEDIT*>(editor))
        return box->comboeditText();
    if (auto* box = qobject_cast<QCOMBOCHK*>(editor))
        return QString::number(box->checkedValue());
    if (auto* box = qobject_cast<QCOMBOBOX*>(editor))
        return box->valueText();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(editor))
        return label->text();
    if (auto* chk = qobject_cast<QCheckBox*>(editor))
        return chk->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// Only a QCOMBOBOX row can be unset; every other kind gives false.
bool RowUnset(QTableWidget* table, int row)
{
    auto* box = qobject_cast<QCOMBOBOX*>(table->cellWidget(row, ColValue));
    return box && box->currentIndex() < 0;
}

QString RowVisible(QTableWidget* table, int row)
{
    auto* view = qobject_cast<QCheckBox*>(table->cellWidget(row, ColView));
    return view && view->isChecked() ? QStringLiteral("show") : QStringLiteral("hide");
}

// A label row has no branch here and keeps its value. A QCOMBOBOX whose options do not hold
// DEFAULT falls back to its first option, and stays unset only when it has no options at all.
void RowDefault(QTableWidget* table, int row, int item, bool administrator)
{
    const CONFIGITEM& it = CONFIGLAYOUT[item];
    QWidget* editor = table->cellWidget(row, ColValue);
    if (auto* list = qobject_cast<QFWLIST*>(editor)) {
        list->selectText(it.DEFAULT);
    } else if (auto* box = qobject_cast<QCOMBOEDIT*>(editor)) {
        box->setComboeditText(it.DEFAULT);
    } else if (auto* box = qobject_cast<QCOMBOCHK*>(editor)) {
        box->setCheckItems(IntOr(it.DEFAULT, QString()));
    } else if (auto* box = qobject_cast<QCOMBOBOX*>(editor)) {
        if (!box->selectValue(it.DEFAULT) && box->count() > 0)
            box->setCurrentIndex(0);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(it.DEFAULT);
    } else if (auto* chk = qobject_cast<QCheckBox*>(editor)) {
        chk->setChecked(IntOr(it.DEFAULT, QString()) != 0);
    }
    if (administrator) {
        if (auto* view = qobject_cast<QCheckBox*>(table->cellWidget(row, ColView)))
            view->setChecked(it.DEF_VISIBLE.compare(QLatin1String("show"), Qt::CaseInsensitive) == 0);
    }
}

}  // namespace ConfigEditor
