#include "app/notice_strip.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include "util/program_info.h"

namespace NoticeStrip {

QStringList Lines(const QVector<StationNotices::Notice>& notices, int maxLines, const QFontMetrics& metrics, int width)
{
    const int shown = qMin(int(notices.size()), qMax(1, maxLines));
    QStringList lines;
    for (int i = 0; i < shown; ++i) {
        // The last line says how many more there are; each line shows the start of its notice.
        const int more = i == shown - 1 ? int(notices.size()) - shown : 0;
        const QString suffix = more ? QStringLiteral("  (+%1 more, point here to read them)").arg(more) : QString();
        lines << metrics.elidedText(notices[i].text, Qt::ElideRight, width - metrics.horizontalAdvance(suffix)) + suffix;
    }
    return lines;
}

namespace {

// Lines the notices may take without pressing the port rows below their least height.
int LinesThatFit(QWidget* window, QLabel* notices)
{
    QWidget* area = window->findChild<QWidget*>(QStringLiteral("verticalLayoutWidget_10"));
    QWidget* summary = window->findChild<QWidget*>(QStringLiteral("mp_summary"));
    if (!area || !summary)
        return 1;
    int rows = 0;
    for (int port = 0; port < MaxPorts; ++port)
        if (auto* form = window->findChild<QFormLayout*>(QStringLiteral("mp_portform_%1").arg(port)))
            rows += form->minimumSize().height();
    rows += (MaxPorts - 1) * 2;  // the lines between the rows
    const int strip = summary->sizeHint().height() + 5;  // its margins and top border
    return (area->height() - rows - strip) / qMax(1, notices->fontMetrics().lineSpacing());
}

}  // namespace

void Show(QWidget* window)
{
    auto* label = window->findChild<QLabel*>(QStringLiteral("mp_notices"));
    if (!label)
        return;
    // The strip's font comes from the window's style sheet.
    label->ensurePolished();
    const QVector<StationNotices::Notice> notices = StationNotices::Snapshot();
    if (notices.isEmpty()) {
        label->clear();
        label->setToolTip(QString());
        label->hide();
        return;
    }
    QWidget* area = window->findChild<QWidget*>(QStringLiteral("verticalLayoutWidget_10"));
    const int width = (area ? area->width() : label->width()) - 8;
    const QStringList lines = Lines(notices, LinesThatFit(window, label), label->fontMetrics(), width);
    QStringList full;
    for (const StationNotices::Notice& n : notices)
        full << n.text;
    label->setText(lines.join(QLatin1Char('\n')));
    label->setToolTip(full.join(QLatin1Char('\n')));
    label->show();
}

}  // namespace NoticeStrip
