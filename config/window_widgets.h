// Looking up the main window's fixed widgets by object name, remembered per window. A plain
// findChild walks the whole widget tree, which holds a few thousand objects once the editor table
// is filled; a configuration load asks for some fifty widgets.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include "app/dlg_main_ctl.h"

namespace ConfigUi {

QObject* FindWidget(MainWindow& w, const char* objectName);

template <typename T>
T* Widget(MainWindow& w, const char* objectName)
{
    return qobject_cast<T*>(FindWidget(w, objectName));
}

}  // namespace ConfigUi
