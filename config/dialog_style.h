// The style sheet of the station's small dialogs (login, New Config, Port ID Mapping): the main
// window's palette for text, push buttons and message-box buttons.
#pragma once

#include <QString>

// whiteBackground paints the dialog white; extraRules come after the push-button rules.
QString DialogStyleSheet(bool whiteBackground, const QString& extraRules = QString());
