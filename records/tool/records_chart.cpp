#include "records/tool/records_chart.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

bool WriteYieldChart(const QString& path, const QString& title, const QVector<YieldRow>& rows, QString* error)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind != QLatin1String("png") && kind != QLatin1String("svg")) {
        *error = QStringLiteral("chart file %1: the name must end in .png or .svg").arg(path);
        return false;
    }
    auto* pass = new QBarSet(QStringLiteral("PASS"));
    auto* ng = new QBarSet(QStringLiteral("NG"));
    pass->setColor(QColor(0, 170, 0));
    ng->setColor(QColor(210, 0, 0));
    QStringList categories;
    qint64 most = 0;
    for (const YieldRow& row : rows) {
        *pass << double(row.passed);
        *ng << double(row.total - row.passed);
        categories << QStringLiteral("%1<br>%2% (%3/%4)")
                          // Axis labels are rich text: a name is shown as its characters.
                          .arg((row.keys.isEmpty() ? QStringLiteral("All") : row.keys.join(QStringLiteral(" / "))).toHtmlEscaped())
                          .arg(row.yieldPercent(), 0, 'f', 1)
                          .arg(row.passed)
                          .arg(row.total);
        most = qMax(most, row.total);
    }
    auto* series = new QStackedBarSeries;
    series->append(pass);
    series->append(ng);

    QChart chart;
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setTitle(title);
    chart.addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories.isEmpty() ? QStringList{QStringLiteral("No runs")} : categories);
    chart.addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setRange(0, double(qMax<qint64>(most, 1)));
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("Runs"));
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart.legend()->setAlignment(Qt::AlignBottom);

    const QSize size(qMax(800, 260 * int(rows.size()) + 160), 520);
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.setGeometry(0, 0, size.width(), size.height());
    scene.setSceneRect(0, 0, size.width(), size.height());

    bool ok = true;
    if (kind == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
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
        svg.setTitle(title);
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            scene.render(&painter);
            ok = painter.end();
        }
    }
    scene.removeItem(&chart);
    ok = ok && QFileInfo(path).size() > 0;
    if (!ok)
        *error = QStringLiteral("chart file %1 cannot be written").arg(path);
    return ok;
}
