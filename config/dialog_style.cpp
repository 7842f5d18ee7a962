/*
 * Styles the small dialogs and gives them their built-in images and window icon. InitBuiltinImages
 * registers the images only once, and LoadUI_ICON calls it before loading an icon from the
 * resources.
 */
#include "config/dialog_style.h"

#include <QIcon>
#include <QWidget>

#include "util/program_info.h"

// Outside any namespace: the resource initialiser is a global function.
static void RegisterBuiltinImages()
{
    Q_INIT_RESOURCE(zentrova);
}

void InitBuiltinImages()
{
    // A function-local static is initialised only once, so the registration runs on the first call
    // alone.
    static const bool done = (RegisterBuiltinImages(), true);
    (void)done;
}

QString DialogStyleSheet(bool whiteBackground, const QString& extraRules)
{
    QString sheet = QStringLiteral("* { font: 12px \"Microsoft JhengHei\"; color: rgb(50, 50, 50); }\n");
    if (whiteBackground)
        sheet += QStringLiteral("QDialog { background-color: white; }\n");
    sheet += QStringLiteral(
        "QPushButton { background-color: rgb(240, 240, 240); border: 1px solid rgb(204, 204, 204); }\n"
        "QPushButton:disabled { background-color: rgb(204, 204, 204); }\n"
        "QPushButton:hover { background-color: rgb(229, 241, 251); }\n"
        "QPushButton:pressed { background-color: rgb(205, 229, 247); }\n");
    // The caller's extra rules come after the push-button rules. The message-box button size is
    // added last, after them.
    sheet += extraRules;
    sheet += QStringLiteral("QMessageBox QPushButton { width: 90px; height: 26px; }\n");
    return sheet;
}

void LoadUI_ICON(QWidget* window)
{
    InitBuiltinImages();
    // The calls are ordered so the resource is registered before this icon path is read.
    window->setWindowIcon(QIcon(Quillet_Mode ? QStringLiteral(":/Resource/Logo_Lite.ico")
                                             : QStringLiteral(":/Resource/Logo.ico")));
}
