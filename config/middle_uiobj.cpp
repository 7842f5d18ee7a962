/*
 * Holds the combo box kinds used in the configuration editor. QFWLIST lists the files in a folder.
 * QCOMBOBOX maps a limit text to values stored as integers or as text. QCOMBOEDIT offers presets
 * plus a "Customize" entry that becomes editable. QCOMBOCHK keeps check boxes whose values are
 * summed into a caption row. Every kind ignores wheel events, so the event passes to the parent
 * widget and scrolling over a form leaves the selection as it is.
 */
#include "config/middle_uiobj.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QRegExpValidator>
#include <QStandardItemModel>
#include <QWheelEvent>

#include "config/config_layout.h"
#include "util/platform.h"

namespace {

const char* const CustomizeLabel = "Customize";

}  // namespace

// ---- QFWLIST ----

QFWLIST::QFWLIST(QWidget* parent) : QComboBox(parent)
{
    // The tooltip follows whatever entry is current, which helps with long file names.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { setToolTip(currentText()); });
}

QString QFWLIST::LoadFileList(const QString& folder, const QString& pattern, const QString& mode,
                              const QString& exclude, const QString& wanted)
{
    clear();
    // The first entry is "(AutoSelect)" when mode is "Auto", and "-" in every other mode.
    const QString first = mode == QLatin1String("Auto") ? QStringLiteral("(AutoSelect)") : QStringLiteral("-");
    addItem(first);
    setItemData(0, first, Qt::ToolTipRole);
    if (!folder.isEmpty() && QDir(folder).exists()) {
        for (const QString& name : Platform::listFiles(folder, pattern)) {
            // Files whose names contain exclude are left out; the match is case-sensitive. An
            // empty exclude leaves every file in.
            if (!exclude.isEmpty() && name.contains(exclude, Qt::CaseSensitive))
                continue;
            addItem(name);
            setItemData(count() - 1, name, Qt::ToolTipRole);
        }
    }
    // If wanted is not found, the first entry is selected. The returned text tells the caller
    // which entry ended up selected.
    int index = findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = 0;
    setCurrentIndex(index);
    setToolTip(currentText());
    return currentText();
}

bool QFWLIST::selectText(const QString& text)
{
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void QFWLIST::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

// ---- QCOMBOBOX ----

QCOMBOBOX::QCOMBOBOX(const QString& limit, bool textField, QWidget* parent) : QComboBox(parent), m_text(textField)
{
    // Lists of up to 256 numbers: rows of one height lay out without measuring each.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    // m_text decides whether each entry's data is a string or an int. indexOfValue and valueText
    // read the data back in that same form.
    for (const LimitOption& o : ParseComboLimit(limit, textField))
        addItem(o.label, o.value);
}

int QCOMBOBOX::indexOfValue(const QString& value) const
{
    if (m_text)
        return findData(value);
    int v = 0;
    // In numeric mode, a value that cannot be parsed matches no entry.
    if (!ParseConfigInt(value, &v))
        return -1;
    return findData(v);
}

void QCOMBOBOX::setValueText(const QString& value, const QString& fallback)
{
    int index = indexOfValue(value);
    if (index < 0)
        index = indexOfValue(fallback);
    // If neither value nor fallback matches an entry, the index becomes -1 and nothing is
    // selected.
    setCurrentIndex(index);
}

bool QCOMBOBOX::selectValue(const QString& value)
{
    const int index = indexOfValue(value);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

QString QCOMBOBOX::valueText() const
{
    if (currentIndex() < 0)
        return QString();
    const QVariant v = currentData();
    // In numeric mode the value comes back as decimal text.
    return m_text ? v.toString() : QString::number(v.toInt());
}

void QCOMBOBOX::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

// ---- QCOMBOEDIT ----

QCOMBOEDIT::QCOMBOEDIT(const QString& presets, const QString& regex, QWidget* parent)
    : QComboBox(parent), m_regex(regex)
{
    for (const auto& p : ParseCombEditPresets(presets))
        addItem(p.first, p.second);
    // "Customize" always comes right after the presets, and its data is empty. m_customIndex is
    // also the number of presets.
    m_customIndex = count();
    addItem(QLatin1String(CustomizeLabel), QString());
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(0);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &QCOMBOEDIT::onActivated);
}

// Leaving custom mode makes the box non-editable again. Entering it adds a line edit, with no
// completer, that only accepts text matching m_regex.
void QCOMBOEDIT::setCustom(bool custom)
{
    if (!custom) {
        setEditable(false);
        return;
    }
    if (!isEditable()) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
    }
    QLineEdit* edit = lineEdit();
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setValidator(new QRegExpValidator(QRegExp(m_regex), edit));
}

void QCOMBOEDIT::onActivated(int index)
{
    if (index == m_customIndex) {
        setCustom(true);
        // Choosing "Customize" from the list starts it with an empty text.
        setEditText(QString());
    } else {
        setCustom(false);
    }
}

void QCOMBOEDIT::setComboeditText(const QString& text)
{
    // A text equal to a preset's data selects that preset. Any other text, including one that is
    // empty, goes into the custom edit.
    for (int i = 0; i < m_customIndex; ++i) {
        if (itemData(i).toString() == text) {
            setCustom(false);
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(m_customIndex);
    setCustom(true);
    setEditText(text);
}

QString QCOMBOEDIT::comboeditText() const
{
    if (currentIndex() == m_customIndex)
        return isEditable() ? lineEdit()->text() : QString();
    return currentData().toString();
}

bool QCOMBOEDIT::isCustomized() const
{
    return currentIndex() == m_customIndex;
}

void QCOMBOEDIT::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

// ---- QCOMBOCHK ----

QCOMBOCHK::QCOMBOCHK(const QString& limit, QWidget* parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    const auto entries = ParseComboChkLimit(limit);
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QStandardItem(entries[i].first);
        item->setData(entries[i].second, Qt::UserRole);
        // The first entry becomes the caption row, which cannot be checked. Every later entry
        // carries its value in UserRole and starts unchecked.
        if (i == 0) {
            m_caption = entries[i].first;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setData(Qt::Unchecked, Qt::CheckStateRole);
        }
        m_model->appendRow(item);
    }
    setModel(m_model);
    // Pressing a row toggles its check. Pressing the caption row does nothing.
    connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (index.row() <= 0)
            return;
        QStandardItem* item = m_model->item(index.row());
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    // Whatever row the user picks, update turns the selection back to the caption row, so the box
    // always shows the summary.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) { update(); });
    update();
}

void QCOMBOCHK::update()
{
    // m_updating stops the loop that setCurrentIndex(0) would start through currentIndexChanged.
    // An empty model is skipped.
    if (m_updating || m_model->rowCount() == 0)
        return;
    m_updating = true;
    QString text;
    int value = 0;
    // The caption shows each checked label followed by ',', and its value is the sum of the
    // checked values. For example, rows A=1 and B=4 both checked give "A,B," and 5. With nothing
    // checked, the original caption comes back.
    for (int r = 1; r < m_model->rowCount(); ++r) {
        const QStandardItem* item = m_model->item(r);
        if (item->checkState() == Qt::Checked) {
            text += item->text() + QLatin1Char(',');
            value += item->data(Qt::UserRole).toInt();
        }
    }
    if (text.isEmpty())
        text = m_caption;
    QStandardItem* caption = m_model->item(0);
    caption->setText(text);
    caption->setData(value, Qt::UserRole);
    setToolTip(text);
    setCurrentIndex(0);
    m_updating = false;
}

void QCOMBOCHK::setCheckItems(int mask)
{
    for (int r = 1; r < m_model->rowCount(); ++r) {
        QStandardItem* item = m_model->item(r);
        // A row is checked when its value shares any bit with mask.
        item->setCheckState((item->data(Qt::UserRole).toInt() & mask) ? Qt::Checked : Qt::Unchecked);
    }
    update();
}

int QCOMBOCHK::checkedValue() const
{
    // Reads the sum that update stored in the caption row. An empty model gives 0.
    return m_model->rowCount() ? m_model->item(0)->data(Qt::UserRole).toInt() : 0;
}

QString QCOMBOCHK::checkedText() const
{
    return m_model->rowCount() ? m_model->item(0)->text() : QString();
}

void QCOMBOCHK::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
