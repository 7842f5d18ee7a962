#include "app/dlg_wait_ctl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cstring>

#include "app/dlg_main_ctl.h"
#include "app/dlg_main_ui.h"
#include "device/middle_io.h"
#include "device/port_guard.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/result_data.h"

std::atomic<int> dlg_wait::finishjob{0};
QMutex dlg_wait::msgLock_;
QString dlg_wait::waitmsg_;

namespace {

// The job whose texts and finish flag count; a job given up is no longer current. Changed and
// compared under dlg_wait's message lock, so a late job can never end a newer job's dialog.
uint64_t g_currentTicket = 0;
std::atomic<int> g_limitMs{10 * 60 * 1000};


QString DurationText(int ms)
{
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(ms / 60000);
    const int seconds = (ms + 999) / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

}  // namespace

struct dlg_wait::Job {
    uint64_t ticket = 0;
    int port = -1;  // -1: the scan
    std::atomic<bool> running{true};
    bool finished = false;  // under msgLock_
    std::function<void()> publish;  // window thread, when the dialog closes with result 1
    std::function<void()> discard;  // window thread, when the job is given up

    std::unique_ptr<DISKLIST> list;
    std::unique_ptr<RESULTDATA> result;
    uint64_t mapGeneration = 0;

    // Job thread: texts and the finish flag reach the shared fields only while the job is current.
    void say(const QString& text)
    {
        QMutexLocker lock(&dlg_wait::msgLock_);
        if (ticket == g_currentTicket)
            dlg_wait::waitmsg_ = text;
    }
    void finish()
    {
        QMutexLocker lock(&dlg_wait::msgLock_);
        finished = true;
        if (ticket == g_currentTicket)
            dlg_wait::finishjob = 1;
    }
};

dlg_wait::dlg_wait(const QString& message, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), base_(message)
{
    setObjectName(QStringLiteral("dlg_wait"));
    setWindowTitle(QStringLiteral("Wait"));
    setFixedSize(387, 86);
    LoadUI_ICON(this);
    setStyleSheet(QStringLiteral(
        "* { font: 12px \"Microsoft JhengHei\"; color: rgb(50, 50, 50); }\n"
        "#dlg_wait { background-color: rgb(240, 240, 240); border: 1px solid rgb(204, 204, 204); }\n"));

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("dlg_wait_logo"));
    logo_->setGeometry(20, 10, 64, 64);
    logo_->setPixmap(QPixmap(QStringLiteral(":/Resource/timer.png")));
    logo_->setScaledContents(true);

    label_ = new QLabel(message, this);
    label_->setObjectName(QStringLiteral("dlg_wait_label"));
    label_->setGeometry(100, 10, 281, 64);

    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, &dlg_wait::jobTimedOut);

    setWaitMsg(message);
    finishjob = 0;
}

dlg_wait::~dlg_wait()
{
    joinJob();
}

void dlg_wait::setWaitMsg(const QString& text)
{
    QMutexLocker lock(&msgLock_);
    waitmsg_ = text;
}

QString dlg_wait::waitMsg()
{
    QMutexLocker lock(&msgLock_);
    return waitmsg_;
}

void dlg_wait::setMessage(const QString& text)
{
    label_->setText(text);
}

QString dlg_wait::message() const
{
    return label_->text();
}

bool dlg_wait::jobRunning() const
{
    return job_ && job_->running.load();
}

void dlg_wait::joinJob()
{
    if (thread_.joinable())
        thread_.join();
}

bool dlg_wait::portJobRunning(int port)
{
    return PortGuard::busy(port);
}

void dlg_wait::setJobTimeLimit(int milliseconds)
{
    g_limitMs = milliseconds;
}

int dlg_wait::jobTimeLimit()
{
    return g_limitMs.load();
}

void dlg_wait::startJob(const std::shared_ptr<Job>& job, PortGuard guard, std::function<void(Job&)> body)
{
    joinJob();  // one job per dialog; a second start waits for the first
    {
        QMutexLocker lock(&msgLock_);
        job->ticket = ++g_currentTicket;
    }
    job_ = job;
    abandoned_ = false;
    // The thread owns a reference of its own: a job given up outlives its dialog. Its turn at the
    // port ends when it returns, given up or not, so no later job joins a request still running.
    thread_ = std::thread([job, body = std::move(body), guard = std::move(guard)]() mutable {
        body(*job);
        guard.release();
        job->running = false;
    });
    limit_->start(jobTimeLimit());
}

void dlg_wait::waitScanDisk(MainWindow&)
{
    auto job = std::make_shared<Job>();
    job->list.reset(new DISKLIST{});
    job->publish = [list = job->list.get()] { std::memcpy(&ProgramInfo.DiskList, list, sizeof(DISKLIST)); };
    job->discard = [] { std::memset(&ProgramInfo.DiskList, 0, sizeof(DISKLIST)); };
    PortGuard guard = PortGuard::claim(PortGuard::Scan);
    const bool busy = !guard.owns();
    const int project = ProgramInfo.ProjectCode;
    const int fixPort = ProgramInfo.iFixPort;
    startJob(job, std::move(guard), [busy, project, fixPort](Job& j) {
        if (busy)
            OutputLog(QStringLiteral("[TAB_Mp] Scan skipped: an earlier scan has not returned"));
        else
            midGetDiskList(*j.list, project, fixPort);
        j.finish();
    });
}

namespace {

// The reads of the disk-result job, into the job's own record.
void ReadDiskResult(dlg_wait::Job& job, RESULTDATA& data, int port, const QString& name, int kind, uint32_t socId,
                    int project, const QString& base, bool busy)
{
    OutputLog(QStringLiteral("---------- Wait Disk Result ----------"));
    if (busy)
        PortLog(port, QStringLiteral("Wait Disk Result: an earlier request to this port has not returned; nothing read"));

    job.say(base + QStringLiteral(" ( 10%)"));
    if (!busy)
        midGetDiskInfo(port, name, data.diskinfo);

    job.say(base + QStringLiteral(" ( 20%)"));
    if (!busy)
        midGetMpInfo(port, name, project, data.mpinfo, &data.defectlist);

    job.say(base + QStringLiteral(" ( 40%)"));
    if (!busy)
        midGetSmart(port, name, data.SmartInfo);

    job.say(base + QStringLiteral(" ( 60%)"));
    if (!busy && midGetFWconfig(port, name, kind, data.ProductConfig) == 0)
        data.ProductConfig.SocID = int32_t(socId);

    job.say(base + QStringLiteral(" ( 80%)"));
    LoadPhysicalMap(data, data.mpinfo);
    MPGROWNDEFECT request{};
    request.ch = data.mpinfo.chcnts;
    request.ce = data.mpinfo.cecnts;
    request.lun = data.mpinfo.luncnts;
    request.pln = data.mpinfo.plncnts;
    request.blk = data.mpinfo.spbcnts;
    request.pages = data.mpinfo.pgcnts;
    if (!busy)
        midGetGrownDefect(port, name, &request, data.grownDefectList);

    job.say(base + QStringLiteral(" (100%)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void ClearDiskRecords(RESULTDATA& data)
{
    std::memset(&data.diskinfo, 0, sizeof(data.diskinfo));
    std::memset(&data.SmartInfo, 0, sizeof(data.SmartInfo));
    std::memset(&data.mpinfo, 0, sizeof(data.mpinfo));
    std::memset(&data.defectlist, 0, sizeof(data.defectlist));
    std::memset(&data.ProductConfig, 0, sizeof(data.ProductConfig));
    std::memset(&data.grownDefectList, 0, sizeof(data.grownDefectList));
}

}  // namespace

void dlg_wait::waitDiskResult(MainWindow&, int port)
{
    auto job = std::make_shared<Job>();
    job->port = port;
    // The job starts from the current record so that names that are still current stay.
    job->result.reset(new RESULTDATA(ResultData));
    job->mapGeneration = PhysicalMapGeneration();
    job->publish = [j = job.get()] {
        // A configuration loaded meanwhile makes the names the job read stale.
        if (PhysicalMapGeneration() != j->mapGeneration)
            j->result->PhyName.Loaded = false;
        ResultData = *j->result;
    };
    job->discard = [] { ClearDiskRecords(ResultData); };

    QString name;
    int kind = 0;
    uint32_t socId = 0;
    if (port >= 0 && port < MaxPorts) {
        const DISKINFO& disk = ProgramInfo.DiskList.DiskInfo[port];
        name = Utf16Field(disk.PhysicalDrvName);
        kind = disk.ArventixDisk;
        socId = disk.SocID;
    }
    PortGuard guard = PortGuard::claim(port);
    const bool busy = port >= 0 && port < MaxPorts && !guard.owns();
    const int project = ProgramInfo.ProjectCode;
    const QString base = base_;
    startJob(job, std::move(guard), [port, name, kind, socId, project, base, busy](Job& j) {
        ReadDiskResult(j, *j.result, port, name, kind, socId, project, base, busy);
        j.finish();
    });
}

void dlg_wait::done(int result)
{
    limit_->stop();
    if (result == 1 && job_ && !abandoned_) {
        bool finished;
        {
            QMutexLocker lock(&msgLock_);
            finished = job_->finished;
        }
        if (finished && job_->publish) {
            job_->publish();
            job_->publish = nullptr;
        }
    }
    QDialog::done(result);
}

void dlg_wait::jobTimedOut()
{
    if (!job_)
        return;
    {
        QMutexLocker lock(&msgLock_);
        if (job_->finished)
            return;  // the next timer tick closes the dialog as usual
        ++g_currentTicket;  // whatever the job still publishes is ignored
    }
    abandoned_ = true;
    if (thread_.joinable())
        thread_.detach();
    if (job_->discard)
        job_->discard();

    const QString limit = DurationText(jobTimeLimit());
    QString text;
    if (job_->port >= 0) {
        PortLog(job_->port, QStringLiteral("Wait Disk Result given up after %1").arg(limit));
        text = QStringLiteral("Port %1 did not answer within %2. Its data is discarded; check the disk and select it again.")
                   .arg(job_->port)
                   .arg(limit);
    } else {
        OutputLog(QStringLiteral("[TAB_Mp] Scan given up after %1").arg(limit));
        text = QStringLiteral("The disk scan did not finish within %1. No disk is listed; check the disks and scan again.")
                   .arg(limit);
    }
    QDialog::done(0);
    MsgBox::critical(parentWidget(), text);
}

void dlg_wait::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A dialog takes only a background from the style sheet; the frame line is drawn here.
void dlg_wait::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(204, 204, 204));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Only the application timer ends the dialog (done(1)) once its job has finished, so the caller
// never reads the job's records while the job is still writing them.
void dlg_wait::reject() {}
