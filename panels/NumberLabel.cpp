#include "panels/NumberLabel.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QStyleOption>

NumberLabel::NumberLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

const QRawFont &NumberLabel::rawFont()
{
    if (!m_rawFontValid) {
        m_rawFont = QRawFont::fromFont(font());
        m_rawFontValid = true;
    }
    return m_rawFont;
}

QList<quint32> NumberLabel::glyphsFor(const QString &text)
{
    if (text.isEmpty() || frameShape() != QFrame::NoFrame || textFormat() != Qt::PlainText || indent() > 0 ||
        margin() != 0 || wordWrap() || layoutDirection() != Qt::LeftToRight || !rawFont().isValid())
        return {};
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || c == u'-')) return {};
    QList<quint32> glyphs = m_rawFont.glyphIndexesForString(text);
    // Glyph 0 is the font's "missing" box: such a text is QLabel's to draw (it finds a font that has it).
    if (glyphs.size() != text.size() || glyphs.contains(0u)) return {};
    return glyphs;
}

bool NumberLabel::drawsFromGlyphs(const QString &text) { return !glyphsFor(text).isEmpty(); }

void NumberLabel::paintEvent(QPaintEvent *event)
{
    const QList<quint32> glyphs = glyphsFor(text());
    if (glyphs.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qreal width = 0;
    for (const QPointF &a : advances) {
        positions.append(QPointF(width, 0));
        width += a.x();
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);

    // Where QLabel puts a single line of plain text: its box (the advances wide, ascent and
    // descent high) aligned in the contents rectangle.
    const QRect r = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const qreal height = m_rawFont.ascent() + m_rawFont.descent();
    qreal x = r.left(), y = r.top();
    if (align & Qt::AlignRight)
        x += r.width() - width;
    else if (align & Qt::AlignHCenter)
        x += (r.width() - width) / 2;
    if (align & Qt::AlignBottom)
        y += r.height() - height;
    else if (align & Qt::AlignVCenter)
        y += (r.height() - height) / 2;

    QStyleOption opt;
    opt.initFrom(this);
    QPainter painter(this);
    painter.setPen(QPen(opt.palette.brush(foregroundRole()), 0));
    painter.drawGlyphRun(QPointF(x, y + m_rawFont.ascent()), run);
}

void NumberLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) m_rawFontValid = false;
    QLabel::changeEvent(event);
}
