#pragma once
// A label for a number that changes many times a second (the received message count, the live
// reading). It looks exactly like a plain-text QLabel in the same font, palette and alignment,
// but draws a text of digits, minus signs, decimal points and spaces straight from the font's
// glyphs: such a text needs no shaping, so painting a new number lays out no text. Any other
// text is drawn by QLabel itself.
//
// Qt draws a glyph bigger than 64 device pixels (the 60-point reading's are 80, 160 on a dense
// display) as an outline, loaded from the font, hinted and filled again at every paint. The
// label fills each such glyph once, as Qt would at that place, into a picture of its own and
// copies the picture from then on.

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRawFont>

class QGlyphRun;

class NumberLabel : public QLabel {
    Q_OBJECT
public:
    explicit NumberLabel(QWidget *parent = nullptr);

    // Whether `text` takes the glyph path (digits, '-', '.' and ' ' only, each in the label's font).
    bool drawsFromGlyphs(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const QRawFont &rawFont();
    // The glyphs of `text` in the label's font; empty when QLabel draws it.
    QList<quint32> glyphsFor(const QString &text);
    // Draws `run` at `origin` from the glyph pictures; false when Qt is to draw it.
    bool drawFromPictures(QPainter &painter, const QGlyphRun &run, QPointF origin, const QBrush &brush);

    QRawFont m_rawFont;
    bool m_rawFontValid = false;
    // A glyph filled in one colour at one fraction of a pixel, and where its picture starts
    // relative to the whole pixel the glyph's origin falls in.
    struct GlyphPicture {
        QImage image;
        QPoint offset;
    };
    QHash<quint64, GlyphPicture> m_pictures;
    qreal m_picturesScale = 1;  // device pixels to a pixel of the layout, in the pictures
};
