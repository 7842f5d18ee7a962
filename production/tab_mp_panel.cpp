// The production tab's set-up, the disk scan and the port panel: every row painted from the last
// scan, and the decision whether a run may start.
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "production/mp_host.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "production/tab_mp.h"
#include "production/tab_mp_report.h"
#include "production/tab_mp_state.h"
#include "reports/autosave.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace TAB_Mp {

State::State(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TAB_Mp_State"));
    resetPorts();
}

void State::resetPorts()
{
    for (int port = 0; port < MaxPorts; ++port) {
        ThreadResult[port].store(MPSTATUS::NO_ITEM);
        OptionString[port].clear();
        std::memset(&ProductionInfoToDisk[port], 0, sizeof(PRODUCTIONCONFIG));
        Barcode[port].clear();
        QCResult[port].clear();
    }
}

State* GetState(MpHost& w)
{
    return w.hostWindow()->findChild<State*>(QStringLiteral("TAB_Mp_State"), Qt::FindDirectChildrenOnly);
}

namespace {

const QString StatusStyleRdt =
    QStringLiteral("font:bold 16px 'Arial'; color:rgb(4, 159, 176); background-color:rgb(255, 255, 255);");
const QString StatusStylePass = QStringLiteral("font:bold 34px Arial;color:rgb(0,200,0);");
const QString StatusStyleNg = QStringLiteral("font:bold 34px Arial;color:red;");
// The texts of a disk the system uses: the grey of a disabled button, after the label's own font
// and colour (the configuration's), so that it wins and comes off again whole.
const QString SystemDiskStyle = QStringLiteral(" color: rgb(160, 160, 160);");

const DISKINFO& Disk(int port)
{
    return ProgramInfo.DiskList.DiskInfo[port];
}

bool Present(int port)
{
    return Disk(port).PhysicalDrvName[0] != 0;
}

// Style sheets are re-polished on every set; skipping unchanged ones keeps a refresh cheap.
void SetStyle(QWidget* widget, const QString& style)
{
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

void SetGreyed(QWidget* widget, bool grey)
{
    QString sheet = widget->styleSheet();
    sheet.remove(SystemDiskStyle);
    SetStyle(widget, grey ? sheet + SystemDiskStyle : sheet);
}

void SetText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

const QIcon& DiskIcon(bool on)
{
    static const QIcon diskOn(QStringLiteral(":/Resource/fn_diskon.png"));
    static const QIcon diskOff(QStringLiteral(":/Resource/fn_diskoff.png"));
    return on ? diskOn : diskOff;
}

// The verdict's style names Arial. Where another font stands in for it (a Debian machine has
// none), the widest code can need more than the width the layout gives the label: the label then
// takes what the widest code needs in that style, so no verdict is ever cut, and the port's note,
// which wraps its lines, gives up as much of its least width, so the row still fits the panel.
void FitVerdictWidth(QLabel* status, QLabel* note)
{
    const QString text = status->text();
    const QString style = status->styleSheet();
    status->setStyleSheet(StatusStyleNg);
    status->ensurePolished();
    int needed = 0;
    for (QChar digit : QStringLiteral("0123456789ABCDEF")) {
        status->setText(QStringLiteral("NG 0x") + QString(4, digit));
        needed = qMax(needed, status->sizeHint().width());
    }
    status->setStyleSheet(style);
    status->setText(text);
    const int extra = needed - status->maximumWidth();
    if (extra <= 0)
        return;
    status->setFixedWidth(needed);
    note->setMinimumWidth(qMax(0, note->minimumWidth() - extra));
}

int SelectedState(MpHost& w)
{
    auto* combo = w.mpTab().states;
    return combo ? combo->currentData().toInt() : STATE::Auto;
}

void SetEnabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

// Texts from the disk or the error list go into rich-text labels as their characters.
QString RichText(QString text)
{
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

QString TenthsText(int tenths)
{
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int magnitude = std::abs(tenths);
    return sign + QStringLiteral("%1.%2").arg(magnitude / 10).arg(magnitude % 10);
}

QString StorageModuleText(int module)
{
    switch (module) {
    case 0: return QStringLiteral("Normal Module");
    case 1: return QStringLiteral("PSSD Module");
    case 2: return QStringLiteral("CFX Module");
    default: return QString();
    }
}

}  // namespace

// ---- set-up ----

void Init(MpHost& w)
{
    State* s = GetState(w);
    if (!s)
        s = new State(w.hostWindow());

    s->UI_mp_diskinfo.clear();
    s->UI_mp_statetitle.clear();
    s->UI_mp_status.clear();
    s->UI_mp_progressBar.clear();
    s->UI_mp_option.clear();
    for (int port = 0; port < MaxPorts; ++port) {
        s->UI_mp_diskinfo << w.mpTab().diskInfo[port];
        s->UI_mp_statetitle << w.mpTab().stateTitle[port];
        s->UI_mp_status << w.mpTab().status[port];
        s->UI_mp_progressBar << w.mpTab().progress[port];
        s->UI_mp_option << w.mpTab().option[port];
        // Texts that come from a disk are shown as their characters, never as markup.
        s->UI_mp_diskinfo[port]->setTextFormat(Qt::PlainText);
        s->UI_mp_statetitle[port]->setTextFormat(Qt::PlainText);
        s->UI_mp_status[port]->setTextFormat(Qt::PlainText);
        FitVerdictWidth(s->UI_mp_status[port], s->UI_mp_option[port]);
    }

    std::memset(&ProgramInfo.DiskList, 0, sizeof(ProgramInfo.DiskList));
    for (int port = 0; port < MaxPorts; ++port) {
        ProgramInfo.ProcessNow[port] = 0;
        ProgramInfo.ProcessMax[port] = 0;
        ProgramInfo.ProcessSec[port] = 0;
    }

    if (!s->CheckResultTimer) {
        s->CheckResultTimer = new QTimer(s);
        s->CheckResultTimer->setObjectName(QStringLiteral("CheckResultTimer"));
        QObject::connect(s->CheckResultTimer, &QTimer::timeout, w.hostWindow(), [&w] { mp_Timer_CheckResult(w); });
    }
    s->CheckResultTimer->stop();

    s->resetPorts();
    s->MpParameterInit = true;

    auto* force = w.mpTab().forceBarcode;
    if (ProgramInfo.AutoMode_BarcodeState != -1) {
        force->setChecked(ProgramInfo.AutoMode_BarcodeState != 0);
        force->setEnabled(false);
    } else if (force->isEnabled()) {
        force->setChecked(Reg_ReadItem(QString::fromLatin1(RegKey), QStringLiteral("bForceBarcode"), 0) != 0);
    }

    auto* barcode = w.mpTab().barcode;
    barcode->setAttribute(Qt::WA_InputMethodEnabled, false);
    barcode->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[!-~]{1,64}")), barcode));

    if (ProgramInfo.AutoMode == 0) {
        mp_btnscan_clicked(w);
    } else {
        UiControl_UpdateDiskInfo(w);
        AutoMode_Init(w);
    }
}

bool IsMpParameterInit(MpHost& w)
{
    State* s = GetState(w);
    return s && s->MpParameterInit;
}

// ---- scan ----

bool mp_btnscan_clicked(MpHost& w)
{
    // The Space key reaches here during a run too; a scan would rewrite the disk list the
    // workers' results go into and call the library for ports in use.
    if (ProgramInfo.Thread_Running)
        return false;
    OutputLog(QStringLiteral("[TAB_Mp] ---------- Scan (0x%1)----------").arg(QString::number(uint32_t(ProgramInfo.SocID), 16)));
    w.waitJobs().runScanDisk(QStringLiteral("Wait Scan Disk ..."));
    NoticeEmptyRealBench();
    return UiControl_UpdateDiskInfo(w);
}

void NoticeEmptyRealBench()
{
    // On the simulated bench an empty scan is what the bench describes; on real disks it looks
    // the same and means something is wrong with the machine, so the strip says it.
    bool any = false;
    for (int port = 0; port < MaxPorts; ++port)
        any = any || Present(port);
    if (!any && midLoadedChoice() == QLatin1String("nvme"))
        StationNotices::Raise(QLatin1String(NoDiskNotice),
                              QStringLiteral("Real NVMe disks: the scan found no NVMe controller to drive (none attached, "
                                             "or none with the configuration's PCI-DID)"));
    else
        StationNotices::Clear(QLatin1String(NoDiskNotice));
}

// ---- panel refresh ----

bool UiControl_UpdateDiskInfo(MpHost& w)
{
    State* s = GetState(w);
    if (!s || !s->MpParameterInit)
        return false;

    UiControl_SetBarcodeIndex(w, -1);

    bool canStart = false;
    bool kindRecovery = false, kindRdt = false, kindFtk = false;
    bool rdtRunning = false, errorDisk = false;
    int counted = 0;
    int firstPort = -1;
    const bool autoBarcodes = ProgramInfo.AutoMode_BarcodeState == 1;
    const bool autosaveRdt = w.productConfig().autosave_rdt_result == 1;

    for (int port = 0; port < MaxPorts; ++port) {
        if (!autoBarcodes)
            s->Barcode[port].clear();
        QLabel* status = s->UI_mp_status[port];
        QLabel* option = s->UI_mp_option[port];
        QProgressBar* progress = s->UI_mp_progressBar[port];
        // The row's notes are plain text with line breaks again until a verdict is shown there.
        option->setTextFormat(Qt::AutoText);

        if (Present(port)) {
            const DISKINFO& disk = Disk(port);
            const QString model = Utf16Field(disk.ModelName);
            const QString version = Utf16Field(disk.FWVersion);
            const QString serial = Utf16Field(disk.DrvSN);
            // One multi-argument call: texts from the disk may hold "%1" themselves.
            OutputLog(QStringLiteral("[TAB_Mp] [%1] %2, %3, %4, %5, %6GB, SOC=0x%7, CmdType=%8, Port=%9")
                          .arg(QString::number(port), Utf16Field(disk.PhysicalDrvName), model, version, serial,
                               QString::number(disk.iDiskSizeGB), QString::number(disk.SocID, 16),
                               QString::number(disk.iCmdType), QString::number(disk.iPort)));
            SetText(s->UI_mp_diskinfo[port],
                    QStringLiteral("%1\n%2\n%3\n%4GB").arg(model, version, serial, QString::number(disk.iDiskSizeGB)));
            w.mpTab().ports[port]->setIcon(DiskIcon(true));
            w.mpTab().ports[port]->setToolTip(QStringLiteral("Port ID:%1").arg(disk.iPort));
            SetText(status, QString());
            SetStyle(status, QString());
            const QString baseName = GetFWBaseString(disk);
            SetText(s->UI_mp_statetitle[port], baseName);
            // A disk of the machine itself is listed greyed out; the device library refuses to
            // write to it, so a run shows its refusal on this row.
            const bool systemDisk = IsSystemDisk(disk);
            SetGreyed(s->UI_mp_diskinfo[port], systemDisk);
            SetGreyed(s->UI_mp_statetitle[port], systemDisk);
            if (systemDisk) {
                const QString reason = Utf16Field(disk.VolumeName);
                w.mpTab().ports[port]->setToolTip(
                    QStringLiteral("Port ID:%1\nIn use by the system (%2): not written").arg(disk.iPort).arg(reason));
                OutputLog(QStringLiteral("[TAB_Mp] [%1] in use by the system (%2): not written").arg(port).arg(reason));
            }
            const QString serialPrompt = CheckNeedBarcode(w) ? QStringLiteral("Serial No : ") : QString();

            switch (disk.fw_base) {
            case FWBASE::ROM:
            case FWBASE::PROGRAMMER:
                kindRecovery = true;
                ++counted;
                SetText(option, serialPrompt);
                break;
            case FWBASE::RDT: {
                kindRdt = true;
                const int verdict = CheckMpInfoError(w, port, disk.MpInfo);
                if (verdict == MPSTATUS::SUCCESS) {
                    SetStyle(status, StatusStyleRdt);
                    SetText(status, QStringLiteral("RDT Finish PASS"));
                    SetText(option, serialPrompt);
                } else if (verdict == MPSTATUS::RUNNING) {
                    SetStyle(status, StatusStyleRdt);
                    SetText(status, QStringLiteral("RDT RUNNING ......"));
                    SetText(option, QStringLiteral("<div style=color:#049FB0>RDT Running not support process start</div>"));
                    rdtRunning = true;
                } else {
                    errorDisk = true;
                    UiControl_DisplayResult(w, port, baseName, verdict);
                }
                ++counted;
                if (autosaveRdt && verdict != MPSTATUS::RUNNING)
                    AutoSave_RDT_Result(w.productConfig(), port);
                break;
            }
            case FWBASE::FTK:
                kindFtk = true;
                ++counted;
                SetText(option, serialPrompt);
                break;
            default:
                // Not counted. A note left in the row by an earlier disk would be wrong here.
                SetText(option, QString());
                break;
            }
            progress->show();
            if (firstPort < 0)
                firstPort = port;
        } else {
            SetText(s->UI_mp_diskinfo[port], QString());
            SetGreyed(s->UI_mp_diskinfo[port], false);
            SetGreyed(s->UI_mp_statetitle[port], false);
            progress->hide();
            w.mpTab().ports[port]->setIcon(DiskIcon(false));
            w.mpTab().ports[port]->setToolTip(QString());
            SetText(s->UI_mp_statetitle[port], QString());
            SetText(status, QString());
            SetStyle(status, QString());
            SetText(option, QString());
        }
        progress->setValue(0);
        progress->setFormat(QString());
    }

    const int state = SelectedState(w);
    if (state == STATE::QCCheck) {
        s->StartBlock = QStringLiteral("the QC Check state starts no run");
        UiControl_UpdateQCInfo(w);
    } else if (state == STATE::BinLevel) {
        s->StartBlock = QStringLiteral("the Bin Level state starts no run");
        SetEnabled(w.mpTab().start, false);
        for (int port = 0; port < MaxPorts; ++port) {
            if (!Present(port))
                continue;
            const BinVerdict bin = CheckBinLevel(w, port);
            SetStyle(s->UI_mp_status[port],
                     QStringLiteral("font:bold 34px Arial;color:rgb(100,100,100);background-color:rgb(%1,%2,%3);")
                         .arg(bin.colour.red())
                         .arg(bin.colour.green())
                         .arg(bin.colour.blue()));
            SetText(s->UI_mp_status[port], bin.name);
            SetText(s->UI_mp_option[port], bin.note);
        }
    } else {
        const int kinds = int(kindRecovery) + int(kindRdt) + int(kindFtk);
        s->StartBlock = kinds > 1       ? QStringLiteral("disks of different kinds (Recovery/RDT/FTK) are attached")
                        : rdtRunning    ? QStringLiteral("an RDT is still running")
                        : errorDisk     ? QStringLiteral("a disk's RDT or card opening failed")
                        : counted == 0  ? QStringLiteral("no disk found")
                                        : QString();
        if (kinds > 1) {
            SetEnabled(w.mpTab().start, false);
            for (int port = 0; port < MaxPorts; ++port) {
                if (!Present(port))
                    continue;
                s->UI_mp_option[port]->setTextFormat(Qt::AutoText);
                SetText(s->UI_mp_option[port],
                        QStringLiteral("Recovery/RDT/FTK at the same time.\nOnly Support To Recovery Mode."));
            }
        } else if (rdtRunning || errorDisk) {
            SetEnabled(w.mpTab().start, false);
        } else if (counted > 0) {
            UiControl_SetBarcodeIndex(w, firstPort);
            canStart = true;
            SetEnabled(w.mpTab().start, true);
        } else {
            SetEnabled(w.mpTab().start, false);
        }
        SetEnabled(w.mpTab().killFw, counted > 0);
    }
    return canStart;
}

// ---- selectors and the force-barcode box ----

void mp_comboconfig_currentIndexChanged(MpHost& w, int index)
{
    w.selectConfiguration(index);
    auto* states = w.mpTab().states;
    if (states && states->count() > 0)
        mp_btnscan_clicked(w);
}

void mp_combostate_currentIndexChanged(MpHost& w, int)
{
    UiControl_UpdateDiskInfo(w);
}

void mp_checkBox_ForceBarcode_clicked(MpHost& w, bool)
{
    UiControl_UpdateDiskInfo(w);
}

// ---- barcodes ----

bool CheckNeedBarcode(MpHost& w)
{
    auto* force = w.mpTab().forceBarcode;
    if (!force || !force->isChecked())
        return false;
    const int state = SelectedState(w);
    return state != STATE::BinLevel && state != STATE::UpdateFTK && state != STATE::DiskClean;
}

int BarcodeFieldLeft(const QLabel* note)
{
    // 74 pixels were room for the prompt in the font it was designed for; the font in use may
    // need more, and the field must not cover the prompt it answers.
    const QString prompt = QStringLiteral("Serial No : ");
    return qMax(74, note->contentsRect().left() + note->fontMetrics().horizontalAdvance(prompt) + 4);
}

void UiControl_SetBarcodeIndex(MpHost& w, int port)
{
    if (port < 0 || port >= MaxPorts)
        port = -1;
    w.setBarcodePort(port);
    auto* field = w.mpTab().barcode;
    if (CheckNeedBarcode(w) && ProgramInfo.AutoMode_BarcodeState == -1) {
        if (port < 0) {
            w.hostWindow()->setFocus();
            field->hide();
            return;
        }
        QLabel* option = w.mpTab().option[port];
        const QPoint topLeft = option->mapTo(field->parentWidget(), QPoint(0, 0));
        field->move(topLeft.x() + BarcodeFieldLeft(option), topLeft.y() + (option->height() - 20) / 2);
        field->clear();
        field->show();
        field->raise();
        field->setFocus();
    } else {
        w.setBarcodePort(-1);
        field->hide();
    }
}

// ---- verdicts on the panel ----

void UiControl_DisplayResult(MpHost& w, int port, const QString& title, int code, const QString& note)
{
    State* s = GetState(w);
    if (!s || port < 0 || port >= MaxPorts)
        return;
    QString rich = RichText(note);
    rich.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));

    SetText(s->UI_mp_statetitle[port], title);
    // A verdict's note is escaped rich text even when it holds no tag (a lone "&lt;" would
    // otherwise be shown as those four characters).
    s->UI_mp_option[port]->setTextFormat(Qt::RichText);
    if (code == MPSTATUS::SUCCESS) {
        SetStyle(s->UI_mp_status[port], StatusStylePass);
        SetText(s->UI_mp_status[port], QStringLiteral("PASS"));
        SetText(s->UI_mp_option[port], rich);
        return;
    }
    if (code == MPSTATUS::NO_ITEM)
        return;

    SetStyle(s->UI_mp_status[port], StatusStyleNg);
    SetText(s->UI_mp_status[port], QStringLiteral("NG ") + StatusHex(code));

    const MIDMPINFO& info = Disk(port).MpInfo;
    const PRODUCTIONCONFIG& config = w.productConfig();
    QString text = GetErrorCodeString(code);
    text.replace(QStringLiteral("_CFG_DISKSIZE"), QString::number(config.disk_size));
    text.replace(QStringLiteral("_NANDSIZE"), QString::number(info.fullcap_ssdsize));
    text.replace(QStringLiteral("_OVERALL_BADTH"), QString::number(info.overall_BadTH));
    text.replace(QStringLiteral("_DISKSIZETH"), QString::number(info.disk_sizeTH));
    text.replace(QStringLiteral("_CFG_FTKOP"), TenthsText(config.ftk_op));
    text.replace(QStringLiteral("_QCResult"), s->QCResult[port]);
    const QString module = StorageModuleText(config.storage_module);
    if (!module.isEmpty())
        text.replace(QStringLiteral("_CFG_STORAGE_MODULE"), module);
    SetText(s->UI_mp_option[port], rich + QStringLiteral("<div style=color:'red'>") + RichText(text) + QStringLiteral("</div>"));
}

void UiControl_UpdateQCInfo(MpHost& w)
{
    State* s = GetState(w);
    if (!s)
        return;
    SetEnabled(w.mpTab().start, false);
    const bool needBarcode = CheckNeedBarcode(w);
    int firstPass = -1;
    for (int port = 0; port < MaxPorts; ++port) {
        // A slot without a disk has no row in this pass's run table, whatever an earlier run or
        // pass left in it.
        if (!Present(port)) {
            s->ThreadResult[port].store(MPSTATUS::NO_ITEM);
            continue;
        }
        const int code = CheckQCError(w, port, QString());
        s->ThreadResult[port].store(code);
        const QString title = GetFWBaseString(Disk(port));
        if (code == MPSTATUS::SUCCESS) {
            if (firstPass < 0)
                firstPass = port;
            if (!needBarcode) {
                UiControl_DisplayResult(w, port, title, code);
                PostMpReport(w, port);
            }
        } else {
            s->Barcode[port] = QLatin1String(QcFailedBarcode);
            UiControl_DisplayResult(w, port, title, code);
            PostMpReport(w, port);
        }
    }
    UiControl_SetBarcodeIndex(w, firstPass);
    if (!needBarcode || firstPass < 0)
        PostMpReport(w, NoPort);
}

}  // namespace TAB_Mp
