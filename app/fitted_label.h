// A word-wrapped label whose text may need more lines than its height holds (a port's note with a
// long error text at the window's least size): the lines that fit are shown, the last one ending
// in "…", and pointing at the label shows the whole text. A text that fits is drawn as QLabel
// draws it.
#pragma once

#include <QLabel>
#include <memory>

class QTextDocument;

class FittedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The text as it reads (plain), whole or cut; and whether it is cut.
    QString shownText() const;
    bool isCut() const;
    // The whole text, plain: what the tooltip shows when the label is cut.
    QString wholeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The text laid out in the label's width; null when the label has no text.
    std::unique_ptr<QTextDocument> layout() const;
    // The laid-out text cut to the label's height, or null when it fits.
    std::unique_ptr<QTextDocument> cut() const;
};
