/*
 * Prepares the start of a production run. RunFoldersOf works out the log, debug and report folders
 * the run will write, and RunFoldersRefusal checks that each can be created and written before any
 * worker starts, returning the first refusal text or an empty string. AssignStartIdentities hands
 * out each wanted port's identity in port order from a shared working copy of the serial range. It
 * asks the serial ledger about every number the range would move past, and it keeps the range's
 * new start only when the record callback stores it.
 */
#include "production/run_start.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>

#include "config/config_layout.h"
#include "device/middle_struct.h"
#include "production/middle_project.h"
#include "records/records_settings.h"
#include "reports/mp_report.h"
#include "util/platform.h"
#include "util/tool.h"

namespace {

// The leading folders of a report name's template that do not change from disk to disk or from
// second to second: the folders a run surely writes, without making one it may never use.
QString StableReportFolder(const QString& templ, int kind)
{
    const QString path = Platform::toPath(templ);
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    // A template with no folder part has no folder to check.
    if (cut < 0)
        return QString();
    QStringList kept;
    for (const QString& part : path.left(cut).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const bool perDiskToken = kind != MPREPORT::TXT_nDrv_Format10 && part.contains(QLatin1String("[SN]"));
        const bool countedToken = kind == MPREPORT::TXT_nDrv_Format10 && part.contains(QLatin1String("[DAILYCYC]"));
        // Parts are kept only up to the first one holding a token that varies. [TIME] always stops
        // the folder, [SN] stops it except for the multi-drive TXT kind, and [DAILYCYC] stops it
        // only for that kind. For example, Reports/Line1/[SN]/[TIME].txt keeps Reports/Line1.
        if (perDiskToken || countedToken || part.contains(QLatin1String("[TIME]")))
            break;
        kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

bool Writable(const QString& base, const QString& relative, const QString& what, QString* refusal)
{
    QString why;
    const QString folder = relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
    // The folders below base are created first, and canCreateIn is asked only if that worked.
    // Either step's reason goes into the refusal text.
    if (Platform::makeFoldersBelow(base, relative, &why) && Platform::canCreateIn(folder, &why))
        return true;
    *refusal = QStringLiteral("%1 %2 cannot be written: %3").arg(what, folder, why);
    return false;
}

}  // namespace

RunFolders RunFoldersOf(int state, const PRODUCTIONCONFIG& config)
{
    RunFolders f;
    // An empty Log_Folder setting falls back to the program's folder.
    f.logFolder = ProgramInfo.Log_Folder.isEmpty() ? Platform::programFolder() : ProgramInfo.Log_Folder;
    f.debugLog = ProgramInfo.SaveDbgLog == 1;
    const int kind = config.autosave_mp_report;
    // A report is written only for FT1 or FT2 with one of the three listed report kinds. Any other
    // combination leaves report false and reportFolder empty.
    f.report = (state == STATE::DoRDT || state == STATE::OpenCard)
               && (kind == MPREPORT::INI_1Drv_Format01 || kind == MPREPORT::TXT_1Drv_Format05
                   || kind == MPREPORT::TXT_nDrv_Format10);
    if (f.report) {
        QString templ = ConfigText(config.log_mpfilename);
        // An empty file name template in the configuration falls back to the kind's default.
        if (templ.isEmpty())
            templ = MpReportDefaultTemplate(kind);
        const QString stable = StableReportFolder(templ, kind);
        MpReportTokens tokens;
        tokens.mac = ProgramInfo.MAC;
        tokens.initTime = ProgramInfo.InitTime;
        tokens.workOrder = ConfigText(config.work_order);
        tokens.now = QDateTime::currentDateTime();
        QString expanded, error;
        // Only the stable folder part is expanded, with the tokens known at start. An empty part
        // or a failed expansion leaves reportFolder empty, and the report check then falls on the
        // log folder itself.
        if (!stable.isEmpty() && ExpandMpReportTemplate(stable, tokens, &expanded, &error))
            f.reportFolder = expanded;
    }
    return f;
}

QString RunFoldersRefusal(const RunFolders& f)
{
    QString refusal;
    // Debug logs go to Dbg_Log under the log folder; without them, the log folder itself is
    // checked.
    if (!Writable(f.logFolder, f.debugLog ? QStringLiteral("Dbg_Log") : QString(), QStringLiteral("Log folder"), &refusal))
        return refusal;
    if (f.report && !Writable(f.logFolder, f.reportFolder, QStringLiteral("Report folder"), &refusal))
        return refusal;
    // An empty journalFolder falls back to the folder of the journal file named in the records
    // settings for this log folder.
    const QString journal = f.journalFolder.isEmpty()
                                ? QFileInfo(RecordsSettingsFromRegistry(f.logFolder).journalFile).absolutePath()
                                : f.journalFolder;
    if (!Writable(journal, QString(), QStringLiteral("Records journal folder"), &refusal))
        return refusal;
    return QString();
}

StartIdentities AssignStartIdentities(const StartRequest& request, const LedgerAsk& ask, const RangeRecord& record,
                                      QRandomGenerator& rng)
{
    StartIdentities out;
    PRODUCTIONCONFIG range;
    // The range is a working copy: each number handed out or skipped moves its sn_begin forward,
    // so the next port plans from there.
    Struct_Copy(range, request.config);
    const QString begin = ConfigText(range.sn_begin);
    bool ledgerDown = false;
    int skipped = 0;
    // Marks the ports that took a number from the moving range; only these lose their number when
    // the new start cannot be recorded.
    std::array<bool, MaxPorts> numbered{};
    for (int port = 0; port < MaxPorts; ++port) {
        if (!request.wanted[size_t(port)])
            continue;
        PRODUCTIONCONFIG& identity = out.identity[size_t(port)];
        StartIdentities::Verdict& verdict = out.verdict[size_t(port)];
        QString& why = out.why[size_t(port)];
        // Each pass plans one identity, and a number the ledger holds is skipped so the next one
        // is tried, until the port has a verdict.
        for (;;) {
            const IdentityPlan plan = PlanProductionInfo(identity, range, request.disks[size_t(port)],
                                                         request.barcodes[size_t(port)], rng);
            if (!plan.ok) {
                OutputLog(QStringLiteral("[TAB_Mp] [%1] Serial No is invalid: %2").arg(port).arg(plan.reason));
                verdict = StartIdentities::Invalid;
                why = plan.reason;
                break;
            }
            // A plan that does not advance keeps the identity as planned, without asking the
            // ledger or moving the range.
            if (!plan.advance) {
                verdict = StartIdentities::Given;
                break;
            }
            // Once the ledger has failed, every later port that needs a number is refused the same
            // way without asking it again.
            if (ledgerDown) {
                verdict = StartIdentities::LedgerDown;
                why = QStringLiteral("the serial ledger did not answer");
                break;
            }
            const QString serial = ConfigText(identity.sn_begin);
            // Without an ask callback, every number counts as given.
            const LedgerAnswer answer = ask ? ask(port, range, serial) : LedgerAnswer::Given;
            if (answer == LedgerAnswer::Unavailable) {
                ledgerDown = true;
                verdict = StartIdentities::LedgerDown;
                why = QStringLiteral("the serial ledger did not answer");
                break;
            }
            // Used or skipped, the number is behind the range from now on.
            SetConfigText(range.sn_begin, plan.nextSerial);
            if (answer == LedgerAnswer::Given) {
                verdict = StartIdentities::Given;
                numbered[size_t(port)] = true;
                break;
            }
            // Skips are counted across all ports of the start. At MaxSkippedNumbers, the ledger is
            // treated as down for this port and every later one.
            if (++skipped >= MaxSkippedNumbers) {
                PortLog(port, QStringLiteral("Serial No: %1 numbers of the range are held in the serial ledger; "
                                             "this start goes no further")
                                  .arg(skipped));
                ledgerDown = true;
                verdict = StartIdentities::LedgerDown;
                why = QStringLiteral("the serial ledger holds %1 numbers of the range in a row").arg(skipped);
                break;
            }
        }
    }
    const QString next = ConfigText(range.sn_begin);
    // A start that moved no number has nothing to record.
    if (next == begin)
        return out;
    // The range's new start is returned only when the record callback stores it; otherwise
    // out.next stays empty.
    if (record && record(next)) {
        out.next = next;
        return out;
    }
    // Not recorded: a number the file does not put behind the range is never handed out.
    for (int port = 0; port < MaxPorts; ++port)
        if (numbered[size_t(port)])
            out.verdict[size_t(port)] = StartIdentities::NotRecorded;
    return out;
}
