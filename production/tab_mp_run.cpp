// The start of a production run and of a recovery run, the running condition, the one-second
// result poll and the end of a run. The workers run on threads of their own (production_run.h);
// everything here runs on the window thread.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTime>
#include <QTimer>
#include <array>

#include "config/config_layout.h"
#include "device/middle_struct.h"
#include "production/auto_file.h"
#include "production/barcode_check.h"
#include "production/mp_host.h"
#include "production/production_run.h"
#include "production/run_start.h"
#include "production/service_workers.h"
#include "production/tab_mp.h"
#include "production/tab_mp_report.h"
#include "production/tab_mp_state.h"
#include "records/station_records.h"
#include "reports/autosave.h"
#include "reports/mp_report_queue.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace TAB_Mp {

State::~State()
{
    // A std::thread still joinable when destroyed ends the process.
    if (Reserving.joinable())
        Reserving.join();
}

namespace {

// How long closing the window waits for the reports still being written.
constexpr int ClosingReportWaitMs = 30000;

const DISKINFO& Disk(int port)
{
    return ProgramInfo.DiskList.DiskInfo[port];
}

bool Present(int port)
{
    return Disk(port).PhysicalDrvName[0] != 0;
}

// Why a present port's barcode does not let the run start, or empty: none, one the disk cannot
// take, or one whose serial number an earlier port holds. A run that writes no identity only
// compares the barcode with its disk, so only the first reason counts there.
QString BarcodeNotReady(MpHost& w, const State& s, int port, bool written)
{
    const QString& barcode = s.Barcode[port];
    if (barcode.isEmpty())
        return QStringLiteral("no barcode");
    if (!written)
        return QString();
    const QString refusal = BarcodeRefusal(w.productConfig(), barcode);
    if (!refusal.isEmpty())
        return QStringLiteral("barcode %1 refused (%2)").arg(barcode, refusal);
    std::array<QString, MaxPorts> earlier = BarcodesOfOtherPorts(s, port);
    for (int later = port + 1; later < MaxPorts; ++later)
        earlier[size_t(later)].clear();
    const int owner = BarcodeOwner(ConfigText(w.productConfig().barcode_mask), barcode, earlier);
    if (owner >= 0)
        return QStringLiteral("barcode %1 is also the barcode of [%2]").arg(barcode).arg(owner);
    return QString();
}

// Whether a state accepts a disk of this firmware base.
bool Accepts(int state, int fwBase)
{
    switch (state) {
    case STATE::DiskClean:
    case STATE::SetOEMInfo:
    case STATE::UpdateFTK:
        return fwBase == FWBASE::FTK;
    case STATE::PreTest:
        return fwBase == FWBASE::ROM;
    default:
        return true;
    }
}

bool NeedsIdentity(int state)
{
    return state == STATE::DoRDT || state == STATE::OpenCard || state == STATE::SetOEMInfo || state == STATE::PreTest;
}

ProductionRun::Body WorkerOf(int state)
{
    switch (state) {
    case STATE::DoRDT:
    case STATE::OpenCard:
    case STATE::PreTest: return Thread_MpProcess;
    case STATE::DiskClean: return Thread_DiskCleanProcess;
    case STATE::SetOEMInfo: return Thread_SetOEMInfoProcess;
    case STATE::UpdateFTK: return Thread_UpdateFTKProcess;
    case STATE::ToRecovery: return Thread_ToRecoveryModeProcess;
    default: return nullptr;
    }
}

// A port's final note with the warnings its worker published.
QString NoteWithWarnings(const State& s, int port, const QString& note)
{
    return s.Warnings[port].isEmpty() ? note : note + QLatin1Char('\n') + s.Warnings[port].join(QLatin1Char('\n'));
}

// Applies the texts a worker has published, in order. A warning that comes after the port's
// result was shown is added to the note shown.
void ApplyTexts(MpHost& w, State& s, int port)
{
    if (!s.Run)
        return;
    for (const PortChannel::Update& u : s.Run->channel(port).takeUpdates()) {
        switch (u.kind) {
        case PortChannel::Status: s.UI_mp_status[port]->setText(u.text); break;
        case PortChannel::Option:
            // Serial numbers from barcodes are shown as their characters.
            s.UI_mp_option[port]->setTextFormat(Qt::PlainText);
            s.UI_mp_option[port]->setText(u.text);
            break;
        case PortChannel::DiskInfo: s.UI_mp_diskinfo[port]->setText(u.text); break;
        case PortChannel::Warning:
            s.Warnings[port] << u.text;
            if (s.Collected[port]) {
                s.OptionString[port] += QLatin1Char('\n') + u.text;
                UiControl_DisplayResult(w, port, GetTheadStateString(ProgramInfo.Thread_State),
                                        s.ThreadResult[port].load(std::memory_order_acquire), s.OptionString[port]);
            }
            break;
        }
    }
}

// Takes over a finished worker's result: texts first, then records and note, the code last.
void Collect(MpHost& w, State& s, int port)
{
    if (!s.Run || s.Collected[port])
        return;
    PortChannel& channel = s.Run->channel(port);
    const int code = channel.code();
    ApplyTexts(w, s, port);
    if (code == MPSTATUS::RUNNING)
        return;
    const PortChannel::Result& r = channel.result();
    Struct_Copy(ProgramInfo.DiskList.DiskInfo[port], r.disk);
    Struct_Copy(s.ProductionInfoToDisk[port], r.identity);
    s.OptionString[port] = NoteWithWarnings(s, port, r.note);
    s.ThreadResult[port].store(code, std::memory_order_release);
    s.Collected[port] = true;
}

// The per-disk report of a worker's port, written on the worker's thread from the station's part
// taken at the start and the worker's own records.
PortRunContext::Report ReportOfPort(int port, int state, const PRODUCTIONCONFIG& config)
{
    auto base = std::make_shared<const MpReportInput>(MpReportInputOfStation(port, state, config));
    const QDateTime start = QDateTime::currentDateTime();
    return [base, start](const PortRunContext& context, int code, const QString& note) -> bool {
        MpReportInput input = *base;
        MpReportPort& p = input.Ports[size_t(context.port)];
        p.ThreadResult = code;
        Struct_Copy(p.DiskInfo, context.disk);
        Struct_Copy(p.Identity, context.identity);
        p.OptionString = note;
        p.Barcode = context.barcode;
        p.StartTime = start;
        p.EndTime = QDateTime::currentDateTime();
        p.ProcessSec = int(start.secsTo(p.EndTime));
        return AutoSave_MP_Report(input);
    };
}

void StartWorker(MpHost& w, State& s, int port, int state, ProductionRun::Body body)
{
    PortRunContext& c = s.Run->prepare(port);
    c.state = state;
    c.project = ProgramInfo.ProjectCode;
    Struct_Copy(c.disk, Disk(port));
    Struct_Copy(c.identity, s.ProductionInfoToDisk[port]);
    Struct_Copy(c.config, w.productConfig());
    c.barcode = s.Barcode[port];
    c.configFile = QFileInfo(w.configurationFile()).fileName();
    c.startedAt = QDateTime::currentDateTime();
    c.fw = MakeFwChoice(w.productConfig(), ProgramInfo.ProjectCode, ProgramInfo.FW_Folder);
    c.report = ReportOfPort(port, state, w.productConfig());
    State* receiver = &s;
    MpHost* host = &w;
    c.channel->setNotify([receiver, host, port] {
        QMetaObject::invokeMethod(receiver, [receiver, host, port] { ApplyTexts(*host, *receiver, port); },
                                  Qt::QueuedConnection);
    });
    s.Collected[port] = false;
    s.Run->start(port, std::move(body));
}

// Marks a port as running: cleared status, elapsed time 0, progress window closed.
void MarkRunning(State& s, int port)
{
    s.Warnings[port].clear();
    s.UI_mp_status[port]->setText(QString());
    s.UI_mp_status[port]->setStyleSheet(QString());
    s.ThreadResult[port].store(MPSTATUS::RUNNING);
    ProgramInfo.ProcessSec[port] = 0;
    ProgramInfo.ProcessNow[port] = 0;
    ProgramInfo.ProcessMax[port] = 0;
}

void StartPoll(State& s)
{
    // Whole seconds from the start: the elapsed times shown are counted in ticks.
    s.CheckResultTimer->setTimerType(Qt::PreciseTimer);
    s.CheckResultTimer->start(1000);
}

// Starts the result poll, then the worker of every present port not left out, in port order.
void StartWorkers(MpHost& w, State& s, const std::array<bool, MaxPorts>& leftOut)
{
    const int state = ProgramInfo.Thread_State;
    const ProductionRun::Body body = WorkerOf(state);
    auto* combo = w.mpTab().states;
    // The poll first: every worker then starts after it, so its elapsed seconds are counted from
    // no later than its start, and a result never meets a tick of the same instant (with waits of
    // whole seconds a run would otherwise end a second earlier or later by the time it took to
    // start the workers).
    StartPoll(s);
    bool outOfSetting = false;
    for (int port = 0; port < MaxPorts; ++port) {
        if (!Present(port) || leftOut[port])
            continue;
        MarkRunning(s, port);
        if (!body) {
            OutputLog(QStringLiteral("[TAB_Mp] Start Click Select=%1, Thread_State=%2, State Out Of Setting")
                          .arg(combo->currentData().toInt())
                          .arg(state));
            s.ThreadResult[port].store(MPSTATUS::NO_ITEM);
            outOfSetting = true;
            continue;
        }
        if (state == STATE::DoRDT || state == STATE::OpenCard || state == STATE::PreTest)
            OutputLog(QStringLiteral("[TAB_Mp] [%1] Start, Serial No : %2")
                          .arg(port)
                          .arg(ConfigText(s.ProductionInfoToDisk[port].sn_begin)));
        StartWorker(w, s, port, state, body);
    }
    for (int port = 0; port < MaxPorts; ++port)
        if (Present(port) && !leftOut[port])
            s.Barcode[port].clear();
    if (outOfSetting)
        StationNotices::Raise(QLatin1String(StartNotice),
                              QStringLiteral("Start ran no disk: no production run for [%1] with these disks (State Out Of Setting)")
                                  .arg(combo->currentText()));
}

void LeaveOut(State& s, int port, std::array<bool, MaxPorts>& leftOut, const QString& why = QString())
{
    leftOut[port] = true;
    s.ThreadResult[port].store(MPSTATUS::NO_ITEM);
    s.UI_mp_option[port]->setTextFormat(Qt::PlainText);
    s.UI_mp_option[port]->setText(why.isEmpty() ? QStringLiteral("Serial No is invalid")
                                                : QStringLiteral("Serial No is invalid\n") + why);
}

// The disks a start left out, by reason, for the start notice.
using LeftOutReasons = QMap<QString, QList<int>>;

void NoticeLeftOut(const LeftOutReasons& reasons)
{
    if (reasons.isEmpty())
        return;
    QStringList parts;
    for (auto it = reasons.begin(); it != reasons.end(); ++it)
        parts << QStringLiteral("%1: %2").arg(DiskNumbers(it.value()), it.key());
    StationNotices::Raise(QLatin1String(StartNotice),
                          QStringLiteral("Serial No is invalid, left out of the run: ") + parts.join(QStringLiteral("; ")));
}

// What the start's job thread hands back to the window thread.
struct StartOutcome {
    QString refusal;  // a folder the run needs cannot be written: nothing starts
    bool identities = false;
    StartIdentities ids;
};

// The controls a refused start leaves as they were before it.
struct StartButtons {
    bool start = false;
    bool killFw = false;
};

void RefuseStart(MpHost& w, State& s, const QString& refusal, const StartButtons& buttons)
{
    OutputLog(QStringLiteral("[TAB_Mp] Start refused: %1").arg(refusal));
    SetRunningControls(w, false);
    w.mpTab().start->setEnabled(buttons.start);
    w.mpTab().killFw->setEnabled(buttons.killFw);
    NoticeStartRefused(refusal);
    if (ProgramInfo.AutoMode == 1) {
        OutputLog(QStringLiteral("[TAB_Mp] Auto - a folder of the run cannot be written, the cycle ends"));
        AutoMode_WriteStatus(QLatin1String(AutoFile::End));
        return;
    }
    MsgBox::warning(w.hostWindow(), refusal + QStringLiteral("\nNothing was started."));
    (void)s;
}

// On the window thread, once the start's job is done: the identities go to their ports, the
// range's new begin to the configuration, and the workers start.
void FinishStart(MpHost& w, State& s, const StartOutcome& outcome, const StartButtons& buttons)
{
    if (!outcome.refusal.isEmpty()) {
        RefuseStart(w, s, outcome.refusal, buttons);
        return;
    }
    // The folders were checked just now: earlier failures of reports are behind.
    StationNotices::ClearPrefix(QStringLiteral("report.port"));
    StationNotices::ClearPrefix(QStringLiteral("report.run"));
    std::array<bool, MaxPorts> leftOut{};
    LeftOutReasons reasons;
    if (outcome.identities) {
        for (int port = 0; port < MaxPorts; ++port) {
            const QString& why = outcome.ids.why[size_t(port)];
            switch (outcome.ids.verdict[size_t(port)]) {
            case StartIdentities::None: break;
            case StartIdentities::Given: Struct_Copy(s.ProductionInfoToDisk[port], outcome.ids.identity[size_t(port)]); break;
            case StartIdentities::Invalid:
                LeaveOut(s, port, leftOut);
                reasons[why] << port;
                break;
            case StartIdentities::NotRecorded:
                LeaveOut(s, port, leftOut);
                reasons[QStringLiteral("the next number cannot be written to ") + QFileInfo(w.configurationFile()).fileName()]
                    << port;
                break;
            case StartIdentities::LedgerDown:
                LeaveOut(s, port, leftOut, QStringLiteral("Serial ledger unavailable"));
                reasons[why] << port;
                break;
            }
        }
    }
    NoticeLeftOut(reasons);
    if (!outcome.ids.next.isEmpty()) {
        SetConfigText(w.productConfig().sn_begin, outcome.ids.next);
        if (auto* edit = qobject_cast<QLineEdit*>(ProgramInfo.sn_begin_editbox))
            edit->setText(outcome.ids.next);
        // The write-back is no unsaved edit.
        ProgramInfo.cfg_changed = false;
    }
    StartWorkers(w, s, leftOut);
}

// The start's job, off the window thread: the folders the run writes, then every disk's identity
// from the configuration's range (reserved in the serial ledger, the range's next number
// recorded in the configuration file, flushed) before any disk that took a number runs.
void StartRun(MpHost& w, State& s, const StartButtons& buttons)
{
    const int state = ProgramInfo.Thread_State;
    auto request = std::make_shared<StartRequest>();
    Struct_Copy(request->config, w.productConfig());
    const bool identities = NeedsIdentity(state);
    for (int port = 0; port < MaxPorts; ++port) {
        request->wanted[size_t(port)] = identities && Present(port);
        Struct_Copy(request->disks[size_t(port)], Disk(port));
        request->barcodes[size_t(port)] = s.Barcode[port];
    }
    const RunFolders folders = RunFoldersOf(state, w.productConfig());
    const QString file = w.configurationFile();
    const int generation = ++s.StartGeneration;
    MpHost* window = &w;
    State* receiver = &s;
    s.Reserving = std::thread([=]() {
        auto outcome = std::make_shared<StartOutcome>();
        outcome->refusal = RunFoldersRefusal(folders);
        outcome->identities = identities && outcome->refusal.isEmpty();
        if (outcome->identities)
            outcome->ids = AssignStartIdentities(
                *request, StationLedgerReserve,
                [file](const QString& next) { return ReserveSerialNumbers(file, {}, next); }, *QRandomGenerator::system());
        StationLedgerDone();
        QMetaObject::invokeMethod(receiver, [=]() {
            if (receiver->Reserving.joinable())
                receiver->Reserving.join();
            if (generation != receiver->StartGeneration)
                return;
            FinishStart(*window, *receiver, *outcome, buttons);
        }, Qt::QueuedConnection);
    });
}

}  // namespace

QString DiskNumbers(const QList<int>& ports)
{
    QStringList numbers;
    for (int port : ports)
        numbers << QString::number(port + 1);
    return QStringLiteral("disk ") + numbers.join(QStringLiteral(", "));
}

void NoticeStartRefused(const QString& why)
{
    if (ProgramInfo.AutoMode == 1)
        StationNotices::Raise(QLatin1String(AutoNotice), QStringLiteral("Auto mode on; the last cycle ended without a run: ") + why);
    else
        StationNotices::Raise(QLatin1String(StartNotice), QStringLiteral("Start did nothing: ") + why);
}

// ---- state and start ----

bool BarcodeWritten(MpHost& w)
{
    return NeedsIdentity(GetRealState(w));
}

int GetRealState(MpHost& w)
{
    auto* combo = w.mpTab().states;
    // A configuration may allow none of the edition's states (the lite edition lists four): an
    // empty selector names no state, and nothing is resolved for it.
    if (combo && combo->currentIndex() < 0)
        return STATE::Auto;
    const int selected = combo ? combo->currentData().toInt() : STATE::Auto;
    if (selected != STATE::Auto)
        return selected;
    for (int port = 0; port < MaxPorts; ++port) {
        if (!Present(port))
            continue;
        switch (Disk(port).fw_base) {
        case FWBASE::ROM:
        case FWBASE::PROGRAMMER: return STATE::DoRDT;
        case FWBASE::RDT: return STATE::OpenCard;
        case FWBASE::FTK: return STATE::DiskClean;
        default: break;
        }
    }
    return STATE::Auto;
}

void UiControl_StartProcess(MpHost& w, bool running)
{
    if (!running)
        PostMpReport(w, NoPort);
    SetRunningControls(w, running);
}

void SetRunningControls(MpHost& w, bool running)
{
    ProgramInfo.Thread_Running = running;
    MpTabWidgets& ui = w.mpTab();
    for (QWidget* widget : {static_cast<QWidget*>(ui.configs), static_cast<QWidget*>(ui.states),
                            static_cast<QWidget*>(ui.scan), ui.admin})
        if (widget)
            widget->setEnabled(!running);
    for (QPushButton* b : ui.ports)
        b->setEnabled(!running);
    ui.start->setEnabled(false);
    ui.killFw->setEnabled(false);
    const bool locked = ProgramInfo.AutoMode_BarcodeState != -1 || w.productConfig().barcode_control != -1;
    ui.forceBarcode->setEnabled(!running && !locked);
}

void mp_btnstart_clicked(MpHost& w)
{
    State* s = GetState(w);
    if (!s || ProgramInfo.Thread_Running)
        return;

    StationNotices::Clear(QLatin1String(StartNotice));
    if (CheckNeedBarcode(w)) {
        const bool written = BarcodeWritten(w);
        QStringList notReady;
        int first = -1;
        QString firstWhy;
        for (int port = 0; port < MaxPorts; ++port) {
            if (!Present(port))
                continue;
            // A barcode the disk cannot take counts as none; so does a second one for a serial
            // number an earlier port already holds (the controller's keys are not checked on entry).
            const QString why = BarcodeNotReady(w, *s, port, written);
            if (why.isEmpty())
                continue;
            if (first < 0) {
                first = port;
                firstWhy = why;
            }
            notReady << (ProgramInfo.AutoMode == 1
                             ? QStringLiteral("%1 (Auto.dat [Barcode] Port%2): %3").arg(DiskNumbers({port})).arg(port).arg(why)
                             : QStringLiteral("%1: %2").arg(DiskNumbers({port}), why));
        }
        if (first >= 0) {
            NoticeStartRefused(notReady.join(QStringLiteral("; ")));
            if (ProgramInfo.AutoMode == 1) {
                OutputLog(QStringLiteral("[TAB_Mp] Auto - [%1] %2, the cycle ends").arg(first).arg(firstWhy));
                AutoMode_WriteStatus(QLatin1String(AutoFile::End));
            } else {
                const bool fieldShown = w.mpTab().barcode->isVisibleTo(w.hostWindow());
                MsgBox::warning(w.hostWindow(), fieldShown ? QStringLiteral("Barcode is not input ready.")
                                               : QStringLiteral("Please Rescan to input Barcode."));
            }
            return;
        }
    }

    auto* combo = w.mpTab().states;
    const int state = GetRealState(w);
    ProgramInfo.Thread_State = state;
    const QString selectedText = combo->currentText();
    OutputLog(QStringLiteral("[TAB_Mp] ---------- Start Click Select = %1, Thread_State=%2 ----------")
                  .arg(selectedText, combo->itemText(GetIndexByMediaData(combo, state))));

    QList<int> refused;
    for (int port = 0; port < MaxPorts; ++port) {
        if (!Present(port) || Accepts(state, Disk(port).fw_base))
            continue;
        s->UI_mp_option[port]->setTextFormat(Qt::PlainText);
        s->UI_mp_option[port]->setText(QStringLiteral("%1 not support [%2]").arg(GetFWBaseString(Disk(port)), selectedText));
        PortLog(port, s->UI_mp_option[port]->text());
        refused << port;
    }
    if (!refused.isEmpty()) {
        NoticeStartRefused(QStringLiteral("the firmware of %1 does not suit [%2]").arg(DiskNumbers(refused), selectedText));
        // The outside controller would otherwise wait for the end of a cycle that never began.
        if (ProgramInfo.AutoMode == 1) {
            OutputLog(QStringLiteral("[TAB_Mp] Auto - a disk's firmware does not suit the state, the cycle ends"));
            AutoMode_WriteStatus(QLatin1String(AutoFile::End));
        }
        return;
    }

    const StartButtons buttons{w.mpTab().start->isEnabled(), w.mpTab().killFw->isEnabled()};
    UiControl_StartProcess(w, true);
    s->RunClock.start();
    if (!s->Run)
        s->Run = std::make_unique<ProductionRun>();
    s->Run->join(false);
    for (int port = 0; port < MaxPorts; ++port) {
        s->Collected[port] = true;
        s->ThreadResult[port].store(MPSTATUS::NO_ITEM);
    }
    StartRun(w, *s, buttons);
}

void mp_btnkillfw_clicked(MpHost& w)
{
    State* s = GetState(w);
    if (!s || ProgramInfo.Thread_Running)
        return;
    OutputLog(QStringLiteral("[TAB_Mp] ---------- ToRecovery Click ----------"));
    if (MsgBox::show(w.hostWindow(), QMessageBox::Warning, QStringLiteral("To Recovery Mode ?"), QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok) {
        OutputLog(QStringLiteral("[TAB_Mp] ToRecovery Cancel "));
        return;
    }
    auto* field = w.mpTab().barcode;
    if (field->isVisible())
        field->hide();
    UiControl_StartProcess(w, true);
    s->RunClock.start();
    ProgramInfo.Thread_State = STATE::ToRecovery;
    if (!s->Run)
        s->Run = std::make_unique<ProductionRun>();
    s->Run->join(false);
    StartPoll(*s);  // before the workers, as for a production run
    for (int port = 0; port < MaxPorts; ++port) {
        s->Collected[port] = true;
        if (!Present(port)) {
            s->ThreadResult[port].store(MPSTATUS::NO_ITEM);
            continue;
        }
        s->UI_mp_option[port]->setText(QString());
        MarkRunning(*s, port);
        StartWorker(w, *s, port, STATE::ToRecovery, Thread_ToRecoveryModeProcess);
    }
}

// ---- the result poll ----

void mp_Timer_CheckResult(MpHost& w)
{
    State* s = GetState(w);
    if (!s)
        return;
    bool running = false;
    const QString title = GetTheadStateString(ProgramInfo.Thread_State);
    for (int port = 0; port < MaxPorts; ++port) {
        Collect(w, *s, port);
        const int code = s->ThreadResult[port].load(std::memory_order_acquire);
        QProgressBar* bar = s->UI_mp_progressBar[port];
        if (code == MPSTATUS::RUNNING) {
            running = true;
            const int sec = ++ProgramInfo.ProcessSec[port];
            const int now = ProgramInfo.ProcessNow[port];
            if (now < ProgramInfo.ProcessMax[port]) {
                ProgramInfo.ProcessNow[port] = now + 1;
                bar->setValue(now + 1);
                bar->setFormat(QStringLiteral("%1:%2").arg(sec / 60, 2, 10, QLatin1Char('0')).arg(sec % 60, 2, 10, QLatin1Char('0')));
                bar->repaint();
            }
        } else if (code == MPSTATUS::NO_ITEM) {
            continue;
        } else {
            if (code == MPSTATUS::SUCCESS)
                bar->setValue(100);
            UiControl_DisplayResult(w, port, title, code, s->OptionString[port]);
        }
    }
    if (running)
        return;
    s->CheckResultTimer->stop();
    UiControl_StartProcess(w, false);
    OutputLog(QStringLiteral("[TAB_Mp] All Process End, Job Complete."));
    // The ports the run report lists: every one that took part.
    RunTally tally;
    tally.state = title;
    tally.cycleSeconds = s->RunClock.isValid() ? s->RunClock.elapsed() / 1000 : 0;
    for (int port = 0; port < MaxPorts; ++port) {
        const int code = s->ThreadResult[port].load(std::memory_order_acquire);
        if (code != MPSTATUS::NO_ITEM)
            (code == MPSTATUS::SUCCESS ? tally.passed : tally.failed) += 1;
    }
    s->LastRun = tally;
    UiControl_ShowRunSummary(w);
    if (ProgramInfo.AutoMode == 1) {
        QString outcome = QStringLiteral("Auto mode on; the last cycle ran %1: %2 PASS, %3 NG").arg(title).arg(tally.passed).arg(tally.failed);
        if (tally.passed + tally.failed == 0) {
            outcome = QStringLiteral("Auto mode on; the last cycle ran no disk");
            // Why is on the start notice (disks left out, no run for the state).
            for (const StationNotices::Notice& n : StationNotices::Snapshot())
                if (n.key == QLatin1String(StartNotice))
                    outcome += QStringLiteral(": ") + n.text;
        }
        StationNotices::Raise(QLatin1String(AutoNotice), outcome);
        // After the run's report, on the report thread: a controller that reads END finds the
        // cycle's reports written.
        MpReportQueue::Post([] { AutoMode_WriteStatus(QLatin1String(AutoFile::End)); });
    }
}

void UiControl_ShowRunSummary(MpHost& w)
{
    State* s = GetState(w);
    QLabel* summary = w.mpTab().summary;
    if (!s || !summary)
        return;
    const QString since = QTime::fromString(ProgramInfo.InitTime, QStringLiteral("HHmmss")).toString(QStringLiteral("HH:mm:ss"));
    const QVector<StateTally> shift = StationShiftTally().states;
    const QString text = RunSummaryText(s->LastRun, shift, since);
    // One line: the shift's totals per state where they fit, else its totals over all states (the
    // window may be at its least width), cut only when even that does not fit; all of it when
    // pointed at.
    QString shown = text;
    if (summary->width() > 0) {
        const QFontMetrics metrics = summary->fontMetrics();
        const int room = summary->contentsRect().width();
        if (metrics.horizontalAdvance(shown) > room)
            shown = RunSummaryShortText(s->LastRun, shift, since);
        shown = metrics.elidedText(shown, Qt::ElideRight, room);
    }
    if (summary->text() != shown)
        summary->setText(shown);
    if (summary->toolTip() != text)
        summary->setToolTip(text);
}

void JoinWorkers(MpHost& w)
{
    State* s = GetState(w);
    if (!s)
        return;
    ++s->StartGeneration;
    if (s->Reserving.joinable())
        s->Reserving.join();
    if (s->Run)
        s->Run->join(true);
    if (ProgramInfo.Thread_Running)
        mp_Timer_CheckResult(w);
    // The window is going: the reports it handed over are written first.
    if (!MpReportQueue::WaitIdle(ClosingReportWaitMs))
        OutputLog(QStringLiteral("[TAB_Mp] the last production reports are still being written"));
}

}  // namespace TAB_Mp
