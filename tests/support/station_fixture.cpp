/*
 * Builds a disposable station for GUI tests. The constructor saves the program folder and the
 * registry and bench variables, points them at two temporary folders, copies resource files in,
 * resets process-wide station state, and installs a message-box responder and MainWindow test
 * hooks. The destructor deletes the window first and then restores each of those. Between the two,
 * tests write files and registry values, build the window with makeWindow, and drive dialogs
 * through the static waitFor and closeNextModal helpers, which poll the Qt event loop. The
 * responder lambda captures this and shares boxes_ and answers_ with the test, so no box may be
 * shown after the fixture is gone.
 */
#include "station_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "util/platform.h"
#include "records/station_records.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace {

// A function-local static lets the static closeNextModal and lastClosedDialog share one name
// without a member. It is process-wide, so each new closeNextModal clears what the previous one
// recorded.
QString& LastClosed()
{
    static QString name;
    return name;
}

// Returns false and leaves target untouched when the source is absent, as libmiddleware.so is
// until it has been built. Otherwise target is removed first because QFile::copy does not
// overwrite an existing file.
bool CopyInto(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(source))
        return false;
    QFile::remove(target);
    return QFile::copy(source, target);
}

}  // namespace

StationFixture::StationFixture(Config config)
{
    // Saved before anything changes so the destructor can restore them. hadRegistryEnv_ keeps
    // apart an unset variable and one set to an empty value.
    previousFolder_ = Platform::programFolder();
    hadRegistryEnv_ = qEnvironmentVariableIsSet("ZENTROVA_REGISTRY");
    previousRegistryEnv_ = qgetenv("ZENTROVA_REGISTRY");
    // registryDir_ is a member, so it already exists when this body runs and the path is valid.
    // This value overrides the one the test main set, for the fixture's lifetime only.
    qputenv("ZENTROVA_REGISTRY", registryFile().toLocal8Bit());
    hadBenchEnv_ = qEnvironmentVariableIsSet("ZENTROVA_BENCH");
    previousBenchEnv_ = qgetenv("ZENTROVA_BENCH");
    // Only the path is set here; the file is not created, so no bench exists until a test adds
    // Resource/bench.json.
    qputenv("ZENTROVA_BENCH", path(QStringLiteral("Resource/bench.json")).toLocal8Bit());

    QDir station(dir_.path());
    station.mkpath(QStringLiteral("Resource"));
    station.mkpath(QStringLiteral("FW"));
    // The two macros are string literals joined at compile time. The copy results are ignored, so
    // a missing source simply leaves that file absent from the station.
    const QString sources = QStringLiteral(ZENTROVA_SOURCE_DIR "/resources/");
    const QString built = QStringLiteral(ZENTROVA_STATION_RESOURCE_DIR "/");
    CopyInto(sources + QStringLiteral("ErrCodeList.ini"), path(QStringLiteral("Resource/ErrCodeList.ini")));
    CopyInto(sources + QStringLiteral("Style_White.qss"), path(QStringLiteral("Resource/Style_White.qss")));
    CopyInto(built + QStringLiteral("libmiddleware.so"), path(QStringLiteral("Resource/libmiddleware.so")));
    if (config == WithMinimalConfig)
        addConfigFile(QStringLiteral("Line1.ini"), minimalConfig());

    // The folder is switched only after its files exist. Resource base, ProgramInfo, notices,
    // tally and finishjob are then reset, so a window built later sees this station and nothing
    // left by an earlier test.
    Platform::setProgramFolder(dir_.path());
    SetResourceBase(QString());
    ProgramInfo.reset();
    // A station starts with no notice and an empty shift.
    StationNotices::Reset();
    ResetStationShiftTally();
    dlg_wait::finishjob = 0;

    // Records every box, then answers from the script in order. With the script used up it picks
    // Ok, then No, then Cancel, whichever the box offers first. For example, a Yes|No question
    // gets No, while a box offering only Yes reaches the bit scan below and gets Yes.
    MsgBox::setResponder([this](const MsgBox::Shown& box) {
        boxes_.append(box);
        if (!answers_.isEmpty())
            return answers_.takeFirst();
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel})
            if (box.buttons.testFlag(b))
                return b;
        // Walks single-bit flags upward from FirstButton, so the offered button with the smallest
        // enum value wins. A box with no buttons falls through to NoButton.
        for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
            if (box.buttons & bit)
                return QMessageBox::StandardButton(bit);
        return QMessageBox::NoButton;
    });
    MainWindow::setAdminCheckForTests([] { return true; });
    // Every fixture sets this period once its window is open; from the start, the start-up
    // scan does not wait most of a second for the tick that closes its wait dialog.
    MainWindow::setAppTimerPeriodForTests(20);
}

StationFixture::~StationFixture()
{
    // The window is deleted before the hooks and global state it may use are reset. It gets no
    // close event, so its close-time registry writes do not happen here.
    destroyWindow();
    MainWindow::setAdminCheckForTests({});
    MainWindow::setAppTimerPeriodForTests(0);
    MsgBox::clearResponder();
    ProgramInfo.reset();
    StationNotices::Reset();
    ResetStationShiftTally();
    CloseDebugLog();
    SetResourceBase(QString());
    Platform::setProgramFolder(previousFolder_);
    if (hadRegistryEnv_)
        qputenv("ZENTROVA_REGISTRY", previousRegistryEnv_);
    else
        qunsetenv("ZENTROVA_REGISTRY");
    if (hadBenchEnv_)
        qputenv("ZENTROVA_BENCH", previousBenchEnv_);
    else
        qunsetenv("ZENTROVA_BENCH");
}

// CR LF line ends and a closing empty line, the same shape the INI writer produces for one
// section.
QString StationFixture::minimalConfig()
{
    return QStringLiteral(
        "[ProductionConfig]\r\n"
        "projectcode = 1\r\n"
        "socid = 7110\r\n"
        "fw_folder = FW\r\n"
        "\r\n");
}

QString StationFixture::folder() const
{
    return dir_.path();
}

QString StationFixture::path(const QString& relative) const
{
    return dir_.filePath(relative);
}

QString StationFixture::firmwareFolder() const
{
    return path(QStringLiteral("FW"));
}

// Missing parent folders are created first. If the open fails, nothing is written, no error is
// reported and any earlier content stays; Truncate replaces a longer old file completely.
void StationFixture::addFile(const QString& relative, const QByteArray& bytes)
{
    const QString target = path(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void StationFixture::addConfigFile(const QString& name, const QString& text)
{
    addFile(name, text.toLocal8Bit());
}

void StationFixture::addResourceFile(const QString& name, const QByteArray& bytes)
{
    addFile(QStringLiteral("Resource/") + name, bytes);
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray StationFixture::readFile(const QString& relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString StationFixture::registryFile() const
{
    return registryDir_.filePath(QStringLiteral("registry.ini"));
}

// Both setters and readers go through the registry functions with RegKey, so they hit the store
// named by the variable the constructor set, which is registryFile().
void StationFixture::setRegistry(const QString& name, int value)
{
    Reg_SetItem(QLatin1String(RegKey), name, value);
}

void StationFixture::setRegistry(const QString& name, const QString& value)
{
    Reg_SetItem(QLatin1String(RegKey), name, value);
}

int StationFixture::registryInt(const QString& name, int def) const
{
    return Reg_ReadItem(QLatin1String(RegKey), name, def);
}

QString StationFixture::registryText(const QString& name, const QString& def) const
{
    return Reg_ReadItem(QLatin1String(RegKey), name, def);
}

// Reads the store file directly as INI, with RegKey as the section name. The result of
// Ini_ListItem is ignored; a missing store or section gives an empty list.
QStringList StationFixture::registryNames() const
{
    IniItems items;
    Ini_ListItem(QLatin1String(RegKey), registryFile(), &items);
    QStringList names;
    for (const auto& item : items)
        names << item.first;
    return names;
}

void StationFixture::scriptAnswers(const QList<QMessageBox::StandardButton>& answers)
{
    answers_ = answers;
}

void StationFixture::setAdmin(bool admin)
{
    MainWindow::setAdminCheckForTests([admin] { return admin; });
}

// Any earlier window is deleted first, without a close event. Start-up runs inside the MainWindow
// constructor, so a window whose start-up already ended is returned unshown. One processEvents
// round lets show and the first layout happen before the test goes on.
MainWindow* StationFixture::makeWindow(bool show)
{
    destroyWindow();
    window_ = std::make_unique<MainWindow>();
    if (show && !window_->StartupEnded()) {
        window_->show();
        QApplication::processEvents();
    }
    return window_.get();
}

// close() delivers the close event whose handler writes the registry. processEvents runs anything
// that handler posted before reset deletes the window. With no window this does nothing.
void StationFixture::closeWindow()
{
    if (!window_)
        return;
    window_->close();
    QApplication::processEvents();
    window_.reset();
}

void StationFixture::destroyWindow()
{
    window_.reset();
}

// pred is tested before the clock, so a predicate that is already true returns at once without
// processing events. Each round processes events for at most 10 ms, so the real wait can exceed
// timeoutMs by one round plus pred's own time.
bool StationFixture::waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Must be called before the code that opens the dialog, because exec blocks the test. The
// parentless timer keeps firing inside the dialog's nested event loop and ends it from there.
void StationFixture::closeNextModal(int result, int timeoutMs)
{
    LastClosed().clear();
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    // The lambda owns the two raw pointers. It deletes clock and schedules poll for deletion on
    // the tick that ends the polling, by close or by expiry.
    QObject::connect(poll, &QTimer::timeout, [poll, clock, result, timeoutMs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool expired = clock->elapsed() > timeoutMs;
        // A visible wait dialog is passed over and polling continues until another modal dialog is
        // active or time runs out. On expiry nothing is closed and lastClosedDialog() stays empty.
        if ((dialog && dialog->objectName() != QLatin1String("dlg_wait")) || expired) {
            if (dialog && !expired) {
                LastClosed() = dialog->objectName().isEmpty() ? QLatin1String(dialog->metaObject()->className())
                                                              : dialog->objectName();
                // done(result) makes exec return result; with the default, QDialog::Rejected, that
                // is 0.
                dialog->done(result);
            }
            poll->stop();
            // deleteLater rather than delete, because this code runs inside poll's own timeout
            // signal.
            poll->deleteLater();
            delete clock;
        }
    });
    poll->start(10);
}

QString StationFixture::lastClosedDialog()
{
    return LastClosed();
}

WaitTextRecorder::WaitTextRecorder(MainWindow& window)
{
    // window is captured by reference and read on every tick, so it must outlive the polling,
    // which ends with stop() or destruction of poll_. A text is added only when it differs from
    // the last one recorded: A, B, A gives three entries, and one text held over many ticks gives
    // one. A text shown for less than a tick can be missed.
    QObject::connect(&poll_, &QTimer::timeout, [this, &window] {
        dlg_wait* dlg = window.waitdlg;
        if (dlg && dlg->isVisible() && (seen_.isEmpty() || seen_.last() != dlg->message()))
            seen_ << dlg->message();
    });
    poll_.start(5);
}
