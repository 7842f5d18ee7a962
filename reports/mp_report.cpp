// Production report files. The three kinds are layouts (tables of steps below) walked by one
// writer; every report that writes a file, and the daily counter, is written under one
// process-wide lock so that reports whose names coincide are written one after the other. A call
// that writes nothing takes no lock.
#include "reports/mp_report.h"

#include <QTextCodec>
#include <exception>
#include <vector>

#include "config/config_layout.h"
#include "device/middle_struct.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

// ---- the report values and the layouts ----

enum Field { Port, Model, SN, FWver, DateTime, State, ErrCode, Result, FieldCount };

// Fields is indexed by the Field enum, so its entries must stay in the enum's order.
struct FieldText {
    const char* name;      // INI key, text-report label and run-table header
    const char* logName;   // name in the log lines; nullptr: the field is not logged
    int tableWidth;        // column width of the run table; 0: the last column, not padded
};

// Port has no log name; no layout uses Op::Log for Port, because its log line is the file path
// written by LogPath.
const FieldText Fields[FieldCount] = {
    {"Port", nullptr, 4},
    {"Model", "Model", 40},
    {"SN", "SN", 20},
    {"FWver", "FWVer", 8},
    {"DateTime", "DateTime", 22},
    {"State", "State", 25},
    {"ErrCode", "ErrCode", 8},
    {"Result", "Result", 0},
};

// Each op reads the field given by its step and either logs it at once or collects it, and the
// collected lines or keys are written together once the walk has ended.
enum class Op {
    LogPath,   // "[i] MP_Report : <file>"
    Log,       // "[i] <name padded> : <value>"
    IniKey,    // one key of section "MPreport"; the keys are written together at the end
    Line,      // one "<name>:" line of a text report, value in column 25
    Header,    // the run table's header line
    Rows,      // one run-table line per port in the run
};

// For Header and Rows the field is not read; those ops cover every field and every port.
struct Step {
    Op op;
    Field field;
};

// kind is matched against the configured autosave_mp_report. Together with perDisk, it selects a
// single layout.
struct Layout {
    int kind;
    bool perDisk;   // written for a disk (index 0 to 7), else for the run (255)
    bool textFile;  // the lines are written as one file at the end, else the INI keys
    std::vector<Step> steps;
};

const std::vector<Layout>& Layouts()
{
    // The step order is also the order of the log lines, INI keys and text lines. Format05, for
    // example, writes SN, Result and ErrCode before Port. Format10 is the only run-wide layout: a
    // header line and one line per port.
    static const std::vector<Layout> layouts = {
        {MPREPORT::INI_1Drv_Format01, true, false,
         {{Op::LogPath, Port}, {Op::Log, Model}, {Op::Log, SN}, {Op::Log, FWver}, {Op::Log, DateTime},
          {Op::Log, State}, {Op::IniKey, Port}, {Op::IniKey, Model}, {Op::IniKey, SN}, {Op::IniKey, FWver},
          {Op::IniKey, DateTime}, {Op::IniKey, State}, {Op::Log, ErrCode}, {Op::Log, Result},
          {Op::IniKey, ErrCode}, {Op::IniKey, Result}}},
        {MPREPORT::TXT_1Drv_Format05, true, true,
         {{Op::LogPath, Port}, {Op::Log, Model}, {Op::Log, SN}, {Op::Log, FWver}, {Op::Log, DateTime},
          {Op::Log, State}, {Op::Line, SN}, {Op::Log, Result}, {Op::Log, ErrCode}, {Op::Line, Result},
          {Op::Line, ErrCode}, {Op::Line, Port}, {Op::Line, Model}, {Op::Line, FWver}, {Op::Line, DateTime},
          {Op::Line, State}}},
        {MPREPORT::TXT_nDrv_Format10, false, true, {{Op::Header, Port}, {Op::Rows, Port}}},
    };
    return layouts;
}

// Returns null when no layout has this kind and perDisk pair, such as Format10 for a single disk.
// WriteReport then writes nothing and reports success.
const Layout* FindLayout(int kind, bool perDisk)
{
    for (const Layout& layout : Layouts())
        if (layout.kind == kind && layout.perDisk == perDisk)
            return &layout;
    return nullptr;
}

const QString ReportSection = QStringLiteral("MPreport");
const QString CycleSection = QStringLiteral("ReportID");
const QString Crlf = QStringLiteral("\r\n");
// The name and its colon are padded to 24 characters: "SN:" is followed by 21 blanks, and the
// value starts in column 25.
constexpr int TextValueColumn = 24;  // values begin in column 25

// Any other thread state writes no report and counts as success.
bool Reportable(int state)
{
    return state == STATE::DoRDT || state == STATE::OpenCard || state == STATE::QCCheck;
}

// A set Clock replaces the current time. Each call reads the time again, so the file name's time
// and a port's DateTime value can differ when the clock ticks between them.
QDateTime Now(const MpReportInput& input)
{
    return input.Clock ? input.Clock() : QDateTime::currentDateTime();
}

struct Values {
    QString v[FieldCount];
};

// The caller keeps slot within Ports: WriteReport checks iIndex, and Rows loops only up to
// Ports.size(). The result is PASS only for SUCCESS; every other code is FAIL.
Values PortValues(const MpReportInput& input, int slot)
{
    const MpReportPort& port = input.Ports[size_t(slot)];
    Values values;
    values.v[Port] = QString::number(slot);
    values.v[Model] = Utf16Field(port.DiskInfo.ModelName);
    values.v[SN] = MpReportSerial(input.Thread_State, port);
    values.v[FWver] = Utf16Field(port.DiskInfo.FWVersion);
    values.v[DateTime] = Now(input).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    values.v[State] = GetTheadStateString(input.Thread_State);
    values.v[ErrCode] = StatusHex(port.ThreadResult);
    values.v[Result] = port.ThreadResult == MPSTATUS::SUCCESS ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    return values;
}

// Fields are written in enum order, joined by ", ", each padded to its width, with the line ending
// in CRLF. A port "3" gives "3", three blanks, then ", ".
QString TableLine(const Values& values)
{
    QString line;
    for (int f = 0; f < FieldCount; ++f) {
        if (f > 0)
            line += QStringLiteral(", ");
        // Longer values are written whole.
        line += Fields[f].tableWidth > 0 ? values.v[f].leftJustified(Fields[f].tableWidth, QLatin1Char(' '))
                                         : values.v[f];
    }
    return line + Crlf;
}

QTextCodec* ReportCodec()
{
    // The locale codec is looked up once, on the first call, and reused for every later report.
    static QTextCodec* codec = QTextCodec::codecForLocale();
    return codec;
}

// One report being written: the walk over a layout's steps.
class ReportWriter {
public:
    // input is kept by reference and must outlive the writer.
    ReportWriter(const MpReportInput& input, const QString& file) : input(input), file(file) {}

    // A per-disk layout reads the disk's values once, before the walk. A run layout leaves them
    // empty, because Header and Rows build their own values.
    bool write(const Layout& layout, QString* error)
    {
        if (layout.perDisk)
            values = PortValues(input, input.iIndex);
        for (const Step& step : layout.steps)
            apply(step);
        return layout.textFile ? writeText(error) : writeIniKeys(error);
    }

private:
    void apply(const Step& step)
    {
        switch (step.op) {
        case Op::LogPath: log(QStringLiteral("MP_Report"), file); return;
        // Log is given only fields that have a logName; see the note on Port.
        case Op::Log: log(QLatin1String(Fields[step.field].logName), values.v[step.field]); return;
        case Op::Line:
            text += (QLatin1String(Fields[step.field].name) + QLatin1Char(':')).leftJustified(TextValueColumn)
                    + values.v[step.field] + Crlf;
            return;
        case Op::IniKey:
            iniKeys.append(qMakePair(QString::fromLatin1(Fields[step.field].name), values.v[step.field]));
            return;
        case Op::Header: {
            Values header;
            for (int f = 0; f < FieldCount; ++f)
                header.v[f] = QLatin1String(Fields[f].name);
            text += TableLine(header);
            return;
        }
        case Op::Rows:
            // The slot number written in the Port column is the port's index. Ports whose result
            // is NO_ITEM take no line.
            for (int slot = 0; slot < int(input.Ports.size()); ++slot)
                if (input.Ports[size_t(slot)].ThreadResult != MPSTATUS::NO_ITEM)
                    text += TableLine(PortValues(input, slot));
            return;
        }
    }

    // The keys in the order of the layout, with one replacement of the file: the file ends as
    // writing them one at a time would leave it (an existing file keeps its other keys and
    // sections), at the cost of one flushed rewrite, and a failure leaves the file as it was.
    bool writeIniKeys(QString* error) const
    {
        // An empty key list counts as success and leaves the file untouched.
        if (iniKeys.isEmpty() || Ini_SetStrings(ReportSection, iniKeys, file))
            return true;
        *error = QStringLiteral("cannot write the keys of [%1] to %2").arg(ReportSection, file);
        return false;
    }

    void log(const QString& name, const QString& value) const
    {
        // The name is padded to 10 characters: "Model     : <value>".
        PortLog(input.iIndex, name.leftJustified(10) + QStringLiteral(": ") + value);
    }

    bool writeText(QString* error) const
    {
        // The encoding is checked before anything is written, so text the locale codec cannot
        // represent fails with a message instead of a file with replaced characters.
        if (!ReportCodec()->canEncode(text)) {
            *error = QStringLiteral("%1: the text cannot be written in the %2 encoding")
                         .arg(file, QString::fromLatin1(ReportCodec()->name()));
            return false;
        }
        if (!Platform::writeFileAtomic(file, ReportCodec()->fromUnicode(text))) {
            *error = QStringLiteral("cannot write %1").arg(file);
            return false;
        }
        return true;
    }

    const MpReportInput& input;
    const QString file;
    Values values;
    QString text;
    IniItems iniKeys;
};

// Only 1 to 18 decimal digits are accepted, so the value always fits in a qint64. Signs and blanks
// are rejected: "+5" and " 5" both fail.
bool ParseCycleId(const QString& text, qint64* id)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *id = text.toLongLong();
    return true;
}

// The count itself; the caller holds the report lock.
bool CountDailyCycle(const QString& fwFolder, const QDate& today, QString* cycle, QString* error)
{
    // A missing file or a different stored day starts the count at 0 and writes today's date. On
    // the same day, the stored Id is parsed. Id+1 is stored and the old Id is returned as five
    // digits: the first report of a day gets "00000" and the second "00001".
    const QString file = MpReportCycleFile(fwFolder);
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    const QString storedDay = Ini_ReadString(CycleSection, QStringLiteral("Date"), QString(), file);
    const QString storedId = Ini_ReadString(CycleSection, QStringLiteral("Id"), QStringLiteral("0"), file);
    qint64 id = 0;
    if (storedDay != day) {
        if (!Ini_SetString(CycleSection, QStringLiteral("Date"), day, file)) {
            *error = QStringLiteral("cannot write the report counter %1").arg(file);
            return false;
        }
    } else if (!ParseCycleId(storedId, &id)) {
        *error = QStringLiteral("the report counter Id \"%1\" in %2 is not a number").arg(storedId, file);
        return false;
    }
    if (!Ini_SetString(CycleSection, QStringLiteral("Id"), QString::number(id + 1), file)) {
        *error = QStringLiteral("cannot write the report counter %1").arg(file);
        return false;
    }
    *cycle = (QStringLiteral("00000") + QString::number(id)).right(5);
    return true;
}

// Steps 3 to 7 of a report; false with *error on the first failure.
bool WriteReport(const MpReportInput& input, QString* error)
{
    // The order is: check the slot, expand the file name (which may count the daily cycle), create
    // the folders, find the layout, then write under the lock.
    const int kind = input.Config.autosave_mp_report;
    const bool perDisk = input.iIndex != NoPort;
    if (perDisk && (input.iIndex < 0 || input.iIndex >= int(input.Ports.size()))) {
        *error = QStringLiteral("no such slot");
        return false;
    }

    MpReportTokens tokens;
    tokens.mac = input.MAC;
    tokens.initTime = input.InitTime;
    tokens.workOrder = ConfigText(input.Config.work_order);
    // [SN] is filled only for a disk, and [DAILYCYC] is counted only for the run.
    tokens.hasSn = perDisk;
    if (perDisk)
        tokens.sn = MpReportSerial(input.Thread_State, input.Ports[size_t(input.iIndex)]);
    tokens.now = Now(input);
    tokens.hasDailyCycle = !perDisk;
    const QString fwFolder = input.FW_Folder;
    const QDate today = tokens.now.date();
    // The counter takes the report lock itself. It runs while the name is expanded, before this
    // function takes the lock, so the non-recursive mutex is never locked twice.
    tokens.dailyCycle = [&](QString* cycle, QString* err) { return GetDailyMpCycle(fwFolder, today, cycle, err); };

    QString templ = ConfigText(input.Config.log_mpfilename);
    // An empty configured name falls back to the kind's default. An unknown kind's default is
    // empty.
    if (templ.isEmpty())
        templ = MpReportDefaultTemplate(kind);
    QString name;
    if (!ExpandMpReportTemplate(templ, tokens, &name, error))
        return false;

    // Templates are written with "\" between folders. No log folder means the program folder,
    // as for the debug log, never the root of the file system.
    const QString relative = Platform::toPath(name);
    // The part before the last slash names the folders: "MP_Report/MP<day>_00003.txt" needs
    // "MP_Report". A name with no slash needs no folders.
    const int cut = relative.lastIndexOf(QLatin1Char('/'));
    const QString logFolder = input.Log_Folder.isEmpty() ? Platform::programFolder() : input.Log_Folder;
    const QString file = logFolder + QLatin1Char('/') + relative;
    // The folders are created even when no layout matches the kind below.
    if (!Platform::makeFoldersBelow(logFolder, cut < 0 ? QString() : relative.left(cut), error))
        return false;

    const Layout* layout = FindLayout(kind, perDisk);
    if (!layout)
        return true;
    // The lock covers only the writing of the file, so reports whose names coincide are written
    // one after the other.
    std::lock_guard<std::mutex> lock(MpReportLock());
    ReportWriter writer(input, file);
    return writer.write(*layout, error);
}

}  // namespace

std::mutex& MpReportLock()
{
    // A function-local static, shared by report writing and the daily counter, is created on first
    // use.
    static std::mutex lock;
    return lock;
}

QString FileNameRegularize(const QString& text)
{
    static const QString forbidden = QStringLiteral("\\/:?\"<>|*");
    QString result = text;
    for (QChar& c : result)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    return result;
}

// Beyond FileNameRegularize, control characters become "_". A name made only of dots, such as
// "..", becomes the same number of underscores, so it cannot name the current or parent folder. An
// empty name stays empty.
QString WorkOrderFileName(const QString& workOrder)
{
    QString result = FileNameRegularize(workOrder);
    bool dotsOnly = true;
    for (QChar& c : result) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
        dotsOnly = dotsOnly && c == QLatin1Char('.');
    }
    if (dotsOnly)
        result.fill(QLatin1Char('_'));
    return result;
}

// Folders are separated by "\", which WriteReport converts with Platform::toPath.
QString MpReportDefaultTemplate(int kind)
{
    switch (kind) {
    case MPREPORT::INI_1Drv_Format01: return QStringLiteral("MP_Report\\MP[DAY][TIME]_SN[SN].ini");
    case MPREPORT::TXT_1Drv_Format05: return QStringLiteral("[MAC]-[WO]-[sDAY][INITTIME]\\[SN]-[sDAY][TIME].txt");
    case MPREPORT::TXT_nDrv_Format10: return QStringLiteral("MP_Report\\MP[DAY]_[DAILYCYC].txt");
    default: return QString();
    }
}

// Only the work order and the serial number are sanitized; the MAC and the init time are inserted
// as given. For a run report, hasSn is false and a literal "[SN]" stays in the name.
bool ExpandMpReportTemplate(const QString& templ, const MpReportTokens& tokens, QString* name, QString* error)
{
    QString text = templ;
    text.replace(QStringLiteral("[MAC]"), tokens.mac);
    text.replace(QStringLiteral("[INITTIME]"), tokens.initTime);
    text.replace(QStringLiteral("[WO]"), WorkOrderFileName(tokens.workOrder));
    if (tokens.hasSn)
        text.replace(QStringLiteral("[SN]"), FileNameRegularize(tokens.sn));
    text.replace(QStringLiteral("[TIME]"), tokens.now.toString(QStringLiteral("HHmmss")));
    text.replace(QStringLiteral("[sDAY]"), tokens.now.toString(QStringLiteral("yyMMdd")));
    text.replace(QStringLiteral("[DAY]"), tokens.now.toString(QStringLiteral("yyyyMMdd")));
    const QString cycleToken = QStringLiteral("[DAILYCYC]");
    // One count per report, however often the token occurs.
    if (tokens.hasDailyCycle && text.contains(cycleToken)) {
        QString cycle;
        // A missing counter callback makes the expansion fail.
        if (!tokens.dailyCycle || !tokens.dailyCycle(&cycle, error))
            return false;
        text.replace(cycleToken, cycle);
    }
    *name = text;
    return true;
}

QString MpReportSerial(int state, const MpReportPort& port)
{
    // In QCCheck the disk's own serial is used. In the other states it is the port's configured
    // sn_begin.
    if (state == STATE::QCCheck)
        return Utf16Field(port.DiskInfo.DrvSN);
    return ConfigText(port.Identity.sn_begin);
}

QString MpReportCycleFile(const QString& fwFolder)
{
    const QString folder = Platform::toPath(fwFolder);
    // A relative folder is resolved through Getfullpath. The file itself is then looked up
    // case-insensitively.
    const QString path = Platform::isAbsolutePath(folder) ? folder + QStringLiteral("/mpreport.cyc")
                                                          : Getfullpath(folder, QStringLiteral("mpreport.cyc"));
    return Platform::findFileCaseInsensitive(path);
}

bool GetDailyMpCycle(const QString& fwFolder, const QDate& today, QString* cycle, QString* error)
{
    // This is the locked entry to the counter; it must not be called while MpReportLock is already
    // held.
    std::lock_guard<std::mutex> lock(MpReportLock());
    return CountDailyCycle(fwFolder, today, cycle, error);
}

QString GetDailyMpCycle()
{
    QString cycle;
    QString error;
    // A failure is logged and returns an empty string, so callers of this form never see the
    // error.
    if (!GetDailyMpCycle(ProgramInfo.FW_Folder, QDate::currentDate(), &cycle, &error)) {
        OutputLog(QStringLiteral("[TAB_MP] GetDailyMpCycle ERROR %1").arg(error));
        return QString();
    }
    return cycle;
}

MpReportInput MpReportInputOfStation(int iIndex, int state, const PRODUCTIONCONFIG& config)
{
    // The station-wide folders, MAC and init time are read from ProgramInfo at the time of the
    // call.
    MpReportInput input;
    input.iIndex = iIndex;
    input.Thread_State = state;
    Struct_Copy(input.Config, config);
    input.Log_Folder = ProgramInfo.Log_Folder;
    input.FW_Folder = ProgramInfo.FW_Folder;
    input.MAC = ProgramInfo.MAC;
    input.InitTime = ProgramInfo.InitTime;
    return input;
}

bool AutoSave_MP_Report(const MpReportInput& input)
{
    // Nothing requested, or a state that writes no report, counts as success without raising or
    // clearing a notice.
    if (input.Config.autosave_mp_report == MPREPORT::NO_OUTPUT || !Reportable(input.Thread_State))
        return true;
    QString error;
    bool ok = false;
    // Exceptions are turned into the error text, so a failure never propagates to the caller.
    try {
        ok = WriteReport(input, &error);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unexpected failure");
    }
    // Each port, and the run, has its own notice key: a later success clears only that key's
    // earlier failure notice.
    const QString notice = input.iIndex == NoPort ? QStringLiteral("report.run")
                                                  : QStringLiteral("report.port%1").arg(input.iIndex);
    if (ok) {
        StationNotices::Clear(notice);
        return true;
    }
    OutputLog(QStringLiteral("[TAB_MP] [%1] AutoSave_MP_Report ERROR %2").arg(input.iIndex).arg(error));
    StationNotices::Raise(notice, input.iIndex == NoPort
                                      ? QStringLiteral("Production report of the run not written: %1").arg(error)
                                      : QStringLiteral("Production report of port %1 not written: %2").arg(input.iIndex).arg(error));
    return false;
}
