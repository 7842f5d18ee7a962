// MainWindow: disk selection, tab changes, the application timer, and the window's mouse, key,
// resize and close handling.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "config/dlg_portmap_ctl.h"
#include "config/tab_config.h"
#include "device/middle_io.h"
#include "production/auto_file.h"
#include "production/tab_mp.h"
#include "device/port_guard.h"
#include "util/msgbox.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"
#include "views/tab_views.h"

// ---- rules ----

bool PortHasDisk(const DISKLIST& list, int port)
{
    return port >= 0 && port < MaxPorts && list.DiskInfo[port].PhysicalDrvName[0] != u'\0';
}

int FirstPresentPort(const DISKLIST& list)
{
    for (int port = 0; port < MaxPorts; ++port)
        if (PortHasDisk(list, port))
            return port;
    return 0;
}

QVector<int> KeepAlivePorts(int appRunSec, bool busy, const DISKLIST& list)
{
    QVector<int> ports;
    if (appRunSec % 90 != 0 || busy)
        return ports;
    for (int port = 0; port < MaxPorts; ++port)
        if (PortHasDisk(list, port))
            ports.append(port);
    return ports;
}

// ---- disk selection and tab changes ----

void MainWindow::MainWindow_SelectDisk(int selid)
{
    auto* tabs = widget<QTabWidget>("tabWidget");
    if (ProgramInfo.Thread_Running) {
        tabs->setCurrentWidget(widget<QWidget>("tab_mp"));
        return;
    }
    ProgramInfo.iDiskId = selid;

    for (int port = 0; port < listdisk.size(); ++port) {
        QPushButton* b = listdisk[port];
        b->setProperty("sel", (port == selid || selid == NoPort) ? "1" : "0");
        b->style()->unpolish(b);
        b->style()->polish(b);
        b->update();
    }
    update();

    if (!ProgramInfo.mutexChangeDiskTab) {
        ProgramInfo.mutexChangeDiskTab = true;
        const int info = tabs->indexOf(widget<QWidget>("tab_info"));
        if (tabs->currentIndex() < info)
            tabs->setCurrentIndex(info);
        ProgramInfo.mutexChangeDiskTab = false;
    }

    if (selid != NoPort) {
        dlg_wait* dlg = CreateWaitDialog(QStringLiteral("Wait disk response data ..."));
        dlg->waitDiskResult(*this, selid);
        dlg->exec();
        TAB_DiskInfo::diskinfo_GetDiskInfo(*this, selid);
        TAB_Result::GetRDTresult(*this, selid);
    }
}

void MainWindow::on_tabWidget_currentChanged(int itab)
{
    auto* tabs = widget<QTabWidget>("tabWidget");
    if (ProgramInfo.Thread_Running) {
        tabs->setCurrentWidget(widget<QWidget>("tab_mp"));
        return;
    }

    if (ProgramInfo.cfg_changed && itab != TAB::Tab_Config && ProgramInfo.iUserLevel != USER::Operator) {
        if (MsgBox::question(this, QStringLiteral("Config changed, do you want save it?")) == QMessageBox::Yes) {
            const QString file = widget<QComboBox>("cfg_comboconfig")->currentText();
            // A refused or failed save goes back to the editor, which still holds the edits; the
            // nested change has recorded the configuration tab as the current one, so this change
            // must not go on to select disks or overwrite it.
            if (!TAB_Config::CheckLimit(*this) || !TAB_Config::SaveConfig(*this, Getfullpath(QString(), file))) {
                tabs->setCurrentWidget(widget<QWidget>("tab_config"));
                return;
            }
        } else {
            TAB_Config::LoadConfig(*this);
        }
    }

    if (!ProgramInfo.mutexChangeDiskTab) {
        ProgramInfo.mutexChangeDiskTab = true;
        const int info = tabs->indexOf(widget<QWidget>("tab_info"));
        const int result = tabs->indexOf(widget<QWidget>("tab_result"));
        const bool diskView = (itab == info || itab == result);
        if (!diskView && ProgramInfo.iDiskId != NoPort)
            MainWindow_SelectDisk(NoPort);
        else if (diskView && ProgramInfo.iDiskId == NoPort)
            MainWindow_SelectDisk(FirstPresentPort(ProgramInfo.DiskList));
        ProgramInfo.mutexChangeDiskTab = false;
    }

    ProgramInfo.currentTab = itab;
}

// ---- application timer ----

void MainWindow::AppRunTimer_Tick()
{
    ++ProgramInfo.iAppRunSec;
    try {
        auto* tabs = widget<QTabWidget>("tabWidget");
        if (width() < tabs->width() || height() < tabs->height())
            resize(width() + 1, height() + 1);

        // Before the first wait dialog there is nothing to update; the keep-alive below still
        // runs, so disks on an auto-mode station (which starts without a scan) stay awake.
        if (waitdlg) {
            waitdlg->setMessage(dlg_wait::waitMsg());
            int finished = 1;
            if (dlg_wait::finishjob.compare_exchange_strong(finished, 0))
                waitdlg->done(1);
        }

        // The shift's totals grow as workers record their results, which may be after the run's end.
        TAB_Mp::UiControl_ShowRunSummary(*this);

        // A wait-dialog job may be rewriting the disk list and talking to the same ports: the
        // keep-alive waits for a tick without one.
        const bool busy = ProgramInfo.Thread_Running || (waitdlg && waitdlg->jobRunning());
        for (int port : KeepAlivePorts(ProgramInfo.iAppRunSec, busy, ProgramInfo.DiskList)) {
            // A job given up may still be talking to the port: it keeps the port to itself.
            const PortGuard guard = PortGuard::claim(port);
            if (guard.owns())
                midPowerKeep(port, Utf16Field(ProgramInfo.DiskList.DiskInfo[port].PhysicalDrvName));
        }
    } catch (...) {
        // A failing tick ends that tick only.
    }
}

// ---- mouse, keys, resize, close ----

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        RightClick(qobject_cast<QWidget*>(watched));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::RightClick(QWidget* target)
{
    if (!target || ProgramInfo.iUserLevel <= USER::Operator || ProgramInfo.Thread_Running)
        return;
    if (listdisk.contains(qobject_cast<QPushButton*>(target))) {
        dlg_portmap dialog(this);
        dialog.exec();
        return;
    }
    if (target->objectName() == QLatin1String("main_labelWO")) {
        widget<QTabWidget>("tabWidget")->setCurrentIndex(TAB::Tab_Config);
        // The editor lives in the table of the "Config Setting" page, so that page is shown too.
        if (auto* pages = widget<QTabWidget>("tabWidget_ProductConfig"))
            pages->setCurrentWidget(widget<QWidget>("tab_productconfig_config"));
        if (auto* table = widget<QTableWidget>("cfg_tablewidget"))
            table->scrollToTop();
        // A cell editor that was scrolled out of view is shown again only when the table lays
        // itself out after this event; the focus follows then.
        QPointer<QWidget> editor = ProgramInfo.work_order_editbox;
        QTimer::singleShot(0, this, [editor] {
            if (!editor)
                return;
            editor->setFocus();
            if (auto* line = qobject_cast<QLineEdit*>(editor.data()))
                line->selectAll();
            else if (auto* combo = qobject_cast<QComboBox*>(editor.data()); combo && combo->lineEdit())
                combo->lineEdit()->selectAll();
        });
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    UpdateLayout();
}

void MainWindow::SaveSettings()
{
    const QString key = QLatin1String(RegKey);
    Reg_SetItem(key, QStringLiteral("iConfig"), widget<QComboBox>("mp_comboconfig")->currentIndex());
    Reg_SetItem(key, QStringLiteral("ConfigFile"), widget<QComboBox>("mp_comboconfig")->currentText());
    Reg_SetItem(key, QStringLiteral("iState"), widget<QComboBox>("mp_combostate")->currentData().toInt());
    Reg_SetItem(key, QStringLiteral("bForceBarcode"), widget<QCheckBox>("mp_checkBox_ForceBarcode")->isChecked());
    Reg_SetItem(key, QStringLiteral("isMaximized"), isMaximized());
    if (!isMaximized()) {
        Reg_SetItem(key, QStringLiteral("iWidth"), width());
        Reg_SetItem(key, QStringLiteral("iHeight"), height());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    FinishClose();
    event->accept();
}

void MainWindow::FinishClose()
{
    if (!StartupEnded())
        SaveSettings();
    // A job still reading the disks must return before the window goes away, and the workers of a
    // run hand in their results and reports.
    if (waitdlg)
        waitdlg->joinJob();
    TAB_Mp::JoinWorkers(*this);
    // Last: the end of a run that was still going writes END into the file.
    if (!StartupEnded() && ProgramInfo.AutoMode == 1)
        AutoFile::Remove(AutoFile::AutoModeIni());
}
