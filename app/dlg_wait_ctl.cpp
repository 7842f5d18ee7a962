#include "app/dlg_wait_ctl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>

#include "app/dlg_main_ctl.h"
#include "app/dlg_main_ui.h"
#include "device/middle_io.h"
#include "util/program_info.h"

std::atomic<int> dlg_wait::finishjob{0};
QMutex dlg_wait::msgLock_;
QString dlg_wait::waitmsg_;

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

void dlg_wait::joinJob()
{
    if (job_.joinable())
        job_.join();
}

void dlg_wait::startJob(std::function<void()> job)
{
    joinJob();  // one job per dialog; a second start waits for the first
    jobActive_ = true;
    job_ = std::thread([this, job = std::move(job)] {
        job();
        jobActive_ = false;
    });
}

void dlg_wait::waitScanDisk(MainWindow&)
{
    startJob([] {
        midGetDiskList(ProgramInfo.DiskList, ProgramInfo.ProjectCode, ProgramInfo.iFixPort);
        finishjob = 1;
    });
}

void dlg_wait::waitDiskResult(MainWindow&, int port)
{
    const QString base = base_;
    startJob([port, base] { dlg_wait_DiskResultJob(port, base); });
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
