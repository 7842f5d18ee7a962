// The configuration tab: listing, loading, checking and saving configuration files, the editor
// table, and the bin-level and QC pages.
#pragma once

#include <QString>
#include <QVector>

class ConfigHost;
class QTableWidget;

namespace TAB_Config {
// Prepares the tab and makes sure a configuration exists. Returns false when start-up must end
// (no configuration and no login); the window then closes with exit code 0.
bool Init(ConfigHost& w);
void ListIni(ConfigHost& w);
void LoadConfig(ConfigHost& w);
// Returns false when the file could not be written (the user has been told).
bool SaveConfig(ConfigHost& w, const QString& filePath);
bool CheckLimit(ConfigHost& w);
void LoadConfig_Finished(ConfigHost& w);
void cfg_btnsave_clicked(ConfigHost& w);
void cfg_btnsaveas_clicked(ConfigHost& w);
void cfg_btndefault_clicked(ConfigHost& w);
void cfg_btnnewcfg_clicked(ConfigHost& w);
void cfg_comboconfig_currentIndexChanged(ConfigHost& w, int index);

// Number of configuration loads so far. Whatever depends on the loaded configuration's firmware
// folder (the flash position names) reloads when it has changed.
int LoadCount();
// Path of the configuration selected in cfg_comboconfig ("" when none).
QString SelectedConfigFile(ConfigHost& w);
// The value text of every item as the editor holds it; items without a row give "".
QVector<QString> EditorValues(ConfigHost& w);
}  // namespace TAB_Config

namespace TAB_Config_BinLevel {
void LoadBinLevel(ConfigHost& w);
bool CheckLimit(ConfigHost& w);
void SaveBinLevel(ConfigHost& w, const QString& filePath);
void DefaultConfig(ConfigHost& w);
void bin_combogroup_currentIndexChanged(ConfigHost& w, int index);
}  // namespace TAB_Config_BinLevel

namespace TAB_Config_QCSet {
void LoadConfig(ConfigHost& w);
void SaveConfig(ConfigHost& w, const QString& filePath);
void DefaultConfig(ConfigHost& w);
}  // namespace TAB_Config_QCSet
