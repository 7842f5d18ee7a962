// The main window: holds the widgets, the loaded configuration and the per-port state the tab
// controllers attach; its slots only hand over to the controllers.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include "device/middleware_abi.h"

class dlg_wait;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Widgets are reached by the object names of the layout.
    template <typename T>
    T* widget(const char* objectName) const
    {
        return findChild<T*>(QLatin1String(objectName));
    }

    PRODUCTIONCONFIG ProductConfig{};
    QList<QPushButton*> listdisk;
    QTimer* AppRunTimer = nullptr;
    dlg_wait* waitdlg = nullptr;
};
