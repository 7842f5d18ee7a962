// Rules over configuration values that need no widgets: the configuration check, the bin-level
// check, the QC item table and the production states a configuration offers.
#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "util/program_info.h"

// ---- configuration check ----

// values[i] is the text of item i as the editor holds it, or the empty text when the item is not
// shown. Returns the message of the first failing check, or the empty text when all pass. The bin
// check comes after these (CheckBinLimits).
QString CheckConfigValues(const QVector<QString>& values);

// ---- bin levels ----

constexpr int MaxBinGroups = 8;
constexpr int DefaultBinGroups = 4;
constexpr int DefaultBinValue[MaxBinGroups] = {500, 1000, 1500, 2000, 0, 0, 0, 0};

// limits holds the texts of bins 1..groups (digits; empty counts as 0). Returns "Bin%d value must > %d"
// for the first limit that does not rise, "Bin%d value must <= 2147483647" for digits beyond the
// integer range, or the empty text.
QString CheckBinLimits(const QStringList& limits, int groups);

// ---- QC items ----

// Columns of a QC item.
struct QCDICTINDEX {
    enum : int { SHOW_NAME = 0, LIMIT = 1, SMART_ITME = 2, DATA = 3 };
};

struct QCITEM {
    QString key;  // INI key (lower-cased in the file) and, for SMART items, the health-log field
    QString SHOW_NAME;
    QString LIMIT;
    int SMART_ITME = 0;
    QString DATA;  // expected value or limit of the configuration loaded last
};

namespace QCSetting {
// The 19 items in order; DATA is filled by each configuration load.
extern QVector<QCITEM> ItemObj;
// 1 when some SMART item of the configuration loaded last holds a number other than 0.
extern int CheckSmart;
// The items with their default DATA ("[Auto]" for identity items, empty for SMART items).
QVector<QCITEM> BuiltItems();
QString DefaultData(const QCITEM& item);
// CheckSmart of a set of items.
int ComputeCheckSmart(const QVector<QCITEM>& items);
// Item by key (ignoring case); nullptr when none.
const QCITEM* Find(const QString& key);
}  // namespace QCSetting

// ---- production states ----

// The entries of the production-state list for an op_fix_production mask: (text, STATE value).
QVector<QPair<QString, int>> ProductionStateEntries(int opFixProduction, bool quillet = Quillet_Mode);
