// The main window: holds the widgets, the loaded configuration and the per-port state the tab
// controllers attach; its slots only hand over to the controllers.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVector>
#include <functional>
#include <optional>

#include "config/config_host.h"
#include "config/wait_jobs.h"
#include "device/middleware_abi.h"
#include "production/mp_host.h"
#include "views/views_host.h"

class dlg_wait;

// Tab positions the shell relies on. The Disk Info and RDT Result tabs are always looked up by
// their page widgets, because the configuration tab may be absent.
struct TAB {
    enum : int { Tab_Mp = 0, Tab_Config = 1, Tab_DiskInfo = 2, Tab_RdtResult = 3 };
};

// The window implements the host interfaces the tab controllers see (ConfigHost, MpHost,
// ViewsHost) and runs their wait-dialog jobs (WaitJobRunner).
class MainWindow : public QMainWindow,
                   public ConfigHost,
                   public MpHost,
                   public ViewsHost,
                   public WaitJobRunner {
    Q_OBJECT
public:
    // Runs the start-up sequence: widget tree, administrator check, registry, device library,
    // tab controllers, restored size and selections, shortcuts. When a step ends the program,
    // StartupEnded() is true and StartupExitCode() is the exit code; nothing after it ran.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    bool StartupEnded() const { return exitCode_.has_value(); }
    int StartupExitCode() const { return exitCode_.value_or(0); }

    // What closing the window does, without the window: the selections stored, a disk job and the
    // workers of a run waited for (their results and reports handed in), Auto.dat removed in auto
    // mode. The close button does it; so does a lost display (app/close_on_signal.h).
    void FinishClose();

    // Test fixtures replace the administrator query (the production check is IsAdmin());
    // an empty function restores it.
    static void setAdminCheckForTests(std::function<bool()> check);
    // Test fixtures shorten the application timer's period (1000 ms) from the start: the start-up
    // scan's wait dialog closes at the timer's next tick, and a suite of hundreds of windows
    // would otherwise spend most of a second idle in each. 0 restores the period.
    static void setAppTimerPeriodForTests(int milliseconds);

    // Widgets are reached by the object names of the layout.
    template <typename T>
    T* widget(const char* objectName) const
    {
        return findChild<T*>(QLatin1String(objectName));
    }

    PRODUCTIONCONFIG ProductConfig{};
    QList<QPushButton*> listdisk;
    QTimer* AppRunTimer = nullptr;
    dlg_wait* waitdlg = nullptr;
    // Production tab: the port whose barcode is awaited, or -1. The resize rules follow it.
    int BarcodeIndex = -1;

    // Creates a wait dialog as the window's most recent one (waitdlg). The caller starts its job
    // and runs it modally; the application timer closes it.
    dlg_wait* CreateWaitDialog(const QString& message);

    // ---- the host interfaces ----
    QWidget* hostWindow() override { return this; }
    PRODUCTIONCONFIG& productConfig() override { return ProductConfig; }
    ConfigTabWidgets& configTab() override { return configTab_; }
    MpTabWidgets& mpTab() override { return mpTab_; }
    DiskInfoTabWidgets& diskInfoTab() override { return diskInfoTab_; }
    ResultTabWidgets& resultTab() override { return resultTab_; }
    WaitJobRunner& waitJobs() override { return *this; }
    void askLogin() override;
    void tabsChanged() override;
    void configEdited() override;
    // Tells the views the new configuration-load count and refreshes the production panel.
    void configurationLoaded() override;
    void setBarcodePort(int port) override { BarcodeIndex = port; }
    int barcodePort() override { return BarcodeIndex; }
    bool waitDialogOpen() override;
    // The configuration tab's list follows the production tab's.
    void selectConfiguration(int index) override;
    QString configurationFile() override;
    int runScanDisk(const QString& message) override;
    int runDiskResult(const QString& message, int port) override;

    // Selects a port (0 to 7) for the Disk Info and RDT Result tabs, or none (255).
    void MainWindow_SelectDisk(int selid);
    // Lays the widgets out again for the current window size.
    void UpdateLayout();
    // Shows the station's notices under the port panel as the board holds them now.
    void ShowNotices();
    // One tick of the application timer (connected to AppRunTimer).
    void AppRunTimer_Tick();

    // Return shortcut: the barcode handler while the barcode field is visible, else Start.
    void on_EnterKey_Press();
    // Time-outs of the production tab's result poll and auto-mode timers, connected by TAB_Mp.
    void on_mp_Timer_CheckResult();
    void on_mp_Timer_AutoMode();

public slots:
    void on_mp_comboconfig_currentIndexChanged(int index);
    void on_mp_combostate_currentIndexChanged(int index);
    void on_mp_btnscan_clicked();
    void on_mp_btnstart_clicked();
    void on_mp_btnkillfw_clicked();
    void on_mp_lineEdit_Barcode_returnPressed();
    void on_mp_checkBox_ForceBarcode_clicked(bool checked);
    void on_mp_btnerrlist_clicked();
    void on_cfg_btnsave_clicked();
    void on_cfg_btnsaveas_clicked();
    void on_cfg_btndefault_clicked();
    void on_cfg_btnnewcfg_clicked();
    void on_cfg_comboconfig_currentIndexChanged(int index);
    void on_bin_combogroup_currentIndexChanged(int index);
    void on_result_btnexport_clicked();
    void on_result_btnrefresh_clicked();
    void on_result_btnflashmap_clicked();
    void on_btnadmin_clicked();
    void on_listdisk0_clicked();
    void on_listdisk1_clicked();
    void on_listdisk2_clicked();
    void on_listdisk3_clicked();
    void on_listdisk4_clicked();
    void on_listdisk5_clicked();
    void on_listdisk6_clicked();
    void on_listdisk7_clicked();
    void on_tabWidget_tabBarClicked(int index);
    void on_tabWidget_currentChanged(int itab);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Startup();
    void EndStartup(int exitCode) { exitCode_ = exitCode; }
    void RestoreSelections();
    void RightClick(QWidget* target);
    void SaveSettings();

    std::optional<int> exitCode_;
    // The tabs' widgets, looked up once after the widget tree is built.
    ConfigTabWidgets configTab_;
    MpTabWidgets mpTab_;
    DiskInfoTabWidgets diskInfoTab_;
    ResultTabWidgets resultTab_;
};

// ---- rules of the window, as plain functions ----

// True when the port's entry of a disk list holds a device name.
bool PortHasDisk(const DISKLIST& list, int port);
// The first port 0 to 7 that holds a disk, or port 0 when none does.
int FirstPresentPort(const DISKLIST& list);
// Ports that receive the keep-alive at application-timer tick appRunSec, in port order: every
// 90th tick, each port that holds a disk; none while busy (a production run or a wait-dialog job).
QVector<int> KeepAlivePorts(int appRunSec, bool busy, const DISKLIST& list);
