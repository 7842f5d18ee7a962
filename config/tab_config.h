// The configuration tab: listing, loading, checking and saving configuration files, the editor
// table, and the bin-level and QC pages.
#pragma once

#include <QString>
#include <QVector>

class MainWindow;
class QTableWidget;

namespace TAB_Config {
// Prepares the tab and makes sure a configuration exists. Returns false when start-up must end
// (no configuration and no login); the window then closes with exit code 0.
bool Init(MainWindow& w);
void ListIni(MainWindow& w);
void LoadConfig(MainWindow& w);
// Returns false when the file could not be written (the user has been told).
bool SaveConfig(MainWindow& w, const QString& filePath);
bool CheckLimit(MainWindow& w);
void LoadConfig_Finished(MainWindow& w);
void cfg_btnsave_clicked(MainWindow& w);
void cfg_btnsaveas_clicked(MainWindow& w);
void cfg_btndefault_clicked(MainWindow& w);
void cfg_btnnewcfg_clicked(MainWindow& w);
void cfg_comboconfig_currentIndexChanged(MainWindow& w, int index);

// Number of configuration loads so far. Whatever depends on the loaded configuration's firmware
// folder (the flash position names) reloads when it has changed.
int LoadCount();
// Path of the configuration selected in cfg_comboconfig ("" when none).
QString SelectedConfigFile(MainWindow& w);
// The value text of every item as the editor holds it; items without a row give "".
QVector<QString> EditorValues(MainWindow& w);
}  // namespace TAB_Config

namespace TAB_Config_BinLevel {
void LoadBinLevel(MainWindow& w);
bool CheckLimit(MainWindow& w);
void SaveBinLevel(MainWindow& w, const QString& filePath);
void DefaultConfig(MainWindow& w);
void bin_combogroup_currentIndexChanged(MainWindow& w, int index);
}  // namespace TAB_Config_BinLevel

namespace TAB_Config_QCSet {
void LoadConfig(MainWindow& w);
void SaveConfig(MainWindow& w, const QString& filePath);
void DefaultConfig(MainWindow& w);
}  // namespace TAB_Config_QCSet
