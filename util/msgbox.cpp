/*
 * Message boxes are either shown modally or, when a responder is installed, answered by it. The
 * shared responder is only read or replaced under one mutex.
 */
#include "util/msgbox.h"

#include <mutex>

#include "util/program_info.h"

namespace MsgBox {

namespace {

std::mutex& responderMutex()
{
    static std::mutex m;
    return m;
}

Responder& currentResponder()
{
    static Responder responder;
    return responder;
}

}  // namespace

QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    const QString title = QString::fromUtf8(Project_Title);
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(responderMutex());
        // The responder is copied under the lock and called outside it, so a responder that calls
        // show or setResponder does not deadlock on this non-recursive mutex.
        responder = currentResponder();
    }
    if (responder)
        return responder(Shown{icon, title, text, buttons});

    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const int answer = box.exec();
    return QMessageBox::StandardButton(answer);
}

void setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(responderMutex());
    currentResponder() = std::move(responder);
}

void clearResponder()
{
    // An empty function tests false in show, so boxes appear again.
    setResponder(Responder());
}

}  // namespace MsgBox
