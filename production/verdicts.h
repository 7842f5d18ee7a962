// The rules that turn what a disk reports into a verdict: production information, QC and bin
// level. Pure functions over records and texts; the entry points in TAB_Mp gather the inputs.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include "device/middleware_abi.h"

// Error code of a production information record, SUCCESS when it carries no error.
int MpInfoErrorCode(const MIDMPINFO& info);
// The whole verdict: the error code, or for an RDT disk RUNNING until flags reaches 3.
int MpInfoVerdict(const MIDMPINFO& info, int fwBase);

struct BinVerdict {
    QString name;
    QColor colour;
    QString note;
};
// Colour of bin b (1 to 8), shared with the bin-level editor.
QColor BinColour(int bin);
// The first bin whose limit holds the total; binGroup is clamped to the 8 bins there are.
BinVerdict BinLevelVerdict(int total, int binGroup, const int* binValue);
// The verdict of a disk whose defect total cannot be read.
BinVerdict BinLevelFailVerdict();
// Whether a record's geometry is plausible for the views and the bin level (1 to 16 each).
bool MpInfoGeometryValid(const MIDMPINFO& info);
// Total defects for the bin level: tldfcnt plus, for an FTK disk, the grown-defect count, kept in
// 16 bits as the record's field is.
int BinLevelTotal(const MIDMPINFO& info, bool ftk, const MPGROWNDEFECTLIST* grown);

// kind 0: "not match", any other kind: "greater than".
QString QCErrorStringMake(const QString& item, const QString& diskValue, const QString& expected, int kind = 0);

// One QC item as the check sees it.
struct QcItem {
    QString key;
    QString showName;
    bool smart = false;
    QString data;
};

struct QcVerdict {
    int code;          // SUCCESS or QC_CHECK_ERR
    QString qcResult;  // text of the first mismatch
};

// The serial number and identity items; serial is the barcode's serial number or empty.
QcVerdict QcIdentityCheck(const QVector<QcItem>& items, const DISKINFO& disk, const PRODUCTIONCONFIG& config,
                          const QString& serial);
// The SMART items against the disk's health log.
QcVerdict QcSmartCheck(const QVector<QcItem>& items, const NVME_HEALTH_INFO_LOG_QVU& smart);
// Both, in that order; the SMART items only when checkSmart is set and a log is given (the caller
// reads the log only then).
QcVerdict QcCheck(const QVector<QcItem>& items, bool checkSmart, const DISKINFO& disk,
                  const PRODUCTIONCONFIG& config, const QString& serial,
                  const NVME_HEALTH_INFO_LOG_QVU* smart);

// A SMART counter of the health log by its field name, as stored (first word of two-word
// counters). False when the record has no such field.
bool SmartFieldValue(const NVME_HEALTH_INFO_LOG_QVU& log, const QString& key, qint64* value);
