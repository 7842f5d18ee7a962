// The RDT result report: a text file of what a disk's reliability test left in it, written on
// demand from the RDT results tab and automatically after a scan.
#pragma once

#include <QString>
#include <QStringList>

#include "reports/result_data.h"

// The report as text (lines end in "\n") and the progress log suffixes ("step0", ...) in the
// order the writer reaches them. positions gives the position texts and names; project decides
// the Corvin-only lines and sections.
struct RdtReportText {
    QString text;
    QStringList steps;
};
RdtReportText ComposeRdtReport(const DISKINFO& diskinfo, const MIDMPINFO& mpinfo, const DEFECTLIST& defectlist,
                               const RESULTDATA& positions, int project);

// Writes the report of the disk in slot iIndex to txtfilename (nothing when the name is empty),
// whole or not at all: a temporary file is flushed and renamed over the name. The positions are
// those of ResultData and the project that of the loaded configuration unless given. Returns
// false with the failure's text in *error.
bool result_save_RDTresult(int iIndex, const DISKINFO& diskinfo, const MIDMPINFO& mpinfo, const DEFECTLIST& defectlist,
                           const QString& txtfilename, QString* error = nullptr);
bool result_save_RDTresult(int iIndex, const DISKINFO& diskinfo, const MIDMPINFO& mpinfo, const DEFECTLIST& defectlist,
                           const QString& txtfilename, const RESULTDATA& positions, int project,
                           QString* error = nullptr);

// Where the automatic report of a disk goes: <log folder>/RDT_Result/<yyyyMMdd>/RDT_SN<serial>
// [_FAIL].txt, the serial number made safe for a file name.
QString AutoRdtReportPath(const QString& logFolder, const QString& day, const QString& serial, bool fail);
