#include "records/station_records.h"

#include <cstring>

#include "records/run_records.h"
#include "records/serial_ledger.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

template <size_t N>
QString Ascii(const char (&field)[N])
{
    return QString::fromLatin1(field, int(strnlen(field, N)));
}

}  // namespace

RunRecord RunRecordOf(const DISKINFO& disk, const PRODUCTIONCONFIG& identity, const RunFacts& facts)
{
    RunRecord r;
    r.configFile = facts.configFile;
    r.workOrder = Ascii(identity.work_order);
    r.state = facts.state;
    r.port = facts.port;
    r.portId = int(disk.iPort);
    r.serial = Ascii(identity.sn_begin);
    // The identity's EUI-64 when the station built or scanned one, else what the disk reports.
    r.eui64 = Ascii(identity.gen_eui64);
    if (r.eui64.isEmpty())
        r.eui64 = Utf16Field(disk.eui64);
    r.model = Ascii(identity.model_name);
    if (r.model.isEmpty())
        r.model = Utf16Field(disk.ModelName);
    r.fwVersion = Utf16Field(disk.FWVersion);
    r.fwImages = facts.fwImages;
    r.nandType = facts.nandType;
    r.resultCode = facts.resultCode;
    r.resultText = facts.resultText;
    r.endedAt = facts.endedAt.isValid() ? facts.endedAt : QDateTime::currentDateTime();
    r.startedAt = facts.startedAt;
    r.elapsedSeconds = facts.startedAt.isValid() ? qMax<qint64>(0, facts.startedAt.secsTo(r.endedAt)) : 0;
    r.barcode = facts.barcode;
    return r;
}

RunRecords::Kept StationRecordResult(const DISKINFO& disk, const PRODUCTIONCONFIG& identity, const RunFacts& facts)
{
    return RunRecords::instance().appendRecord(RunRecordOf(disk, identity, facts));
}

void StationRecordsResume()
{
    RunRecords::instance().resumePending();
}

QString SerialRangeKey(const PRODUCTIONCONFIG& config)
{
    return Ascii(config.sn_mask) + QStringLiteral(" to ") + Ascii(config.sn_end);
}

LedgerAnswer StationLedgerReserve(int port, const PRODUCTIONCONFIG& config, const QString& serial)
{
    SerialLedger& ledger = SerialLedger::station();
    if (!ledger.active())
        return LedgerAnswer::Given;
    const SerialReservation answer = ledger.reserve(SerialRangeKey(config), serial);
    const QString notice = QStringLiteral("ledger.unavailable");
    if (answer.ok()) {
        StationNotices::Clear(notice);
        return LedgerAnswer::Given;
    }
    if (answer.outcome == SerialReservation::Refused) {
        PortLog(port, SerialLedger::refusalLogText(serial, answer) + QStringLiteral("; skipped"));
        return LedgerAnswer::Taken;
    }
    PortLog(port, SerialLedger::refusalLogText(serial, answer));
    StationNotices::Raise(notice, QStringLiteral("Serial ledger (%1) did not answer: %2. No serial number was handed out.")
                                      .arg(ledger.settings().describe(), answer.error));
    return LedgerAnswer::Unavailable;
}

void StationLedgerDone()
{
    SerialLedger::station().closeThisThread();
}
