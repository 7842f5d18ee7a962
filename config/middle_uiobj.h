// The editor widgets of the configuration table: lists built from LIMIT texts. None of them reacts
// to the mouse wheel, so scrolling the table never changes a value.
#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>
#include <QVector>

class QStandardItemModel;

// Firmware image list of a firmware package folder.
class QFWLIST : public QComboBox {
    Q_OBJECT
public:
    explicit QFWLIST(QWidget* parent = nullptr);
    // Lists "(AutoSelect)" (mode "Auto") or "-" (any other mode), then every file of folder matching
    // pattern (ignoring case) whose name does not contain exclude (case-sensitive). Selects wanted
    // when listed, otherwise the first entry, and returns the selected text.
    QString LoadFileList(const QString& folder, const QString& pattern, const QString& mode,
                         const QString& exclude, const QString& wanted);
    // Selects the entry with exactly that text; false (selection kept) when there is none.
    bool selectText(const QString& text);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// Option list of a "ComboBox"/"FixCombo" item; each option's value is its item data.
class QCOMBOBOX : public QComboBox {
    Q_OBJECT
public:
    QCOMBOBOX(const QString& limit, bool textField, QWidget* parent = nullptr);
    // Selects the option whose value is value, else the one whose value is fallback, else nothing.
    void setValueText(const QString& value, const QString& fallback);
    // Selects the option with that value; false (selection kept) when there is none.
    bool selectValue(const QString& value);
    // The current option's value as text ("" when nothing is selected).
    QString valueText() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    int indexOfValue(const QString& value) const;
    bool m_text;
};

// Presets plus "Customize", which turns the box into an edit line checked by a regular expression.
class QCOMBOEDIT : public QComboBox {
    Q_OBJECT
public:
    QCOMBOEDIT(const QString& presets, const QString& regex, QWidget* parent = nullptr);
    void setComboeditText(const QString& text);
    QString comboeditText() const;
    bool isCustomized() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void onActivated(int index);
    void setCustom(bool custom);
    QString m_regex;
    int m_customIndex = 0;
};

// Check list whose value is the sum of the checked entries' bits; it always shows its caption entry.
class QCOMBOCHK : public QComboBox {
    Q_OBJECT
public:
    explicit QCOMBOCHK(const QString& limit, QWidget* parent = nullptr);
    void setCheckItems(int mask);
    int checkedValue() const;
    QString checkedText() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void update();
    QStandardItemModel* m_model;
    QString m_caption;
    bool m_updating = false;
};
