// A throw-away station for GUI tests: a temporary program folder laid out like an installed
// station, a temporary registry store, scripted message-box answers and the real main window,
// offscreen. Link zentrova_testsupport (and zentrova_testsupport_main for a ready QApplication +
// GoogleTest main that runs offscreen).
//
//     StationFixture station;                          // folder, registry, boxes, admin check
//     station.addConfigFile("Line1.ini", "[ProductionConfig]\n...");
//     station.setRegistry("iUserLevel", 11);
//     MainWindow* w = station.makeWindow();            // start-up runs here; window shown offscreen
//     ...
//     station.closeWindow();                           // close event (registry writes), then delete
//     EXPECT_EQ(station.registryInt("iWidth"), 1024);
//     EXPECT_EQ(station.boxes().size(), 0);
//
// The station folder holds: Resource/ (ErrCodeList.ini and Style_White.qss from the source tree,
// libmiddleware.so from the build's station folder when it has been built), a minimal
// configuration "Line1.ini" (unless constructed with WithoutConfig), the configuration files
// added, and an empty firmware folder "FW". The simulated library's bench is Resource/bench.json
// of the station folder (ZENTROVA_BENCH); without one added, no disk is attached.
// ProgramInfo is reset on construction and on destruction; the program folder, resource base,
// registry and bench variables, message-box responder and administrator check are put back on
// destruction.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "util/msgbox.h"

class MainWindow;

class StationFixture {
public:
    enum Config { WithMinimalConfig, WithoutConfig };
    explicit StationFixture(Config config = WithMinimalConfig);
    ~StationFixture();

    // The text of the minimal configuration: project Tamber (SocID 7110), firmware folder "FW",
    // every other item at its default.
    static QString minimalConfig();
    StationFixture(const StationFixture&) = delete;
    StationFixture& operator=(const StationFixture&) = delete;

    // ---- the station folder ----
    QString folder() const;                        // the program folder
    QString path(const QString& relative) const;   // folder() + "/" + relative
    QString firmwareFolder() const;                // folder() + "/FW"
    // Writes a configuration file (or any file) into the program folder, CR LF line ends as given.
    void addConfigFile(const QString& name, const QString& text);
    // Writes a file relative to the program folder (sub-folders are created).
    void addFile(const QString& relative, const QByteArray& bytes);
    // Writes a file into Resource/.
    void addResourceFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& relative) const;

    // ---- the registry store (key SOFTWARE\Zentrova) ----
    QString registryFile() const;
    void setRegistry(const QString& name, int value);
    void setRegistry(const QString& name, const QString& value);
    int registryInt(const QString& name, int def = -1) const;
    QString registryText(const QString& name, const QString& def = QString()) const;
    // Value names as the store holds them (lower case), in file order. New values are appended,
    // so for a store that started empty this is the order of their first writes.
    QStringList registryNames() const;

    // ---- message boxes ----
    // Every box shown since construction (or since clearBoxes()).
    const QList<MsgBox::Shown>& boxes() const { return boxes_; }
    void clearBoxes() { boxes_.clear(); }
    // Answers for the next boxes, in order; when none is left the default answer is used:
    // Ok when offered, else No, else Cancel, else the first button offered.
    void scriptAnswers(const QList<QMessageBox::StandardButton>& answers);

    // ---- the window ----
    // Administrator rights as the start-up check sees them (default: granted).
    void setAdmin(bool admin);
    // Runs the start-up sequence; the window is shown offscreen unless show is false. Returns the
    // window even when start-up ended (check StartupEnded()); the fixture owns it.
    MainWindow* makeWindow(bool show = true);
    MainWindow* window() const { return window_.get(); }
    // Closes the window (its close event writes the registry) and deletes it.
    void closeWindow();
    // Deletes the window without a close event.
    void destroyWindow();

    // Runs the event loop until pred() is true or timeoutMs passes; returns pred().
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
    // Ends the next modal dialog (not a wait dialog) that appears within timeoutMs with result;
    // returns at once. Records the dialog's object name in lastClosedDialog().
    static void closeNextModal(int result = QDialog::Rejected, int timeoutMs = 5000);
    static QString lastClosedDialog();

private:
    QTemporaryDir dir_;
    QTemporaryDir registryDir_;
    QString previousFolder_;
    QByteArray previousRegistryEnv_;
    bool hadRegistryEnv_ = false;
    QByteArray previousBenchEnv_;
    bool hadBenchEnv_ = false;
    QList<MsgBox::Shown> boxes_;
    QList<QMessageBox::StandardButton> answers_;
    std::unique_ptr<MainWindow> window_;
};

// Records the texts the window's wait dialog shows while it is visible, each change once, polling
// every 5 ms from construction until stop() (or destruction).
//
//     WaitTextRecorder recorder(*w);
//     w->listdisk[3]->click();
//     recorder.stop();
//     EXPECT_TRUE(recorder.texts().contains("..."));
class WaitTextRecorder {
public:
    explicit WaitTextRecorder(MainWindow& window);
    void stop() { poll_.stop(); }
    const QStringList& texts() const { return seen_; }
    // The texts joined by '|', for failure messages.
    QString joined() const { return seen_.join(QLatin1Char('|')); }

private:
    QTimer poll_;
    QStringList seen_;
};
