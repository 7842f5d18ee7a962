#include "production/mp_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "util/program_info.h"

namespace {

template <typename T>
T* Find(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

}  // namespace

void MpTabWidgets::find(QWidget* w)
{
    configs = Find<QComboBox>(w, QStringLiteral("mp_comboconfig"));
    states = Find<QComboBox>(w, QStringLiteral("mp_combostate"));
    forceBarcode = Find<QCheckBox>(w, QStringLiteral("mp_checkBox_ForceBarcode"));
    barcode = Find<QLineEdit>(w, QStringLiteral("mp_lineEdit_Barcode"));
    start = Find<QPushButton>(w, QStringLiteral("mp_btnstart"));
    killFw = Find<QPushButton>(w, QStringLiteral("mp_btnkillfw"));
    scan = Find<QPushButton>(w, QStringLiteral("mp_btnscan"));
    admin = Find<QWidget>(w, QStringLiteral("btnadmin"));
    ports.clear();
    diskInfo.clear();
    stateTitle.clear();
    status.clear();
    progress.clear();
    option.clear();
    for (int port = 0; port < MaxPorts; ++port) {
        const QString n = QString::number(port);
        ports << Find<QPushButton>(w, QStringLiteral("listdisk") + n);
        diskInfo << Find<QLabel>(w, QStringLiteral("mp_diskinfo_") + n);
        stateTitle << Find<QLabel>(w, QStringLiteral("mp_statetitle_") + n);
        status << Find<QLabel>(w, QStringLiteral("mp_status_") + n);
        progress << Find<QProgressBar>(w, QStringLiteral("mp_progressBar_") + n);
        option << Find<QLabel>(w, QStringLiteral("mp_option_") + n);
    }
}
