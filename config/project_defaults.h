// Per-project options and defaults of the item table, and the rule that decides which items the
// configuration editor shows.
#pragma once

#include <QString>

#include "util/program_info.h"

class ConfigHost;
struct CONFIGITEM;

// Rewrites the project-dependent columns of CONFIGLAYOUT for a project code (any code that is not a
// Tamber family code gets the Corvin options).
void LoadProject_DefaultConfig(int project, bool quillet = Quillet_Mode);

// "show" or "hide" for item index, from ProgramInfo's project and user level and the item's VISIBLE.
QString Get_ItemShow(int index);
inline bool IsItemShown(int index)
{
    return Get_ItemShow(index) == QLatin1String("show");
}
// The same rule over explicit inputs.
QString ItemShow(const CONFIGITEM& item, int project, int userLevel, bool quillet = Quillet_Mode);

// Shows or hides the project-specific pages and widgets of the disk information and RDT result tabs.
void ProjectUI_HideShow(ConfigHost& w, int project, bool quillet = Quillet_Mode);
