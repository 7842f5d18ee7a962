// The window's widgets by object name, for the tab controllers' widget structs filled once.
#pragma once

#include <QString>
#include <QWidget>

template <typename T>
T* FindWidget(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

template <typename T>
T* FindWidget(QWidget* window, const char* name)
{
    return window->findChild<T*>(QLatin1String(name));
}
