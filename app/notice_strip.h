// The station's notices in the strip under the port panel: one line each, cut to the strip's width;
// when more are raised than lines fit beside the port rows, the last line counts the others after
// its own notice. The full texts are the strip's tooltip.
#pragma once

#include <QStringList>
#include <QVector>

#include "util/station_notices.h"

class QFontMetrics;
class QWidget;

namespace NoticeStrip {

// The lines for the notices: at most maxLines (at least one), each cut to width pixels.
QStringList Lines(const QVector<StationNotices::Notice>& notices, int maxLines, const QFontMetrics& metrics,
                  int width);

// Paints the window's notice lines (mp_notices) from the board; hidden when nothing is raised.
void Show(QWidget* window);

}  // namespace NoticeStrip
