/*
 * Composes the RDT result report as text and writes it to a file. ComposeRdtReport builds label
 * fields and column lists from the rows that rdt_rows makes, laid out by the fixed ListLayout
 * tables here. result_save_RDTresult turns the text into CRLF lines in the locale code page,
 * writes it atomically and logs each step the composer reached. The first writer overload fills in
 * the global position map and the loaded project. AutoRdtReportPath names the automatic report
 * file.
 */
#include "reports/rdt_report.h"

#include <QTextCodec>

#include "device/middle_struct.h"
#include "reports/mp_report.h"
#include "reports/rdt_rows.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

// One column of a list: the row cell it shows, the width it is padded to (0: not padded) and
// the text written before it.
struct Column {
    // Index into TableRow::cells; a layout may skip cells, so one row set can feed two layouts.
    int cell;
    int width;
    const char* prefix;
};

// A list's title line, its fixed header line, and the columns written for each row in order; each
// width equals the spacing of its header column, so the rows line up under the header.
struct ListLayout {
    const char* title;
    const char* header;
    QVector<Column> columns;
};

const ListLayout kOverallCorvin{
    "OverAll Defect list",
    "Phy/CH  Phy/CE  LUN    Die_Bad       Factory_Die_Bad  Plane_Bad     Factory_Plane_Bad  Flash_Map",
    {{0, 8, ""}, {1, 8, ""}, {2, 7, ""}, {3, 14, ""}, {4, 17, ""}, {5, 14, ""}, {6, 19, ""}, {7, 0, ""}}};
// Takes the same eight-cell overall rows as kOverallCorvin but leaves out the two plane cells, 5
// and 6.
const ListLayout kOverall{"OverAll Defect list", "Phy/CH  Phy/CE  LUN    Die_Bad       Factory_Die_Bad  Flash_Map",
                          {{0, 8, ""}, {1, 8, ""}, {2, 7, ""}, {3, 14, ""}, {4, 17, ""}, {7, 0, ""}}};
// Takes the seven cells FactoryDefectRows makes; the name cell (6) is written after one prefix
// space, on top of the previous column's padding.
const ListLayout kFactory{"Factory Defect list", "Index  Phy/CH  Phy/CE  LUN    PLN    Bad_Block_Id  Flash_Map",
                          {{0, 7, ""}, {1, 8, ""}, {2, 8, ""}, {3, 7, ""}, {4, 7, ""}, {5, 14, ""}, {6, 0, " "}}};
const ListLayout kRdt{
    "RDT Defect list", "Index  Phy/CH  Phy/CE  LUN    PLN    Bad_Block_Id  Loop   Type        Flash_Map",
    {{0, 7, ""}, {1, 8, ""}, {2, 8, ""}, {3, 7, ""}, {4, 7, ""}, {5, 14, ""}, {6, 7, ""}, {7, 12, ""}, {8, 0, " "}}};
// Takes the four-cell rows of DdrFailureRows; the last column is padded too, so short rows end in
// spaces.
const ListLayout kDdrFailures{"DDR Report list", "Index  Address               Expected      Actually",
                              {{0, 7, ""}, {1, 22, ""}, {2, 14, ""}, {3, 14, ""}}};

const char* const kEndLine = "----------------------------------- Data End -----------------------------------\n";
constexpr int LabelWidth = 20;
// Failure rows are written only when ddr_failed_cnt is below this count.
constexpr int DdrSlots = 100;

// Each label is padded to 20 characters: "SN" gets 18 spaces, then ": " and the value. Labels
// longer than 20 are not cut.
void AppendFields(QString& out, const Fields& fields)
{
    for (const Field& f : fields) {
        out += f.label.leftJustified(LabelWidth);
        out += QLatin1String(": ");
        out += f.value;
        out += QLatin1Char('\n');
    }
}

void AppendListHead(QString& out, const ListLayout& layout)
{
    // Two blank lines separate each list from what comes before it.
    out += QLatin1String("\n\n");
    out += QLatin1String(layout.title);
    out += QLatin1Char('\n');
    out += QLatin1String(layout.header);
    out += QLatin1Char('\n');
}

void AppendRows(QString& out, const ListLayout& layout, const TableRows& rows)
{
    static const QString spaces(64, QLatin1Char(' '));
    // Reserves about 96 characters per row up front, so a long defect list does not regrow the
    // string row by row.
    out.reserve(out.size() + rows.size() * 96);
    for (const TableRow& row : rows) {
        for (const Column& c : layout.columns) {
            out += QLatin1String(c.prefix);
            const QString& cell = row.cells.at(c.cell);
            out += cell;
            // Pads to the column width, at most 64 spaces: a 3-character cell in a width-8 column
            // gets 5 spaces. A cell wider than its column, and every cell of a width-0 column,
            // gets none, which shifts the rest of the row.
            const int pad = qMin(c.width - cell.size(), spaces.size());
            if (pad > 0)
                out.append(spaces.constData(), pad);
        }
        out += QLatin1Char('\n');
    }
}

QString Num(int n)
{
    return QString::number(n);
}

Fields SummaryFields(const MIDMPINFO& info, bool corvin)
{
    const RdtFailureSums sums = RdtSums(info);
    // With no flash temperature (0), only the SoC number is shown; otherwise both are shown, each
    // right-aligned in three digits.
    const QString temperature =
        info.max_nand_temperature == 0
            ? Num(info.max_soc_temperature)
            : QString::asprintf("Soc: %3d    |    Flash: %3d", info.max_soc_temperature, info.max_nand_temperature);
    Fields f = {
        {QStringLiteral("TLC Loop"), Num(info.aging_loop_init)},
        {QStringLiteral("TLC ECC TH"), Num(info.aging_ecc_threshold)},
        {QStringLiteral("SLC Loop"), Num(info.SLCLOOP)},
        {QStringLiteral("SLC ECC TH"), Num(info.SLCECC)},
        {QStringLiteral("Overall Fail TH"), Num(info.maxdefectsperdie)},
        {QStringLiteral("RDT Run Time(H:M:S)"), RunTimeText(info.aging_time)},
        {QStringLiteral("RDT Max Temperature"), temperature},
        {QStringLiteral("RDT Erase Fail"), Num(sums.erase)},
        {QStringLiteral("RDT Program Fail"), Num(sums.program)},
        {QStringLiteral("RDT Read Fail"), Num(sums.read)},
        {QStringLiteral("RDT Total Defect"), Num(sums.rdtTotal)},
        {QStringLiteral("Factory Defect"), Num(info.factorybbc)},
        {QStringLiteral("Overall Total Defect"), Num(sums.overallTotal)},
    };
    if (corvin) {
        // The fail count is shown only once the DDR test has ended (result 1 NG or 2 OK);
        // otherwise the field reads "0".
        const bool known = info.ddr_result == 1 || info.ddr_result == 2;
        f.append({QStringLiteral("DDR Fail Count"), known ? Num(info.ddr_failed_cnt) : QStringLiteral("0")});
        f.append({QStringLiteral("DDR Test Result"), DdrTestResultText(info.ddr_result)});
    }
    return f;
}

}  // namespace

RdtReportText ComposeRdtReport(const DISKINFO& diskinfo, const MIDMPINFO& mpinfo, const DEFECTLIST& defectlist,
                               const RESULTDATA& positions, int project)
{
    const bool corvin = project == PROJECT::Corvin;
    RdtReportText r;
    QString& out = r.text;
    // steps records how far composing got; the writer logs one line per entry.
    r.steps << QStringLiteral("step0");

    AppendFields(out, {{QStringLiteral("Result"), ReportVerdict(mpinfo, diskinfo.fw_base)},
                       {QStringLiteral("Utility Version"), QLatin1String(Project_Title)},
                       {QStringLiteral("FW State"), FwStateText(diskinfo.fw_base)},
                       {QStringLiteral("FW Version"), Utf16Field(diskinfo.FWVersion)},
                       {QStringLiteral("MN"), Utf16Field(diskinfo.ModelName)},
                       {QStringLiteral("SN"), Utf16Field(diskinfo.DrvSN)}});
    out += QLatin1Char('\n');
    AppendFields(out, SummaryFields(mpinfo, corvin));

    // Without valid channel, chip-enable and LUN counts, the report ends after the summary fields,
    // with no lists.
    if (!GeometryValid(mpinfo))
        return r;

    r.steps << QStringLiteral("step1");
    AppendListHead(out, corvin ? kOverallCorvin : kOverall);
    AppendRows(out, corvin ? kOverallCorvin : kOverall, OverallDefectRows(positions, mpinfo));
    out += QLatin1String(kEndLine);

    // When the defect list is empty, the factory and RDT lists still get their title, header and
    // end line, but no rows.
    const bool empty = DefectListEmpty(defectlist);
    r.steps << QStringLiteral("step2");
    AppendListHead(out, kFactory);
    if (!empty)
        AppendRows(out, kFactory, FactoryDefectRows(positions, defectlist, FactoryDefectRange(mpinfo)));
    out += QLatin1String(kEndLine);

    r.steps << QStringLiteral("step3");
    AppendListHead(out, kRdt);
    if (!empty)
        AppendRows(out, kRdt, RdtDefectRows(positions, defectlist, RdtDefectRange(mpinfo)));
    out += QLatin1String(kEndLine);

    r.steps << QStringLiteral("step4");
    // Only Corvin reports carry the DDR section.
    if (!corvin)
        return r;

    out += QLatin1String("\n\nDDR Information\n");
    AppendFields(out, DdrInfoFields(mpinfo));

    AppendListHead(out, kDdrFailures);
    // With DdrSlots or more failures, the DDR list keeps its title and header but gets no rows and
    // no end line.
    if (mpinfo.ddr_failed_cnt < DdrSlots) {
        AppendRows(out, kDdrFailures, DdrFailureRows(mpinfo, 0, mpinfo.ddr_failed_cnt));
        out += QLatin1String(kEndLine);
        r.steps << QStringLiteral("step3");
    }
    return r;
}

bool result_save_RDTresult(int iIndex, const DISKINFO& diskinfo, const MIDMPINFO& mpinfo, const DEFECTLIST& defectlist,
                           const QString& txtfilename, QString* error)
{
    // Uses the global position map ResultData and the project code of the loaded configuration.
    return result_save_RDTresult(iIndex, diskinfo, mpinfo, defectlist, txtfilename, ResultData,
                                 ProgramInfo.ProjectCode, error);
}

bool result_save_RDTresult(int iIndex, const DISKINFO& diskinfo, const MIDMPINFO& mpinfo, const DEFECTLIST& defectlist,
                           const QString& txtfilename, const RESULTDATA& positions, int project, QString* error)
{
    // An empty name writes nothing and still counts as success.
    if (txtfilename.isEmpty())
        return true;
    const RdtReportText report = ComposeRdtReport(diskinfo, mpinfo, defectlist, positions, project);
    // The steps are logged before encoding, so they appear even when the write then fails.
    for (const QString& step : report.steps)
        OutputLog(QStringLiteral("[TAB_Result] [%1] result_save_RDTresult %2").arg(iIndex).arg(step));

    QString text = report.text;
    // CRLF line ends are applied only here; the composed text keeps "\n".
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QTextCodec* codec = QTextCodec::codecForLocale();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);  // no byte-order mark
    const QByteArray bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    // Any character the locale code page cannot encode fails the whole write, and no file is
    // touched.
    if (state.invalidChars > 0) {
        if (error)
            *error = QStringLiteral("the report holds text the code page %1 cannot write")
                         .arg(QString::fromLatin1(codec->name()));
        return false;
    }
    if (!Platform::writeFileAtomic(txtfilename, bytes)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(txtfilename);
        return false;
    }
    return true;
}

QString AutoRdtReportPath(const QString& logFolder, const QString& day, const QString& serial, bool fail)
{
    // For serial "A/B:1" with fail set, this gives <log>/RDT_Result/<day>/RDT_SNA_B_1_FAIL.txt;
    // day is used as given.
    return QStringLiteral("%1/RDT_Result/%2/RDT_SN%3%4.txt")
        .arg(logFolder, day, FileNameRegularize(serial), fail ? QStringLiteral("_FAIL") : QString());
}
