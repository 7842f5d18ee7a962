// The hand-over between a production worker and the window thread, and the pieces every worker
// shares: option text, result, production information verdict.
#include "production/port_run.h"

#include "device/middle_struct.h"
#include "production/verdicts.h"
#include "records/station_records.h"
#include "util/program_info.h"
#include "util/tool.h"

// The lock covers only the queue. notify is called after the lock is released, so a handler that
// drains with takeUpdates does not block on the same non-recursive mutex.
void PortChannel::publish(Kind kind, const QString& text)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        updates_.push_back({kind, text});
    }
    if (notify_)
        notify_();
}

// The result fields are written without the lock. The release store of the code is what makes them
// visible to a reader that loads it with acquire, so the code must be stored last.
void PortChannel::setResult(int code, const QString& note, const DISKINFO& disk, const PRODUCTIONCONFIG& identity)
{
    result_.note = note;
    result_.disk = disk;
    result_.identity = identity;
    result_.code = code;
    code_.store(code, std::memory_order_release);
    if (notify_)
        notify_();
}

QVector<PortChannel::Update> PortChannel::takeUpdates()
{
    std::lock_guard<std::mutex> guard(lock_);
    QVector<Update> taken;
    // Swapping takes the whole queue in one locked step and leaves it empty, so each update is
    // taken once, in the order it was published.
    taken.swap(updates_);
    return taken;
}

void PortChannel::reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    updates_.clear();
    result_ = Result();
    code_.store(MPSTATUS::RUNNING, std::memory_order_release);
    // The notify callback is dropped as well, so it must be set again after each reset.
    notify_ = nullptr;
}

QString UiControl_MakeOption(const QString& serial, const QString& nandName, const QString& imageName)
{
    QString text = QStringLiteral("Serial No : ") + serial;
    if (!nandName.isEmpty())
        text += QStringLiteral("\nNand Type : ") + nandName;
    if (!imageName.isEmpty())
        text += QStringLiteral("\nFW : ") + imageName;
    return text;
}

namespace {

// What the run record takes from a port's context beyond its disk and identity records.
RunFacts RunFactsOf(const PortRunContext& context, int code)
{
    RunFacts facts;
    facts.port = context.port;
    facts.state = GetTheadStateString(context.state);
    facts.configFile = context.configFile;
    facts.resultCode = code;
    facts.resultText = GetErrorCodeString(code);
    const QString nand = GetNandInfo(context.disk).Name;
    // The NAND named by the disk record at the end wins. When the record names none, the name
    // noted earlier in the run is used.
    facts.nandType = nand.isEmpty() ? context.nandType : nand;
    facts.barcode = context.barcode;
    facts.startedAt = context.startedAt;
    facts.fwImages = context.fwImages;
    return facts;
}

}  // namespace

void Thread_SetResult(PortRunContext& context, int code, const QString& note)
{
    // A port left RUNNING would keep the run open for good.
    if (code == MPSTATUS::RUNNING || code == MPSTATUS::NO_ITEM) {
        PortLog(context.port, QStringLiteral("Thread End without a final code (%1)").arg(StatusHex(code)));
        // Either code would leave the port looking unfinished, so it is logged and replaced by
        // STATE_ERR before anything is handed in or recorded.
        code = MPSTATUS::STATE_ERR;
    }
    // The result reaches the channel before the record and report are written, so the window can
    // see the port finished while they are still on their way; their failures follow as warnings.
    context.channel->setResult(code, note, context.disk, context.identity);
    PortLog(context.port, QStringLiteral("Thread End"));
    switch (StationRecordResult(context.disk, context.identity, RunFactsOf(context, code))) {
    case RunRecords::Kept::Journal: break;
    case RunRecords::Kept::Waiting:
        context.channel->publish(PortChannel::Warning, QStringLiteral("Record waits in the station folder"));
        break;
    case RunRecords::Kept::Lost: context.channel->publish(PortChannel::Warning, QStringLiteral("Record not kept")); break;
    }
    // Without a report callback, no report is written and no warning is raised.
    if (context.report && !context.report(context, code, note))
        context.channel->publish(PortChannel::Warning, QStringLiteral("Report not written"));
}

int CheckMpInfoErrorFor(int port, const MIDMPINFO& info, int fwBase)
{
    PortLog(port, QStringLiteral("CheckMpInfoError Start"));
    // An error from MpInfoErrorCode is returned without the PASS line. Only a record without an
    // error goes on to MpInfoVerdict, which weighs it against the firmware base.
    const int error = MpInfoErrorCode(info);
    if (error != MPSTATUS::SUCCESS)
        return error;
    PortLog(port, QStringLiteral("CheckMpInfoError PASS - flag %1").arg(info.flags));
    return MpInfoVerdict(info, fwBase);
}
