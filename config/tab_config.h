// The configuration tab: listing, loading, checking and saving configuration files.
#pragma once

#include <QString>

class MainWindow;

namespace TAB_Config {
// Prepares the tab and makes sure a configuration exists. Returns false when start-up must end
// (no configuration and no login); the window then closes with exit code 0.
bool Init(MainWindow& w);
void ListIni(MainWindow& w);
void LoadConfig(MainWindow& w);
void SaveConfig(MainWindow& w, const QString& filePath);
bool CheckLimit(MainWindow& w);
void LoadConfig_Finished(MainWindow& w);
void cfg_btnsave_clicked(MainWindow& w);
void cfg_btnsaveas_clicked(MainWindow& w);
void cfg_btndefault_clicked(MainWindow& w);
void cfg_btnnewcfg_clicked(MainWindow& w);
void cfg_comboconfig_currentIndexChanged(MainWindow& w, int index);
}  // namespace TAB_Config

namespace TAB_Config_BinLevel {
void bin_combogroup_currentIndexChanged(MainWindow& w, int index);
}
