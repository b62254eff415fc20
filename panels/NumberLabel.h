#pragma once
// A label for a whole number that changes many times a second (the received message count).
// It looks exactly like a plain-text QLabel in the same font, palette and alignment, but draws a
// text of digits (and a minus sign) straight from the font's glyphs: digits need no shaping, so
// painting a new number lays out no text. Any other text is drawn by QLabel itself.

#include <QLabel>
#include <QRawFont>

class NumberLabel : public QLabel {
    Q_OBJECT
public:
    explicit NumberLabel(QWidget *parent = nullptr);

    // Whether `text` takes the glyph path (digits and '-' only, each in the label's font).
    bool drawsFromGlyphs(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const QRawFont &rawFont();
    // The glyphs of `text` in the label's font; empty when QLabel draws it.
    QList<quint32> glyphsFor(const QString &text);

    QRawFont m_rawFont;
    bool m_rawFontValid = false;
};
