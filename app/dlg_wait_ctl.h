// The wait dialog: a small frameless modal box shown while a device job runs on a thread of its
// own. The dialog does not watch its job: the job publishes a text and a finish flag in two
// process-wide fields, and the main window's one-second timer copies the text into the most
// recent dialog and closes it (result 1) once the flag is set.
//
// A job works on records of its own; they replace the process-wide ones (ProgramInfo.DiskList,
// ResultData) on the window thread when the timer closes the dialog. A job that has not finished
// within the time limit is given up: the dialog closes with result 0, a message names the port,
// and whatever the job still does is discarded.
//
// Usage, on the window thread:
//     dlg_wait* dlg = w.CreateWaitDialog(QStringLiteral("Wait Scan Disk ..."));
//     dlg->waitScanDisk(w);
//     dlg->exec();
#pragma once

#include <QDialog>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "device/port_guard.h"

class QLabel;
class QTimer;
class MainWindow;

class dlg_wait : public QDialog {
    Q_OBJECT
public:
    // Sets waitmsg to the message and finishjob to 0.
    explicit dlg_wait(const QString& message, QWidget* parent = nullptr);
    // Waits for a job that is still running (not for one that was given up).
    ~dlg_wait() override;

    // ---- the two fields shared by the whole process ----
    // The text the dialog should show now; written by the job thread, read by the timer tick.
    static void setWaitMsg(const QString& text);
    static QString waitMsg();
    // 1 when the current job has finished; 0 otherwise.
    static std::atomic<int> finishjob;

    // Scan job: midGetDiskList(DiskList, ProjectCode, iFixPort), then finishjob = 1.
    void waitScanDisk(MainWindow& w);
    // Disk-result job for a port: reads everything the views show about the disk, publishing
    // " ( 10%)" ... " (100%)" after the base text, then finishjob = 1.
    void waitDiskResult(MainWindow& w, int port);

    // The message label (the timer tick writes waitmsg into it).
    void setMessage(const QString& text);
    QString message() const;
    QString baseText() const { return base_; }

    // True while the job thread has not returned.
    bool jobRunning() const;
    // Waits for the job thread to return (no-op without a job, or for a job given up).
    void joinJob();
    // True when the job did not finish within the time limit and was given up.
    bool jobAbandoned() const { return abandoned_; }
    // True while any job for the port (a disk-result job; -1: a scan) has not returned, given-up
    // ones included. A new job for such a port reads nothing.
    static bool portJobRunning(int port);

    // How long a job may run before it is given up; 10 minutes unless changed (tests).
    static void setJobTimeLimit(int milliseconds);
    static int jobTimeLimit();

    // Does nothing: only the application timer ends the dialog, once its job has finished.
    void reject() override;
    // Result 1 hands the finished job's records over to the process-wide ones first.
    void done(int result) override;

    struct Job;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startJob(const std::shared_ptr<Job>& job, PortGuard guard, std::function<void(Job&)> body);
    void jobTimedOut();

    QLabel* logo_ = nullptr;
    QLabel* label_ = nullptr;
    QTimer* limit_ = nullptr;
    QString base_;
    std::thread thread_;
    std::shared_ptr<Job> job_;
    bool abandoned_ = false;

    static QMutex msgLock_;
    static QString waitmsg_;
};
