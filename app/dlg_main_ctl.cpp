// MainWindow: start-up sequence and the slots that hand over to the tab controllers.
#include "app/dlg_main_ctl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QTime>
#include <QWindow>
#include <cstring>

#include "app/dlg_main_ui.h"
#include "app/dlg_passwd_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "app/notice_strip.h"
#include "config/tab_config.h"
#include "device/dlg_errlist_ctl.h"
#include "device/middle_io.h"
#include "production/tab_mp.h"
#include "records/station_records.h"
#include "util/msgbox.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"
#include "views/dlg_flashmap_ctl.h"
#include "views/result_data.h"
#include "views/tab_views.h"

namespace {
std::function<bool()>& AdminCheck()
{
    static std::function<bool()> check;
    return check;
}

// The board calls this on the thread that raised the notice. It only posts to the application
// object, which outlives every window, and there every station window repaints its strip: no
// thread ever holds a pointer to a window that may be gone.
void NoticesChanged()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<MainWindow*>(top))
                    window->ShowNotices();
        }, Qt::QueuedConnection);
}
}  // namespace

void MainWindow::setAdminCheckForTests(std::function<bool()> check)
{
    AdminCheck() = std::move(check);
}

namespace {
int g_appTimerPeriodMs = 1000;
}

void MainWindow::setAppTimerPeriodForTests(int milliseconds)
{
    g_appTimerPeriodMs = milliseconds > 0 ? milliseconds : 1000;
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    Startup();
}

MainWindow::~MainWindow()
{
    if (AppRunTimer)
        AppRunTimer->stop();
    // Wait dialogs are children; deleting them here (not in ~QWidget) joins their job threads
    // while the window's members still exist.
    for (dlg_wait* dlg : findChildren<dlg_wait*>(QString(), Qt::FindDirectChildrenOnly))
        delete dlg;
    waitdlg = nullptr;
    TAB_Mp::JoinWorkers(*this);
}

void MainWindow::Startup()
{
    // Widget tree, theme and icon; the slots are bound by object name.
    MainUi::Build(this);
    LoadUI_QSS(this);
    MainUi::FitTextWidths(this);
    LoadUI_ICON(this);
    for (int port = 0; port < MaxPorts; ++port) {
        auto* b = findChild<QPushButton*>(QStringLiteral("listdisk%1").arg(port));
        listdisk.append(b);
        b->installEventFilter(this);
    }
    widget<QLabel>("main_labelWO")->installEventFilter(this);
    QMetaObject::connectSlotsByName(this);
    configTab_.find(this);
    mpTab_.find(this);
    diskInfoTab_.find(this);
    resultTab_.find(this);
    StationNotices::SetChangedCallback(NoticesChanged);

    // An ordinary top-level window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(1024, 700);
    setWindowTitle(QLatin1String(Project_Title));

    std::memset(&ProductConfig, 0, sizeof(ProductConfig));

    const bool admin = AdminCheck() ? AdminCheck()() : IsAdmin();
    if (!admin) {
        MsgBox::warning(this, QStringLiteral("Please run by administrator authority"));
        EndStartup(0);
        return;
    }

    AppRunTimer = new QTimer(this);
    AppRunTimer->setObjectName(QStringLiteral("AppRunTimer"));
    connect(AppRunTimer, &QTimer::timeout, this, &MainWindow::AppRunTimer_Tick);
    AppRunTimer->start(g_appTimerPeriodMs);

    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("tab_mp"));

    // Only the three levels exist; any other stored number must not open a tool, so it counts
    // as unreadable and gives the default.
    const int level = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("iUserLevel"), int(USER::Operator));
    const bool known = level == USER::Operator || level == USER::Engineer || level == USER::Administrator;
    ProgramInfo.iUserLevel = known ? level : int(USER::Operator);
    ProgramInfo.iFixPort = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("iFixPort"), 0);

    ProgramInfo.InitTime = QTime::currentTime().toString(QStringLiteral("HHmmss"));
    ProgramInfo.MAC = Platform::macAddress();

    QString loadError;
    if (!midinitial(&loadError)) {
        // Without the device library nothing can run: say which file and why, then stop.
        if (loadError.isEmpty())
            loadError = QStringLiteral("Cannot load %1").arg(ResourceFile(midLibraryFileOf(midLibraryChoice())));
        MsgBox::critical(this, loadError);
        EndStartup(1);
        return;
    }

    if (!TAB_Config::Init(*this)) {
        EndStartup(0);
        return;
    }
    TAB_Mp::Init(*this);
    TAB_DiskInfo::Init(*this);
    TAB_Result::Init(*this);

    ProgramInfo.currentTab = TAB::Tab_Mp;

    const int width = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("iWidth"), 1024);
    const int height = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("iHeight"), 700);
    resize(width, height);
    // The start-up scan's modal wait dialog has already created the native window; a hidden
    // window passes a resize on only when shown, after a stored maximised state has taken the
    // old size as the one to come back to.
    if (QWindow* handle = windowHandle())
        handle->resize(size());
    UpdateLayout();
    if (Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("isMaximized"), 0) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);

    RestoreSelections();

    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enter->setObjectName(QStringLiteral("shortcut_Return"));
    connect(enter, &QShortcut::activated, this, &MainWindow::on_EnterKey_Press);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setObjectName(QStringLiteral("shortcut_Space"));
    connect(space, &QShortcut::activated, this, &MainWindow::on_mp_btnscan_clicked);

    if (!ProgramInfo.AutoCfg.isEmpty()) {
        auto* configs = widget<QComboBox>("mp_comboconfig");
        configs->setCurrentIndex(GetIndexByMediaData(configs, ProgramInfo.AutoCfg));
        ProgramInfo.AutoCfg.clear();
    }
    TAB_Mp::UiControl_ShowRunSummary(*this);
    ShowNotices();
}

void MainWindow::RestoreSelections()
{
    auto* configs = widget<QComboBox>("mp_comboconfig");
    // By file name first: a file added to or taken from the folder moves the positions, and the
    // line would run another product. The position is for a store written before names were kept.
    const QString name = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("ConfigFile"), QString());
    int config = name.isEmpty() ? -1 : configs->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (config < 0)
        config = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("iConfig"), 0);
    if (config >= 0 && config < configs->count())
        configs->setCurrentIndex(config);
    auto* states = widget<QComboBox>("mp_combostate");
    const int state = Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("iState"), 0);
    states->setCurrentIndex(GetIndexByMediaData(states, state));
}

dlg_wait* MainWindow::CreateWaitDialog(const QString& message)
{
    // The previous dialog has normally closed; one still on screen (a timer-driven job started
    // inside another job's modal loop) is left to the window's destruction.
    if (waitdlg && !waitdlg->isVisible()) {
        waitdlg->joinJob();
        delete waitdlg;
    }
    waitdlg = new dlg_wait(message, this);
    return waitdlg;
}

int MainWindow::runScanDisk(const QString& message)
{
    dlg_wait* dlg = CreateWaitDialog(message);
    dlg->waitScanDisk(*this);
    return dlg->exec();
}

bool MainWindow::waitDialogOpen()
{
    return waitdlg && waitdlg->isVisible();
}

int MainWindow::runDiskResult(const QString& message, int port)
{
    dlg_wait* dlg = CreateWaitDialog(message);
    dlg->waitDiskResult(*this, port);
    return dlg->exec();
}

void MainWindow::askLogin()
{
    dlg_passwd login(this);
    login.exec();
}

void MainWindow::tabsChanged()
{
    auto* wo = widget<QLabel>("main_labelWO");
    auto* tabs = widget<QTabWidget>("tabWidget");
    if (wo && tabs)
        wo->resize(MainUi::WorkOrderLabelWidth(width(), tabs->count()), 16);
}

void MainWindow::configEdited()
{
    ProgramInfo.cfg_changed = true;
}

void MainWindow::configurationLoaded()
{
    SetConfigLoadGeneration(TAB_Config::LoadCount());
    TAB_Mp::UiControl_UpdateDiskInfo(*this);
    // Records an earlier run left in a journal go out now, not with the next run's first record.
    StationRecordsResume();
}

QString MainWindow::configurationFile()
{
    return TAB_Config::SelectedConfigFile(*this);
}

void MainWindow::selectConfiguration(int index)
{
    if (auto* cfg = widget<QComboBox>("cfg_comboconfig"))
        cfg->setCurrentIndex(index);
}

void MainWindow::UpdateLayout()
{
    MainUi::Relayout(this, width(), height(), BarcodeIndex);
    // The strip's lines are cut to the width, and how many notice lines fit depends on the height.
    TAB_Mp::UiControl_ShowRunSummary(*this);
    ShowNotices();
}

void MainWindow::ShowNotices()
{
    NoticeStrip::Show(this);
}

// ---- slots that only hand over ----

void MainWindow::on_mp_comboconfig_currentIndexChanged(int index)
{
    TAB_Mp::mp_comboconfig_currentIndexChanged(*this, index);
}

void MainWindow::on_mp_combostate_currentIndexChanged(int index)
{
    TAB_Mp::mp_combostate_currentIndexChanged(*this, index);
}

void MainWindow::on_mp_btnscan_clicked()
{
    if (ProgramInfo.currentTab == TAB::Tab_Mp)
        TAB_Mp::mp_btnscan_clicked(*this);
}

void MainWindow::on_mp_btnstart_clicked()
{
    if (ProgramInfo.currentTab == TAB::Tab_Mp && TAB_Config::CheckLimit(*this))
        TAB_Mp::mp_btnstart_clicked(*this);
}

void MainWindow::on_EnterKey_Press()
{
    if (widget<QLineEdit>("mp_lineEdit_Barcode")->isVisibleTo(this))
        on_mp_lineEdit_Barcode_returnPressed();
    else if (widget<QPushButton>("mp_btnstart")->isEnabled())
        on_mp_btnstart_clicked();
}

void MainWindow::on_mp_btnkillfw_clicked()
{
    TAB_Mp::mp_btnkillfw_clicked(*this);
}

void MainWindow::on_mp_lineEdit_Barcode_returnPressed()
{
    TAB_Mp::mp_lineEdit_Barcode_returnPressed(*this);
}

void MainWindow::on_mp_checkBox_ForceBarcode_clicked(bool checked)
{
    TAB_Mp::mp_checkBox_ForceBarcode_clicked(*this, checked);
}

void MainWindow::on_mp_Timer_CheckResult()
{
    TAB_Mp::mp_Timer_CheckResult(*this);
}

void MainWindow::on_mp_Timer_AutoMode()
{
    TAB_Mp::mp_Timer_AutoMode(*this);
}

void MainWindow::on_mp_btnerrlist_clicked()
{
    dlg_errlist dialog(this);
    dialog.exec();
}

void MainWindow::on_cfg_btnsave_clicked()
{
    TAB_Config::cfg_btnsave_clicked(*this);
}

void MainWindow::on_cfg_btnsaveas_clicked()
{
    TAB_Config::cfg_btnsaveas_clicked(*this);
}

void MainWindow::on_cfg_btndefault_clicked()
{
    TAB_Config::cfg_btndefault_clicked(*this);
}

void MainWindow::on_cfg_btnnewcfg_clicked()
{
    TAB_Config::cfg_btnnewcfg_clicked(*this);
}

void MainWindow::on_cfg_comboconfig_currentIndexChanged(int index)
{
    TAB_Config::cfg_comboconfig_currentIndexChanged(*this, index);
}

void MainWindow::on_bin_combogroup_currentIndexChanged(int index)
{
    ProgramInfo.cfg_changed = true;
    TAB_Config_BinLevel::bin_combogroup_currentIndexChanged(*this, index);
}

void MainWindow::on_result_btnexport_clicked()
{
    TAB_Result::result_btnexport_clicked(*this);
}

void MainWindow::on_result_btnrefresh_clicked()
{
    TAB_Result::result_btnrefresh_clicked(*this);
}

void MainWindow::on_result_btnflashmap_clicked()
{
    dlg_flashmap dialog(this);
    dialog.exec();
}

void MainWindow::on_btnadmin_clicked()
{
    dlg_passwd dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("tab_mp"));
        TAB_Config::LoadConfig(*this);
    }
}

void MainWindow::on_listdisk0_clicked() { MainWindow_SelectDisk(0); }
void MainWindow::on_listdisk1_clicked() { MainWindow_SelectDisk(1); }
void MainWindow::on_listdisk2_clicked() { MainWindow_SelectDisk(2); }
void MainWindow::on_listdisk3_clicked() { MainWindow_SelectDisk(3); }
void MainWindow::on_listdisk4_clicked() { MainWindow_SelectDisk(4); }
void MainWindow::on_listdisk5_clicked() { MainWindow_SelectDisk(5); }
void MainWindow::on_listdisk6_clicked() { MainWindow_SelectDisk(6); }
void MainWindow::on_listdisk7_clicked() { MainWindow_SelectDisk(7); }

void MainWindow::on_tabWidget_tabBarClicked(int) {}
