// What the production tab's controllers see of the station window: the tab's widgets, the loaded
// configuration, the wait dialog, and requests the window carries out. MainWindow implements
// MpHost; nothing here knows the window.
#pragma once

#include <QList>
#include <QString>

#include "config/wait_jobs.h"
#include "device/middleware_abi.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// The production tab's widgets, found once by object name. The lists hold one entry per port.
struct MpTabWidgets {
    QComboBox* configs = nullptr;         // mp_comboconfig
    QComboBox* states = nullptr;          // mp_combostate
    QCheckBox* forceBarcode = nullptr;    // mp_checkBox_ForceBarcode
    QLineEdit* barcode = nullptr;         // mp_lineEdit_Barcode
    QPushButton* start = nullptr;         // mp_btnstart
    QPushButton* killFw = nullptr;        // mp_btnkillfw
    QPushButton* scan = nullptr;          // mp_btnscan
    QWidget* admin = nullptr;             // btnadmin: the user-level button, locked during a run
    QLabel* summary = nullptr;            // mp_summary: the run summary under the port panel
    QList<QPushButton*> ports;            // listdiskN: the port buttons
    QList<QLabel*> diskInfo;              // mp_diskinfo_N
    QList<QLabel*> stateTitle;            // mp_statetitle_N
    QList<QLabel*> status;                // mp_status_N
    QList<QProgressBar*> progress;        // mp_progressBar_N
    QList<QLabel*> option;                // mp_option_N

    // Looks every widget up under window, once.
    void find(QWidget* window);
};

class MpHost {
public:
    // The window: parent of the tab's state object, dialogs and message boxes.
    virtual QWidget* hostWindow() = 0;
    // The loaded configuration's record.
    virtual PRODUCTIONCONFIG& productConfig() = 0;
    virtual MpTabWidgets& mpTab() = 0;
    virtual WaitJobRunner& waitJobs() = 0;
    // The port whose barcode is awaited (0 to 7), or -1; the window's layout places the field.
    virtual void setBarcodePort(int port) = 0;
    virtual int barcodePort() = 0;
    // Whether a wait dialog is on screen (its job may be scanning or reading the disks).
    virtual bool waitDialogOpen() = 0;
    // The production tab's configuration list changed: the configuration tab's list follows.
    virtual void selectConfiguration(int index) = 0;
    // Path of the loaded configuration's file ("" when none): a run records its serial range there.
    virtual QString configurationFile() = 0;

protected:
    ~MpHost() = default;
};
