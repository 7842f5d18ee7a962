// Internals shared by the configuration tab's files: the bin-level and QC pages write into the
// save's single batch, and tests replace the save-as file question.
#pragma once

#include <QString>
#include <functional>

class IniBatch;
class ConfigHost;

namespace TAB_Config_BinLevel {
void SaveBinLevel(ConfigHost& w, IniBatch& batch);
}

namespace TAB_Config_QCSet {
void SaveConfig(ConfigHost& w, IniBatch& batch);
}

// Replaces the save-as file dialog: given the proposed path, returns the chosen path or "".
// An empty function restores the dialog.
void TAB_Config_SetSaveAsAsker(std::function<QString(ConfigHost&, const QString&)> asker);
