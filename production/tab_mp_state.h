// The production tab's per-port state. TAB_Mp keeps no state of its own: this object is a child
// of the main window, created by TAB_Mp::Init and living as long as the window.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>

#include "device/middleware_abi.h"
#include "util/program_info.h"

class MpHost;
class QLabel;
class QProgressBar;
class QTimer;

namespace TAB_Mp {

class State : public QObject {
    Q_OBJECT
public:
    explicit State(QObject* parent);

    // Widget lists; entry i belongs to port i.
    QList<QLabel*> UI_mp_diskinfo;
    QList<QLabel*> UI_mp_statetitle;
    QList<QLabel*> UI_mp_status;
    QList<QProgressBar*> UI_mp_progressBar;
    QList<QLabel*> UI_mp_option;

    // Per-port run state. A worker writes only its own port's entries; the result code is
    // published after the note (release), and the window thread reads the code first (acquire).
    std::atomic<int> ThreadResult[MaxPorts];
    QString OptionString[MaxPorts];
    PRODUCTIONCONFIG ProductionInfoToDisk[MaxPorts];
    QString Barcode[MaxPorts];
    QString QCResult[MaxPorts];

    bool MpParameterInit = false;
    QTimer* CheckResultTimer = nullptr;

    // Back to the initial values of the table: NO_ITEM, empty texts, zero-filled records.
    void resetPorts();
};

// The window's state object, or nullptr before TAB_Mp::Init.
State* GetState(MpHost& w);

}  // namespace TAB_Mp
