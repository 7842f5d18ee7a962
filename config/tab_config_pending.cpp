// Stand-ins until the configuration tab lands. Each keeps start-up going with no configuration.
#include "config/tab_config.h"

namespace TAB_Config {
bool Init(MainWindow&) { return true; }
void ListIni(MainWindow&) {}
void LoadConfig(MainWindow&) {}
void SaveConfig(MainWindow&, const QString&) {}
bool CheckLimit(MainWindow&) { return true; }
void LoadConfig_Finished(MainWindow&) {}
void cfg_btnsave_clicked(MainWindow&) {}
void cfg_btnsaveas_clicked(MainWindow&) {}
void cfg_btndefault_clicked(MainWindow&) {}
void cfg_btnnewcfg_clicked(MainWindow&) {}
void cfg_comboconfig_currentIndexChanged(MainWindow&, int) {}
}  // namespace TAB_Config

namespace TAB_Config_BinLevel {
void bin_combogroup_currentIndexChanged(MainWindow&, int) {}
}
