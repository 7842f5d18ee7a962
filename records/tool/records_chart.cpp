/*
 * Draws pass and fail counts as a stacked bar chart, one bar per YieldRow, and writes it as PNG or
 * SVG chosen by the file's suffix. YieldChartLabels turns each row's keys into label lines and
 * replaces long keys with numbered short forms listed in a legend under the chart. WriteYieldChart
 * builds the chart in a scene, lays it out so that bar positions are known, and prints each bar's
 * yield over it. It then renders the scene and takes the chart out again before both go. The width
 * grows with the number of bars, and the height with the legend's lines.
 */
#include "records/tool/records_chart.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {

constexpr int ChartHeight = 520;
// Each bar's room; the axis gives a label (the group's names, one a line) a little less than it.
constexpr int GroupWidth = 320;
constexpr int MaxTicks = 10;

// The step between the run axis' ticks: 1, 2 or 5 times a power of ten, so that every tick is a
// whole number of runs and there are no more than MaxTicks steps up to the tallest bar.
qint64 TickStep(qint64 most)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on, and takes the first step that needs at most MaxTicks
    // steps, rounded up. For most = 37, step 1 needs 37 and step 2 needs 19, but step 5 needs 8,
    // so 5 is returned.
    for (qint64 scale = 1;; scale *= 10)
        for (qint64 factor : {1, 2, 5})
            if ((most + factor * scale - 1) / (factor * scale) <= MaxTicks)
                return factor * scale;
}

QString YieldText(const YieldRow& row)
{
    return QString::number(row.yieldPercent(), 'f', 1) + QLatin1Char('%');
}

// The bar's yield, printed inside its top in white where the bar is tall enough, else just above it.
void PrintYield(QChart& chart, QAbstractSeries* series, int index, const YieldRow& row)
{
    // With the chart as parent, the label is drawn and deleted along with it.
    auto* label = new QGraphicsSimpleTextItem(YieldText(row), &chart);
    // Above the plot's own items, which the chart stacks high.
    label->setZValue(1000);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    const QRectF box = label->boundingRect();
    const QPointF top = chart.mapToPosition(QPointF(index, double(row.total)), series);
    const QPointF bottom = chart.mapToPosition(QPointF(index, 0), series);
    // The bar's height in pixels must fit the text plus a 2-pixel margin on each side. A
    // 14-pixel-high text goes inside a 20-pixel bar but above a 15-pixel one.
    const bool inside = bottom.y() - top.y() >= box.height() + 4;
    label->setBrush(inside ? QColor(Qt::white) : QColor(50, 50, 50));
    label->setPos(top.x() - box.width() / 2, inside ? top.y() + 2 : top.y() - box.height() - 2);
}

}  // namespace

ChartLabels YieldChartLabels(const QVector<YieldRow>& rows, int maxChars)
{
    ChartLabels labels;
    // The same long key in several rows gets one mark and one legend line.
    QHash<QString, QString> shortened;  // full key -> its numbered short form
    for (const YieldRow& row : rows) {
        QStringList lines;
        for (const QString& key : row.keys) {
            if (key.isEmpty()) {
                lines << QStringLiteral("(none)");
            } else if (key.size() <= maxChars) {
                lines << key;
            } else {
                if (!shortened.contains(key)) {
                    const QString mark = QStringLiteral("[%1] ").arg(labels.legend.size() + 1);
                    // With maxChars 20, the first long key gets the mark "[1] " (4 characters)
                    // plus 15 characters of the key and an ellipsis, 20 in all. qMax keeps at
                    // least one character of the key.
                    shortened[key] = mark + key.left(qMax(1, maxChars - int(mark.size()) - 1)) + QChar(0x2026);
                    labels.legend << mark + key;
                }
                lines << shortened[key];
            }
        }
        if (lines.isEmpty())
            lines << QStringLiteral("All");
        labels.bars << lines;
    }
    return labels;
}

bool WriteYieldChart(const QString& path, const QStringList& title, const QVector<YieldRow>& rows, QString* error)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind != QLatin1String("png") && kind != QLatin1String("svg")) {
        *error = QStringLiteral("chart file %1: the name must end in .png or .svg").arg(path);
        return false;
    }
    const ChartLabels labels = YieldChartLabels(rows);
    auto* pass = new QBarSet(QStringLiteral("PASS"));
    auto* ng = new QBarSet(QStringLiteral("NG"));
    pass->setColor(QColor(0, 170, 0));
    ng->setColor(QColor(210, 0, 0));
    QStringList categories;
    // Starting at 1 keeps TickStep and the axis range valid with no rows or with all totals zero:
    // the axis then runs from 0 to 1.
    qint64 most = 1;
    for (int i = 0; i < rows.size(); ++i) {
        const YieldRow& row = rows[i];
        *pass << double(row.passed);
        *ng << double(row.total - row.passed);
        // Axis labels are rich text: a name is shown as its characters.
        QStringList lines;
        for (const QString& line : labels.bars[i])
            lines << line.toHtmlEscaped();
        categories << QStringLiteral("%1<br>%2/%3 PASS").arg(lines.join(QStringLiteral("<br>"))).arg(row.passed).arg(row.total);
        most = qMax(most, row.total);
    }
    auto* series = new QStackedBarSeries;
    series->append(pass);
    series->append(ng);

    QChart chart;
    chart.setAnimationOptions(QChart::NoAnimation);
    QStringList titleLines;
    for (const QString& line : title)
        titleLines << line.toHtmlEscaped();
    chart.setTitle(titleLines.join(QStringLiteral("<br>")));
    chart.addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    chart.addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    const qint64 step = TickStep(most);
    // Rounds the top up to a multiple of the step, so the last tick sits at the axis' end. For
    // most = 37 with step 5, the axis ends at 40.
    y->setRange(0, double((most + step - 1) / step * step));
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(double(step));
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("Runs"));
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart.legend()->setAlignment(Qt::AlignBottom);

    const int lineHeight = QFontMetrics(chart.font()).lineSpacing();
    const int legendHeight = labels.legend.isEmpty() ? 0 : lineHeight * int(labels.legend.size()) + 12;
    // At least 800 wide, else 320 per bar plus 160, so four bars give 1440. The legend adds one
    // line per entry plus 12.
    const QSize size(qMax(800, GroupWidth * int(rows.size()) + 160), ChartHeight + legendHeight);
    QGraphicsScene scene;
    scene.addItem(&chart);
    // The chart takes only ChartHeight, and the legend text is placed in the space below it, in
    // line with the plot area's left edge.
    chart.setGeometry(0, 0, size.width(), ChartHeight);
    scene.setSceneRect(0, 0, size.width(), size.height());
    // The plot area is placed by the chart's layout, which the bars' positions depend on.
    if (QGraphicsLayout* layout = chart.layout())
        layout->activate();
    for (int i = 0; i < rows.size(); ++i)
        PrintYield(chart, series, i, rows[i]);
    if (!labels.legend.isEmpty()) {
        auto* legend = new QGraphicsSimpleTextItem(labels.legend.join(QLatin1Char('\n')));
        legend->setFont(chart.font());
        legend->setPos(chart.plotArea().left(), ChartHeight);
        scene.addItem(legend);
    }

    bool ok = true;
    if (kind == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32);
        // The fill makes everything the scene leaves unpainted white.
        image.fill(Qt::white);
        {
            // The painter ends at the close of this block, before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter);
        }
        ok = image.save(path, "PNG");
    } else {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title.join(QStringLiteral(", ")));
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            scene.render(&painter);
            ok = painter.end();
        }
    }
    // The scene would delete its items when it is destroyed, and the chart lives on the stack, so
    // it must leave the scene first.
    scene.removeItem(&chart);
    // A missing file has size 0, so a write that reported success but left no content also counts
    // as a failure.
    ok = ok && QFileInfo(path).size() > 0;
    if (!ok)
        *error = QStringLiteral("chart file %1 cannot be written").arg(path);
    return ok;
}
