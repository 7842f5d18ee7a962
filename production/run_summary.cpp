/*
 * Builds the run summary lines from the last run's tally and the shift's per-state tallies.
 * LastRunText phrases the last run in a long or brief form, with Yield and Clock formatting the
 * percentage and cycle time. The two public functions then append the shift part, per state or as
 * one total, only when the shift list is not empty.
 */
#include "production/run_summary.h"

#include <QStringList>

namespace {

QString Yield(qint64 passed, qint64 failed)
{
    // A run where no disk ran gives 0.0% instead of dividing by zero; 7 passed and 1 failed give
    // 87.5%, to one decimal.
    const qint64 runs = passed + failed;
    return QString::number(runs ? 100.0 * double(passed) / double(runs) : 0.0, 'f', 1) + QLatin1Char('%');
}

// Minutes are not limited to two digits, as on the progress bars.
QString Clock(qint64 seconds)
{
    // Both parts are zero-padded to two digits: 65 seconds gives 01:05, and 6000 gives 100:00.
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

namespace {

QString LastRunText(const std::optional<RunTally>& last, bool brief = false)
{
    QString text;
    if (!last) {
        text = QStringLiteral("No run yet");
    } else if (last->passed + last->failed == 0) {
        // With no verdicts, the yield is left out rather than shown as 0.0%.
        text = QStringLiteral("Last run %1: no disk ran, cycle %2").arg(last->state, Clock(last->cycleSeconds));
    } else {
        text = (brief ? QStringLiteral("Last run %1: %2 PASS, %3 NG (%4) in %5")
                      : QStringLiteral("Last run %1: %2 PASS, %3 NG, yield %4, cycle %5"))
                   .arg(last->state)
                   .arg(last->passed)
                   .arg(last->failed)
                   .arg(Yield(last->passed, last->failed), Clock(last->cycleSeconds));
    }
    return text;
}

}  // namespace

QString RunSummaryText(const std::optional<RunTally>& last, const QVector<StateTally>& shift, const QString& since)
{
    QString text = LastRunText(last);
    QStringList states;
    for (const StateTally& t : shift)
        states << QStringLiteral("%1 %2 PASS, %3 NG (%4)").arg(t.state).arg(t.passed).arg(t.failed).arg(Yield(t.passed, t.failed));
    if (!states.isEmpty())
        text += QStringLiteral(" | Shift since %1: %2").arg(since, states.join(QStringLiteral("; ")));
    return text;
}

QString RunSummaryShortText(const std::optional<RunTally>& last, const QVector<StateTally>& shift, const QString& since)
{
    QString text = LastRunText(last, true);
    if (shift.isEmpty())
        return text;
    qint64 passed = 0, failed = 0;
    for (const StateTally& t : shift) {
        passed += t.passed;
        failed += t.failed;
    }
    // One yield over the sums of every state: 14 PASS and 1 NG plus 1 PASS give 15 PASS, 1 NG
    // (93.8%).
    text += QStringLiteral(" | Shift since %1: %2 PASS, %3 NG (%4)").arg(since).arg(passed).arg(failed).arg(Yield(passed, failed));
    return text;
}
