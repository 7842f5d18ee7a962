/*
 * Draws a word-wrapped label's text cut to the label's height, with the last fitting line ending
 * in an ellipsis, and shows the whole text as a tooltip when cut. layout() lays the text out as
 * QLabel would, cut() trims that layout, and paintEvent and the tooltip handler both call cut()
 * again, so nothing is cached and every paint or hover rebuilds the document.
 */
#include "app/fitted_label.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

std::unique_ptr<QTextDocument> FittedLabel::layout() const
{
    if (text().isEmpty())
        return nullptr;
    auto doc = std::make_unique<QTextDocument>();
    // As QLabel lays its text out: no margin, the label's font, its width.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font());
    // AutoText counts as rich only when Qt::mightBeRichText says so, matching QLabel's own choice.
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    if (rich)
        doc->setHtml(text());
    else
        doc->setPlainText(text());
    doc->setTextWidth(contentsRect().width());
    return doc;
}

std::unique_ptr<QTextDocument> FittedLabel::cut() const
{
    std::unique_ptr<QTextDocument> doc = layout();
    const int height = contentsRect().height();
    // Null here means no text, no wrapping, or a text that fits, so paintEvent falls back to
    // QLabel's own drawing.
    if (!doc || !wordWrap() || doc->size().height() <= height)
        return nullptr;
    // The end of the last line that fits.
    int end = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const qreal top = doc->documentLayout()->blockBoundingRect(block).top();
        QTextLayout* lines = block.layout();
        bool full = false;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // line.y() is relative to its block, so the block's top is added to get the line's
            // bottom in document coordinates.
            if (top + line.y() + line.height() > height) {
                full = true;
                break;
            }
            // end is the position just past the line's last character; for example, a block at
            // position 40 whose line starts at 0 with length 12 gives 52.
            end = block.position() + line.textStart() + line.textLength();
        }
        if (full)
            break;
    }
    // Drop characters until the ellipsis fits on that line too.
    for (int at = end; at >= 0; --at) {
        // Each try starts again from the full layout, because removing text changes the document.
        std::unique_ptr<QTextDocument> shown(doc->clone());
        shown->setDocumentMargin(0);
        shown->setDefaultFont(font());
        QTextCursor cursor(shown.get());
        cursor.setPosition(at);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // No blank left before the ellipsis.
        while (cursor.position() > 0 && shown->characterAt(cursor.position() - 1).isSpace())
            cursor.deletePreviousChar();
        cursor.insertText(QString(QChar(0x2026)));
        shown->setTextWidth(contentsRect().width());
        // at == 0 returns the ellipsis alone when even that overflows, so the loop returns before
        // falling through.
        if (shown->size().height() <= height || at == 0)
            return shown;
    }
    return nullptr;
}

bool FittedLabel::isCut() const
{
    return cut() != nullptr;
}

QString FittedLabel::wholeText() const
{
    std::unique_ptr<QTextDocument> doc = layout();
    return doc ? doc->toPlainText() : QString();
}

QString FittedLabel::shownText() const
{
    std::unique_ptr<QTextDocument> shown = cut();
    return shown ? shown->toPlainText() : wholeText();
}

void FittedLabel::paintEvent(QPaintEvent* event)
{
    std::unique_ptr<QTextDocument> shown = cut();
    if (!shown) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.translate(contentsRect().topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The text takes the label's foreground colour, as QLabel paints it.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = QRectF(QPointF(0, 0), contentsRect().size());
    shown->documentLayout()->draw(&painter, context);
}

bool FittedLabel::event(QEvent* event)
{
    // An explicit tooltip is left to QLabel; returning true below keeps QLabel from handling this
    // tooltip event as well.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isCut())
            QToolTip::showText(help->globalPos(), wholeText(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
