// The wait dialog: a small frameless modal box shown while a device job runs on a thread of its
// own. The dialog does not watch its job: the job publishes a text and a finish flag in two
// process-wide fields, and the main window's one-second timer copies the text into the most
// recent dialog and closes it (result 1) once the flag is set.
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
#include <thread>

class QLabel;
class MainWindow;

class dlg_wait : public QDialog {
    Q_OBJECT
public:
    // Sets waitmsg to the message and finishjob to 0.
    explicit dlg_wait(const QString& message, QWidget* parent = nullptr);
    // Waits for a job that is still running.
    ~dlg_wait() override;

    // ---- the two fields shared by the whole process ----
    // The text the dialog should show now; written by the job thread, read by the timer tick.
    static void setWaitMsg(const QString& text);
    static QString waitMsg();
    // 1 when the current job has finished; 0 otherwise.
    static std::atomic<int> finishjob;

    // Scan job: midGetDiskList(ProgramInfo.DiskList, ProjectCode, iFixPort), then finishjob = 1.
    void waitScanDisk(MainWindow& w);
    // Disk-result job for a port: reads everything the views show about the disk, publishing
    // " ( 10%)" ... " (100%)" after the base text, then finishjob = 1.
    void waitDiskResult(MainWindow& w, int port);

    // The message label (the timer tick writes waitmsg into it).
    void setMessage(const QString& text);
    QString message() const;
    QString baseText() const { return base_; }

    // True while the job thread has not returned.
    bool jobRunning() const { return jobActive_.load(); }
    // Waits for the job thread to return (no-op without a job).
    void joinJob();

    // Does nothing: only the application timer ends the dialog, once its job has finished.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startJob(std::function<void()> job);

    QLabel* logo_ = nullptr;
    QLabel* label_ = nullptr;
    QString base_;
    std::thread job_;
    std::atomic<bool> jobActive_{false};

    static QMutex msgLock_;
    static QString waitmsg_;
};

// The body of the disk-result job for one port, run on the job thread. base is the text the
// dialog was created with. Ends by setting dlg_wait::finishjob to 1.
void dlg_wait_DiskResultJob(int port, const QString& base);
