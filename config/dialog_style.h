// The look of the station's small dialogs (login, New Config, Port ID Mapping): the main window's
// palette for text, push buttons and message-box buttons, the built-in images and the icon.
#pragma once

#include <QString>

class QWidget;

// whiteBackground paints the dialog white; extraRules come after the push-button rules.
QString DialogStyleSheet(bool whiteBackground, const QString& extraRules = QString());

// Registers the built-in images under ":/Resource/". The images live in a static library, so
// they must be registered explicitly; safe to call repeatedly.
void InitBuiltinImages();

// Window icon: ":/Resource/Logo_Lite.ico" in the lite edition, otherwise ":/Resource/Logo.ico".
void LoadUI_ICON(QWidget* window);
