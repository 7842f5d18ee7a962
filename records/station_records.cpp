#include "records/station_records.h"

#include <algorithm>
#include <cstring>
#include <mutex>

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

std::mutex& shiftMutex()
{
    static std::mutex m;
    return m;
}

ShiftTally& shiftTally()
{
    static ShiftTally t;
    return t;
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
    // What the disk says of itself at the end (an FT1 or failed run is no finished product yet);
    // the configuration's model name is what the run was to make of it.
    r.model = Utf16Field(disk.ModelName);
    r.fwVersion = Utf16Field(disk.FWVersion);
    r.targetModel = Ascii(identity.model_name);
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
    const RunRecord record = RunRecordOf(disk, identity, facts);
    {
        // Counted whether or not the journal takes it: the shift's figures are the runs made.
        std::lock_guard<std::mutex> lock(shiftMutex());
        ShiftTally& tally = shiftTally();
        auto it = std::find_if(tally.states.begin(), tally.states.end(),
                               [&](const StateTally& t) { return t.state == record.state; });
        if (it == tally.states.end())
            it = tally.states.insert(tally.states.end(), StateTally{record.state, 0, 0});
        (record.passed() ? it->passed : it->failed) += 1;
        ++tally.generation;
    }
    return RunRecords::instance().appendRecord(record);
}

void StationRecordsResume()
{
    RunRecords::instance().resumePending();
}

ShiftTally StationShiftTally()
{
    std::lock_guard<std::mutex> lock(shiftMutex());
    // A copy of its own, not one sharing the tally's data: the workers change that data under the
    // lock while the caller reads its copy outside it, and implicit sharing's reference count
    // alone (inside Qt, where the thread sanitizer cannot see) would be all that keeps them apart.
    ShiftTally copy;
    copy.generation = shiftTally().generation;
    for (const StateTally& t : shiftTally().states)
        copy.states.append(StateTally{t.state, t.passed, t.failed});
    return copy;
}

void ResetStationShiftTally()
{
    std::lock_guard<std::mutex> lock(shiftMutex());
    shiftTally().states.clear();
    ++shiftTally().generation;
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
