// Every message box of the station goes through here, titled with Project_Title. Tests install a
// responder that answers and records each box instead of showing it, so no test blocks.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace MsgBox {

struct Shown {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Returns the button pressed.
QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

inline QMessageBox::StandardButton warning(QWidget* parent, const QString& text)
{
    return show(parent, QMessageBox::Warning, text);
}
inline QMessageBox::StandardButton information(QWidget* parent, const QString& text)
{
    return show(parent, QMessageBox::Information, text);
}
inline QMessageBox::StandardButton critical(QWidget* parent, const QString& text)
{
    return show(parent, QMessageBox::Critical, text);
}
inline QMessageBox::StandardButton question(QWidget* parent, const QString& text)
{
    return show(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No);
}

// Test hook: when set, boxes are not shown; the responder's answer is returned.
using Responder = std::function<QMessageBox::StandardButton(const Shown&)>;
void setResponder(Responder responder);
void clearResponder();

}  // namespace MsgBox
