// Draws the station's built-in images and writes them as PNG files and PNG-in-ICO icons.
// Every picture is drawn on a 64-unit square grid and scaled, so one drawing serves all sizes.
// Tab and port-button pictures are light, because they sit on the blue tab and port buttons;
// everything else is dark blue with a teal accent, for the white side bars.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Shared palette. The drawings take their colours from here, apart from a few one-off greens (the
// disk-on lamp and the start button's rim) and the scan lens, which is Teal with alpha, so
// changing a constant recolours every picture that uses it.
const QColor DarkBlue(0, 91, 148);
const QColor PaleBlue(167, 192, 207);
const QColor Teal(5, 184, 204);
const QColor Ink(50, 50, 50);
const QColor Grey(120, 132, 142);
const QColor LightGrey(190, 204, 214);
const QColor Green(36, 168, 88);
const QColor Red(214, 58, 48);
const QColor Amber(240, 164, 24);
const QColor White(255, 255, 255);
const QColor Light(250, 250, 250);

using Draw = std::function<void(QPainter&)>;

// Strokes get round caps and joins, so line ends and polyline corners come out rounded. Widths are
// in grid units: a 4-unit stroke on a 16-pixel icon scales by 16/64 = 0.25 and ends up 1 pixel
// wide.
QPen Stroke(const QColor& c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Scales the painter so the unitsW x unitsH grid fills w x h pixels. For example, a 30-pixel icon
// of a 64-unit drawing gets a scale of 30/64 ≈ 0.47 on both axes. Non-square outputs pass their
// own units so the drawing is not stretched, as the 184 x 28 wordmark does.
QImage Render(int w, int h, const Draw& draw, qreal unitsW = 64, qreal unitsH = 64)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared to transparent first; only the
    // drawn shapes end up opaque.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The scale must be set before draw runs, because every coordinate in the drawing functions is
    // in grid units.
    p.scale(w / unitsW, h / unitsH);
    draw(p);
    // Painting is finished before the image is converted, since the painter still holds the image
    // until end().
    p.end();
    // Painting happens in premultiplied ARGB; the result is returned as straight ARGB32, so the
    // saved PNGs carry unpremultiplied alpha.
    return img.convertToFormat(QImage::Format_ARGB32);
}

// ---- shared shapes ----

// Round badge in a corner with a symbol: '+', '-' or '!'.
void Badge(QPainter& p, QPointF c, qreal r, const QColor& fill, char symbol)
{
    // The 3-unit white outline separates the badge from the picture it overlaps.
    p.setPen(Stroke(White, 3));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setPen(Stroke(White, 4.5));
    // Each arm reaches half the radius from the centre; with r = 13 the strokes run from 6.5 units
    // before the centre to 6.5 after it.
    const qreal a = r * 0.5;
    if (symbol == '+' || symbol == '-')
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    if (symbol == '+')
        p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    // '!' is a bar from above the centre down to a quarter arm below it, then a point. The
    // 4.5-wide round-cap pen turns the point into a round dot. Any other symbol leaves only the
    // circle.
    if (symbol == '!') {
        p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a * 0.25));
        p.drawPoint(QPointF(c.x(), c.y() + a * 0.85));
    }
}

void Document(QPainter& p, const QColor& line)
{
    // The outline cuts the top-right corner from (38,4) to (52,18); the polyline after it draws
    // the folded flap's two inner edges.
    QPainterPath page;
    page.moveTo(12, 4);
    page.lineTo(38, 4);
    page.lineTo(52, 18);
    page.lineTo(52, 60);
    page.lineTo(12, 60);
    page.closeSubpath();
    p.setPen(Stroke(line, 4));
    p.setBrush(White);
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(38, 4), QPointF(38, 18), QPointF(52, 18)}));
    p.setPen(Stroke(PaleBlue, 3.5));
    // Three pale lines stand for text on the page.
    for (int y : {28, 36, 44})
        p.drawLine(QPointF(20, y), QPointF(44, y));
}

void Gear(QPainter& p, QPointF c, qreal outer, qreal inner, qreal hole, const QColor& fill, int teeth)
{
    QPainterPath gear;
    // Each tooth takes four points: two at the outer radius and two at the inner, giving
    // flat-topped teeth. With 8 teeth that is 32 points, 11.25° apart, and the minus 90° start
    // puts the first tooth at the top.
    const int n = teeth * 4;
    for (int i = 0; i < n; ++i) {
        const qreal ang = 2 * M_PI * i / n - M_PI / 2;
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF pt(c.x() + r * qCos(ang), c.y() + r * qSin(ang));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    // The hole is added as a second subpath, and the odd-even rule leaves it unfilled, so the
    // background shows through.
    gear.addEllipse(c, hole, hole);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(gear);
}

void Person(QPainter& p, const QColor& fill, QPointF head, qreal headR, QRectF body)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(head, headR, headR);
    QPainterPath shoulders;
    shoulders.moveTo(body.left(), body.bottom());
    // The cubic runs from the body's bottom-left to bottom-right, with both control points at its
    // top corners, which makes rounded shoulders; closing the path fills along the bottom edge.
    shoulders.cubicTo(body.left(), body.top(), body.right(), body.top(), body.right(), body.bottom());
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

// An M.2 disk seen from above: board, two chips, contact fingers on the right.
void Disk(QPainter& p, const QColor& board, const QColor& chip, bool filled)
{
    p.setPen(Stroke(board, 4));
    // The same board outline serves as a filled board (disk on) or just an outline (disk off, info
    // icon).
    p.setBrush(filled ? QBrush(board) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(QRectF(6, 20, 46, 24), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(chip);
    p.drawRect(QRectF(12, 26, 12, 12));
    p.drawRect(QRectF(28, 26, 12, 12));
    p.setPen(Stroke(board, 3));
    // Four contact fingers sit right of the board at x 54 to 60. The minus 1 places them at y 23
    // to 41, inside the board's 20 to 44 span.
    for (int y : {24, 30, 36, 42})
        p.drawLine(QPointF(54, y - 1), QPointF(60, y - 1));
}

void Eye(QPainter& p, const QColor& line, const QColor& pupil)
{
    QPainterPath eye;
    // Two quadratic curves mirrored about y = 32 make an almond shape from x 4 to 60.
    eye.moveTo(4, 32);
    eye.quadTo(32, 4, 60, 32);
    eye.quadTo(32, 60, 4, 32);
    p.setPen(Stroke(line, 6));
    p.setBrush(White);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(pupil);
    p.drawEllipse(QPointF(32, 32), 10, 10);
}

void Floppy(QPainter& p, QRectF r, const QColor& body)
{
    QPainterPath shape;
    // The clipped corner is 18% of the width; for a 52-wide floppy that is 9.36 units.
    const qreal cut = r.width() * 0.18;
    shape.moveTo(r.left(), r.top());
    shape.lineTo(r.right() - cut, r.top());
    shape.lineTo(r.right(), r.top() + cut);
    shape.lineTo(r.right(), r.bottom());
    shape.lineTo(r.left(), r.bottom());
    shape.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(shape);
    p.setBrush(White);
    // White shutter along the top; a smaller body-coloured slot sits on it, then a white label
    // with two pale lines lower down.
    p.drawRect(QRectF(r.left() + r.width() * 0.22, r.top(), r.width() * 0.5, r.height() * 0.3));
    p.setBrush(body);
    p.drawRect(QRectF(r.left() + r.width() * 0.52, r.top() + r.height() * 0.05, r.width() * 0.12,
                      r.height() * 0.2));
    p.setBrush(White);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.14, r.top() + r.height() * 0.52, r.width() * 0.72,
                             r.height() * 0.4),
                      2, 2);
    p.setPen(Stroke(PaleBlue, 2.5));
    const qreal x0 = r.left() + r.width() * 0.24, x1 = r.left() + r.width() * 0.76;
    p.drawLine(QPointF(x0, r.top() + r.height() * 0.66), QPointF(x1, r.top() + r.height() * 0.66));
    p.drawLine(QPointF(x0, r.top() + r.height() * 0.8), QPointF(x1, r.top() + r.height() * 0.8));
}

void BarChart(QPainter& p)
{
    p.setPen(Stroke(DarkBlue, 4));
    p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(6, 58), QPointF(58, 58)}));
    p.setPen(Qt::NoPen);
    p.setBrush(DarkBlue);
    p.drawRect(QRectF(14, 34, 9, 20));
    p.setBrush(Teal);
    p.drawRect(QRectF(27, 20, 9, 34));
    p.setBrush(DarkBlue);
    p.drawRect(QRectF(40, 28, 9, 26));
}

// The program's mark: a rounded square holding a "Z" over a teal base line.
void Mark(QPainter& p, const QColor& bg, const QColor& border, const QColor& letter)
{
    // When the border matches the background, no outline is stroked: DrawLogo gets a plain dark
    // square, while DrawLogoLite gets a 4-unit teal border.
    p.setPen(border == bg ? Qt::NoPen : QPen(border, 4));
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 13, 13);
    // A square cap and miter join keep the Z's corners sharp, unlike the rounded Stroke pen.
    QPen z(letter, 8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(z);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(18, 16), QPointF(46, 16), QPointF(18, 42), QPointF(46, 42)}));
    p.setPen(Qt::NoPen);
    p.setBrush(Teal);
    p.drawRoundedRect(QRectF(16, 49, 32, 5), 2.5, 2.5);
}

// ---- the pictures ----

void DrawLogo(QPainter& p) { Mark(p, DarkBlue, DarkBlue, White); }
void DrawLogoLite(QPainter& p) { Mark(p, White, Teal, DarkBlue); }

void DrawWordmark(QPainter& p)
{
    // 184 x 28 units: the mark, then the name.
    p.save();
    // Shrinks the 64-unit mark to 28 units so it fills the wordmark's height. save and restore
    // keep the text that follows unscaled.
    p.scale(28.0 / 64, 28.0 / 64);
    DrawLogo(p);
    p.restore();
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(19);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(f);
    p.setPen(DarkBlue);
    // The text box starts at x 35, just past the 28-unit mark with a gap, and runs to the 184-unit
    // right edge.
    p.drawText(QRectF(35, 0, 149, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZENTROVA"));
}

void DrawTimer(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(DarkBlue);
    p.drawRoundedRect(QRectF(26, 2, 12, 7), 2, 2);
    p.drawRect(QRectF(30, 8, 4, 6));
    p.save();
    // The side button is drawn in coordinates turned 45° about (50,16), so the rectangle centred
    // on the origin comes out tilted.
    p.translate(50, 16);
    p.rotate(45);
    p.drawRoundedRect(QRectF(-3, -4, 6, 8), 1.5, 1.5);
    p.restore();
    p.setPen(Stroke(DarkBlue, 4.5));
    p.setBrush(White);
    p.drawEllipse(QPointF(32, 37), 24, 24);
    p.setPen(QPen(Teal, 5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. The arc starts at 12 o'clock (90°), and the
    // negative span runs 130° clockwise.
    p.drawArc(QRectF(13.5, 18.5, 37, 37), 90 * 16, -130 * 16);
    p.setPen(Stroke(Ink, 2));
    // Twelve ticks, with angles measured clockwise from the top (x uses sin, y uses minus cos).
    // Every third tick (12, 3, 6, 9 o'clock) starts at radius 13 instead of 15, so it is longer;
    // all ticks end at 16.5.
    for (int i = 0; i < 12; ++i) {
        const qreal a = 2 * M_PI * i / 12;
        const qreal r0 = (i % 3 == 0) ? 13 : 15;
        p.drawLine(QPointF(32 + r0 * qSin(a), 37 - r0 * qCos(a)), QPointF(32 + 16.5 * qSin(a), 37 - 16.5 * qCos(a)));
    }
    p.setPen(Stroke(DarkBlue, 3.5));
    // Minute hand straight up, hour hand towards roughly four o'clock.
    p.drawLine(QPointF(32, 37), QPointF(32, 25));
    p.drawLine(QPointF(32, 37), QPointF(40, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(Teal);
    p.drawEllipse(QPointF(32, 37), 3.5, 3.5);
}

void DrawQc(QPainter& p)
{
    QPainterPath shield;
    shield.moveTo(32, 3);
    shield.lineTo(56, 12);
    shield.cubicTo(56, 38, 46, 52, 32, 61);
    shield.cubicTo(18, 52, 8, 38, 8, 12);
    shield.closeSubpath();
    p.setPen(Stroke(DarkBlue, 4));
    p.setBrush(Teal);
    p.drawPath(shield);
    p.setPen(Stroke(White, 7));
    p.drawPolyline(QPolygonF({QPointF(20, 32), QPointF(29, 41), QPointF(45, 23)}));
}

void DrawUser(QPainter& p) { Person(p, DarkBlue, QPointF(32, 19), 13, QRectF(8, 34, 48, 28)); }

void DrawUserLogo(QPainter& p)
{
    p.setPen(Stroke(DarkBlue, 3));
    p.setBrush(PaleBlue);
    p.drawEllipse(QPointF(32, 32), 29, 29);
    QPainterPath clip;
    clip.addEllipse(QPointF(32, 32), 27.5, 27.5);
    // The clip, slightly inside the 29-unit ring, keeps the shoulders from spilling past the
    // circle; it is switched off before returning so no later drawing is clipped.
    p.setClipPath(clip);
    Person(p, DarkBlue, QPointF(32, 25), 11, QRectF(12, 38, 40, 30));
    p.setClipping(false);
}

void DrawFnMp(QPainter& p)
{
    // A light gear with a hole shows the blue button through its middle.
    Gear(p, QPointF(32, 32), 28, 21, 8, Light, 8);
}

void DrawFnSet(QPainter& p)
{
    const qreal ys[3] = {14, 32, 50};
    // Each slider's knob sits at its own x, so the three do not line up.
    const qreal knob[3] = {42, 20, 36};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Stroke(Light, 5));
        p.drawLine(QPointF(6, ys[i]), QPointF(58, ys[i]));
        p.setPen(Qt::NoPen);
        p.setBrush(Light);
        p.drawEllipse(QPointF(knob[i], ys[i]), 8, 8);
    }
}

void DrawFnSsdInfo(QPainter& p)
{
    p.save();
    // Moves the disk up 6 units to make room for the two lines below it.
    p.translate(0, -6);
    Disk(p, Light, Light, false);
    p.restore();
    p.setPen(Stroke(Light, 5));
    p.drawLine(QPointF(18, 52), QPointF(46, 52));
    p.drawLine(QPointF(24, 60), QPointF(40, 60));
}

void DrawFnResult(QPainter& p)
{
    p.setPen(Stroke(Light, 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(10, 8, 44, 52), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Light);
    p.drawRoundedRect(QRectF(22, 3, 20, 10), 3, 3);
    p.setPen(Stroke(Light, 6));
    p.drawPolyline(QPolygonF({QPointF(20, 36), QPointF(29, 45), QPointF(45, 26)}));
}

void DrawFnCharts(QPainter& p)
{
    p.setPen(Stroke(Light, 4.5));
    p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(6, 58), QPointF(58, 58)}));
    p.setPen(Stroke(Light, 5));
    const QPolygonF line({QPointF(14, 46), QPointF(26, 30), QPointF(38, 38), QPointF(54, 14)});
    p.drawPolyline(line);
    p.setPen(Qt::NoPen);
    p.setBrush(Light);
    for (const QPointF& pt : line)
        p.drawEllipse(pt, 5, 5);
}

void DrawDiskOn(QPainter& p)
{
    Disk(p, Light, DarkBlue, true);
    p.setPen(QPen(DarkBlue, 2));
    // Green lamp above the board for a connected disk.
    p.setBrush(QColor(60, 220, 110));
    p.drawEllipse(QPointF(32, 12), 6, 6);
}

void DrawDiskOff(QPainter& p)
{
    Disk(p, LightGrey, LightGrey, false);
}

void DrawDropArrow(QPainter& p)
{
    p.setPen(Stroke(Grey, 8));
    p.drawPolyline(QPolygonF({QPointF(14, 24), QPointF(32, 42), QPointF(50, 24)}));
}

void DrawViewFix(QPainter& p)
{
    p.setPen(Stroke(Grey, 7));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(18, 6, 28, 32), 0, 180 * 16);
    p.drawLine(QPointF(18, 22), QPointF(18, 28));
    p.drawLine(QPointF(46, 22), QPointF(46, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(Grey);
    p.drawRoundedRect(QRectF(10, 28, 44, 32), 5, 5);
    p.setBrush(White);
    p.drawEllipse(QPointF(32, 42), 5, 5);
    p.drawRect(QRectF(30, 44, 4, 9));
}

void DrawViewHide(QPainter& p)
{
    Eye(p, Grey, Grey);
    // A 12-wide white stroke first cuts a gap through the eye; the 6-wide grey slash drawn on top
    // then stands apart from it.
    p.setPen(Stroke(White, 12));
    p.drawLine(QPointF(10, 54), QPointF(54, 10));
    p.setPen(Stroke(Grey, 6));
    p.drawLine(QPointF(10, 54), QPointF(54, 10));
}

void DrawViewShow(QPainter& p) { Eye(p, DarkBlue, Teal); }

void DrawBullet(QPainter& p)
{
    p.setPen(QPen(DarkBlue, 8));
    p.setBrush(White);
    p.drawEllipse(QPointF(32, 32), 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(Teal);
    p.drawEllipse(QPointF(32, 32), 11, 11);
}

void DrawCfgNew(QPainter& p)
{
    Document(p, DarkBlue);
    Badge(p, QPointF(48, 48), 13, Teal, '+');
}

void DrawCfgSave(QPainter& p) { Floppy(p, QRectF(6, 6, 52, 52), DarkBlue); }

void DrawCfgSaveAs(QPainter& p)
{
    Floppy(p, QRectF(4, 4, 44, 44), DarkBlue);
    p.save();
    // The pencil is drawn in coordinates turned 45° about (46,46): its body runs from y −22 to 6,
    // and the ink tip from 6 to 15.
    p.translate(46, 46);
    p.rotate(45);
    p.setPen(QPen(White, 2.5));
    p.setBrush(Teal);
    p.drawRect(QRectF(-5, -22, 10, 28));
    QPainterPath tip;
    tip.moveTo(-5, 6);
    tip.lineTo(5, 6);
    tip.lineTo(0, 15);
    tip.closeSubpath();
    p.setBrush(Ink);
    p.drawPath(tip);
    p.restore();
}

void DrawChartAdd(QPainter& p)
{
    BarChart(p);
    Badge(p, QPointF(48, 16), 12, Teal, '+');
}

void DrawChartDel(QPainter& p)
{
    BarChart(p);
    Badge(p, QPointF(48, 16), 12, Red, '-');
}

void DrawErrList(QPainter& p)
{
    for (int i = 0; i < 4; ++i) {
        // Rows sit 13 apart at y 10, 23, 36 and 49. Only the first two lines run to x 56; the last
        // two stop at 30, leaving room for the warning triangle.
        const qreal y = 10 + i * 13;
        p.setPen(Qt::NoPen);
        p.setBrush(DarkBlue);
        p.drawEllipse(QPointF(9, y), 4, 4);
        p.setPen(Stroke(DarkBlue, 5));
        p.drawLine(QPointF(19, y), QPointF(i < 2 ? 56 : 30, y));
    }
    QPainterPath tri;
    tri.moveTo(47, 30);
    tri.lineTo(62, 59);
    tri.lineTo(32, 59);
    tri.closeSubpath();
    p.setPen(QPen(White, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Red);
    p.drawPath(tri);
    p.setPen(Stroke(White, 4));
    p.drawLine(QPointF(47, 40), QPointF(47, 49));
    p.drawPoint(QPointF(47, 55));
}

void DrawFlashMap(QPainter& p)
{
    p.setPen(Stroke(DarkBlue, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 6, 6);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRectF cell(10 + c * 16, 10 + r * 16, 12, 12);
            p.setPen(Qt::NoPen);
            // Checkerboard: cells whose row plus column is odd are teal, the rest dark blue.
            p.setBrush((r + c) % 2 ? Teal : DarkBlue);
            p.drawRect(cell);
        }
    }
}

void DrawKillFw(QPainter& p)
{
    // A life ring: the way back for a disk.
    const QPointF c(32, 32);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        p.setBrush(i % 2 ? White : Red);
        // Eight 45° sectors alternate red and white, starting 22° round from the x axis; the white
        // disk drawn next covers their middles, leaving a ring.
        p.drawPie(QRectF(4, 4, 56, 56), (i * 45 + 22) * 16, 45 * 16);
    }
    p.setBrush(White);
    p.drawEllipse(c, 14, 14);
    p.setPen(QPen(DarkBlue, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 28, 28);
    p.drawEllipse(c, 14, 14);
}

void DrawNewCfgLogo(QPainter& p)
{
    Document(p, DarkBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    p.drawEllipse(QPointF(46, 46), 17, 17);
    Gear(p, QPointF(46, 46), 15, 11, 5, Teal, 7);
}

void DrawRefresh(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(DarkBlue, 7, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(10, 10, 44, 44), 30 * 16, 150 * 16);
    p.setPen(QPen(Teal, 7, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(QRectF(10, 10, 44, 44), 210 * 16, 150 * 16);
    // Draws an arrowhead pointing along −y at the origin, then rotates and moves it to tip. Each
    // arc's head is turned to follow its direction.
    auto head = [&](QPointF tip, qreal angle, const QColor& col) {
        p.save();
        p.translate(tip);
        p.rotate(angle);
        QPainterPath a;
        a.moveTo(0, -10);
        a.lineTo(10, 4);
        a.lineTo(-10, 4);
        a.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawPath(a);
        p.restore();
    };
    head(QPointF(51, 21), 120, DarkBlue);
    head(QPointF(13, 43), 300, Teal);
}

void DrawScan(QPainter& p)
{
    p.setPen(QPen(DarkBlue, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 40), QPointF(57, 57));
    p.setPen(QPen(DarkBlue, 5));
    // Alpha 90 makes the teal lens translucent.
    p.setBrush(QColor(5, 184, 204, 90));
    p.drawEllipse(QPointF(26, 26), 19, 19);
    p.setPen(Stroke(White, 4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(15, 15, 22, 22), 100 * 16, 70 * 16);
}

void DrawSnBarcode(QPainter& p)
{
    p.setPen(QPen(DarkBlue, 3));
    p.setBrush(White);
    p.drawRoundedRect(QRectF(3, 8, 58, 48), 5, 5);
    // Even entries are bars and odd entries are gaps; each width unit is 1.6 units, plus 0.9
    // spacing. The loop stops once x reaches 54: after entry 11, x is 56.0, so entries 12 to 14
    // are never drawn and the last bar ends at 51.0.
    const int widths[] = {3, 1, 2, 1, 3, 2, 1, 1, 3, 1, 2, 2, 1, 3, 1};
    qreal x = 10;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 15 && x < 54; ++i) {
        if (i % 2 == 0) {
            p.setBrush(Ink);
            p.drawRect(QRectF(x, 14, widths[i] * 1.6, 28));
        }
        x += widths[i] * 1.6 + 0.9;
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(DarkBlue);
    p.drawText(QRectF(3, 42, 58, 12), Qt::AlignCenter, QStringLiteral("S/N"));
}

void DrawStart(QPainter& p)
{
    // The rim is a darker green than the fill.
    p.setPen(QPen(QColor(24, 130, 66), 3));
    p.setBrush(Green);
    p.drawEllipse(QPointF(32, 32), 28, 28);
    QPainterPath play;
    play.moveTo(25, 17);
    play.lineTo(48, 32);
    play.lineTo(25, 47);
    play.closeSubpath();
    p.setPen(QPen(White, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(White);
    p.drawPath(play);
}

// ---- output ----

bool WritePng(const QString& dir, const QString& name, const QImage& img)
{
    const QString path = dir + QLatin1Char('/') + name;
    // On failure the path is reported on stderr, and false lets main count the failure.
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void PutLe16(QByteArray& b, int v)
{
    // Little-endian, low byte first: 32 is written as 0x20, 0x00. Only the low 16 bits are kept.
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void PutLe32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// An icon container whose entries are PNG images (allowed since Windows Vista).
bool WriteIco(const QString& dir, const QString& name, const Draw& draw)
{
    // Each size is rendered separately and encoded as PNG into memory, so small icons are drawn at
    // their own pixel size rather than shrunk from 256.
    const int sizes[] = {16, 32, 64, 128, 256};
    std::vector<QByteArray> pngs;
    for (int s : sizes) {
        QByteArray data;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        Render(s, s, draw).save(&buf, "PNG");
        pngs.push_back(data);
    }
    QByteArray out;
    // ICO header: a reserved word, a type (1 for an icon) and the entry count.
    PutLe16(out, 0);  // reserved
    PutLe16(out, 1);  // icon
    PutLe16(out, int(pngs.size()));
    // The first image starts after the 6-byte header and one 16-byte directory entry per image: 6
    // + 16 × 5 = 86.
    quint32 offset = 6 + 16 * quint32(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s));  // 0 means 256
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(0));  // no palette
        out.append(char(0));
        PutLe16(out, 1);   // planes
        PutLe16(out, 32);  // bits per pixel
        PutLe32(out, quint32(pngs[i].size()));
        PutLe32(out, offset);
        // The offset advances by each PNG's size, so the entries point at the blobs appended
        // afterwards, in the same order.
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    QFile f(dir + QLatin1Char('/') + name);
    // A short write counts as a failure just like a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object is created first because QFont and text drawing need a GUI
    // application.
    QGuiApplication app(argc, argv);
    // The output folder is the first argument, or the current folder when none is given; mkpath
    // also creates any missing parent folders.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);

    struct Png {
        const char* name;
        int w, h;
        Draw draw;
    };
    const std::vector<Png> pngs = {
        {"timer.png", 128, 128, DrawTimer},
        {"qc.png", 58, 58, DrawQc},
        {"user.png", 32, 32, DrawUser},
        {"fn_mp.png", 30, 30, DrawFnMp},
        {"fn_set.png", 30, 30, DrawFnSet},
        {"fn_ssdinfo.png", 30, 30, DrawFnSsdInfo},
        {"fn_result.png", 30, 30, DrawFnResult},
        {"fn_charts.png", 30, 30, DrawFnCharts},
        {"fn_diskon.png", 30, 30, DrawDiskOn},
        {"fn_diskoff.png", 30, 30, DrawDiskOff},
        {"v.png", 20, 20, DrawDropArrow},
        {"view_fix.png", 20, 20, DrawViewFix},
        {"view_hide.png", 20, 20, DrawViewHide},
        {"view_show.png", 20, 20, DrawViewShow},
        {"o.png", 16, 16, DrawBullet},
        {"cfg_new.png", 64, 64, DrawCfgNew},
        {"cfg_save.png", 64, 64, DrawCfgSave},
        {"cfg_saveas.png", 64, 64, DrawCfgSaveAs},
        {"chart_add.png", 64, 64, DrawChartAdd},
        {"chart_del.png", 64, 64, DrawChartDel},
        {"errlist.png", 64, 64, DrawErrList},
        {"flashmap.png", 64, 64, DrawFlashMap},
        {"killfw.png", 64, 64, DrawKillFw},
        {"newcfg_logo.png", 64, 64, DrawNewCfgLogo},
        {"refresh.png", 64, 64, DrawRefresh},
        {"scan.png", 64, 64, DrawScan},
        {"snbarcode.png", 64, 64, DrawSnBarcode},
        {"start.png", 64, 64, DrawStart},
        {"user_logo.png", 64, 64, DrawUserLogo},
    };
    bool ok = true;
    for (const Png& png : pngs)
        ok = WritePng(dir, QLatin1String(png.name), Render(png.w, png.h, png.draw)) && ok;
    // The wordmark uses its own 184 x 28 grid, one unit per pixel.
    ok = WritePng(dir, QStringLiteral("logo.png"), Render(184, 28, DrawWordmark, 184, 28)) && ok;
    ok = WriteIco(dir, QStringLiteral("Logo.ico"), DrawLogo) && ok;
    ok = WriteIco(dir, QStringLiteral("Logo_Lite.ico"), DrawLogoLite) && ok;
    // Exits with 1 when any file could not be written.
    return ok ? 0 : 1;
}
