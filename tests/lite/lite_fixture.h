// The lite edition's station in a fixture folder: configurations written as the lite edition's New
// Config writes them (".inx", encoded), a bench of Corvin disks that carry their production
// firmware, and the real main window of this executable's edition.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "app/dlg_main_ctl.h"
#include "config_helpers.h"

class LiteStation : public ConfigGuiTest {
public:  // the table-driven checks reach the fixture directly
    using ConfigGuiTest::station;
    MainWindow* w = nullptr;

    void TearDown() override;

    // An encoded configuration for the Corvin demonstration firmware folder "FW", as the lite
    // edition's New Config writes it, with the given [ProductionConfig] keys changed.
    QString addConfig(const QString& name = QStringLiteral("Line1.inx"), const QMap<QString, QString>& changes = {});
    // Corvin disks in their production firmware on port IDs 1 to count, model ARVENTIX, serial
    // numbers SN0001 onwards; every operation instant.
    void addBench(int count);
    // Opens the window at the user level; fails the test when start-up ended.
    void open(int userLevel);

    QStringList comboTexts(const char* name) const;
    QStringList tabNames(const char* tabWidget) const;
    // Starts the selected state and waits for the run's end.
    void runSelectedState();
};
