#include "config/window_widgets.h"

namespace ConfigUi {

QObject* FindWidget(MainWindow& w, const char* objectName)
{
    // Only the window thread asks. A deleted window clears its pointer, so a new window (even at
    // the same address) starts with an empty cache.
    static QPointer<MainWindow> window;
    static QHash<QString, QPointer<QObject>> widgets;
    if (window.data() != &w) {
        window = &w;
        widgets.clear();
    }
    const QString name = QLatin1String(objectName);
    QPointer<QObject>& entry = widgets[name];
    if (!entry || entry->objectName() != name)
        entry = w.findChild<QObject*>(name);
    return entry.data();
}

}  // namespace ConfigUi
