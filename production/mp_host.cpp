/*
 * Fills MpTabWidgets by looking up the production tab's widgets under a window by object name. The
 * single controls come first. Then, for each port from 0 to MaxPorts - 1, one entry is added to
 * each per-port list, under a name ending in the port number.
 */
#include "production/mp_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "util/program_info.h"
#include "util/find_widget.h"

void MpTabWidgets::find(QWidget* w)
{
    configs = FindWidget<QComboBox>(w, QStringLiteral("mp_comboconfig"));
    states = FindWidget<QComboBox>(w, QStringLiteral("mp_combostate"));
    forceBarcode = FindWidget<QCheckBox>(w, QStringLiteral("mp_checkBox_ForceBarcode"));
    barcode = FindWidget<QLineEdit>(w, QStringLiteral("mp_lineEdit_Barcode"));
    start = FindWidget<QPushButton>(w, QStringLiteral("mp_btnstart"));
    killFw = FindWidget<QPushButton>(w, QStringLiteral("mp_btnkillfw"));
    scan = FindWidget<QPushButton>(w, QStringLiteral("mp_btnscan"));
    admin = FindWidget<QWidget>(w, QStringLiteral("btnadmin"));
    summary = FindWidget<QLabel>(w, QStringLiteral("mp_summary"));
    // The lists are emptied first, so a second call rebuilds them instead of appending a second
    // set. After the loop each list holds MaxPorts entries in port order, so index N belongs to
    // port N.
    ports.clear();
    diskInfo.clear();
    stateTitle.clear();
    status.clear();
    progress.clear();
    option.clear();
    for (int port = 0; port < MaxPorts; ++port) {
        const QString n = QString::number(port);
        // Names are built by appending the number; for example, port 3 looks up listdisk3 and
        // mp_status_3. An entry is appended for every port whatever FindWidget returns, which
        // keeps all six lists aligned by index.
        ports << FindWidget<QPushButton>(w, QStringLiteral("listdisk") + n);
        diskInfo << FindWidget<QLabel>(w, QStringLiteral("mp_diskinfo_") + n);
        stateTitle << FindWidget<QLabel>(w, QStringLiteral("mp_statetitle_") + n);
        status << FindWidget<QLabel>(w, QStringLiteral("mp_status_") + n);
        progress << FindWidget<QProgressBar>(w, QStringLiteral("mp_progressBar_") + n);
        option << FindWidget<QLabel>(w, QStringLiteral("mp_option_") + n);
    }
}
