#include "panels/NumberLabel.h"

#include <QEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include <cmath>

namespace {

// Qt fills glyphs above this many pixels as outlines; below it they come from its glyph cache.
constexpr qreal kLargestCachedGlyph = 64;
// Positions are kept in 26.6 fixed point, as Qt keeps them when it fills an outline.
constexpr int kSubpixels = 64;
// Pictures kept at most (each some 25 kB): a reading has a dozen glyphs, each at a few
// fractions of a pixel and in two colours (dimmed or not).
constexpr qsizetype kMostPictures = 64;

} // namespace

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
        if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u' ')) return {};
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
    const QBrush brush = opt.palette.brush(foregroundRole());
    const QPointF origin(x, y + m_rawFont.ascent());
    if (drawFromPictures(painter, run, origin, brush)) return;
    painter.setPen(QPen(brush, 0));
    painter.drawGlyphRun(origin, run);
}

bool NumberLabel::drawFromPictures(QPainter &painter, const QGlyphRun &run, QPointF origin, const QBrush &brush)
{
    // Only where Qt would fill outlines, in one plain colour, with the device's pixels scaled
    // alike both ways (by a dense display's ratio, or not at all) and moved by whole pixels.
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11(), dx = device.dx(), dy = device.dy();
    if (m_rawFont.pixelSize() * scale <= kLargestCachedGlyph || brush.style() != Qt::SolidPattern ||
        device.type() > QTransform::TxScale || device.m22() != scale || scale <= 0 || dx != std::floor(dx) ||
        dy != std::floor(dy) || !painter.testRenderHint(QPainter::TextAntialiasing) ||
        (font().styleStrategy() & QFont::NoAntialias))
        return false;
    if (m_pictures.size() > kMostPictures || scale != m_picturesScale) m_pictures.clear();
    m_picturesScale = scale;

    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QRgb colour = brush.color().rgba();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // The glyph's origin on the device in 26.6, split into a whole pixel and its fraction.
        const QPointF at = device.map(origin + positions[i]);
        const qint64 fx = std::llround(at.x() * kSubpixels), fy = std::llround(at.y() * kSubpixels);
        const auto whole = [](qint64 v) { return static_cast<qint64>(std::floor(double(v) / kSubpixels)); };
        const qint64 px = whole(fx), py = whole(fy);
        const int subX = static_cast<int>(fx - px * kSubpixels), subY = static_cast<int>(fy - py * kSubpixels);
        const quint64 key = quint64(glyphs[i]) << 44 | quint64(subX) << 38 | quint64(subY) << 32 | colour;
        auto found = m_pictures.constFind(key);
        if (found == m_pictures.cend()) {
            // The outline in device pixels, as Qt fills it through the painter's scale.
            QPainterPath path = QTransform::fromScale(scale, scale).map(m_rawFont.pathForGlyph(glyphs[i]));
            path.translate(qreal(subX) / kSubpixels, qreal(subY) / kSubpixels);
            const QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
            GlyphPicture picture{QImage(box.size().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied),
                                 box.topLeft()};
            picture.image.fill(Qt::transparent);
            if (!path.isEmpty()) {
                QPainter fill(&picture.image);
                fill.setRenderHint(QPainter::Antialiasing);
                fill.translate(-box.topLeft());
                path.setFillRule(Qt::WindingFill);
                fill.fillPath(path, QColor::fromRgba(colour));
            }
            // Filled pixel for pixel; drawn at the device's ratio.
            picture.image.setDevicePixelRatio(scale);
            found = m_pictures.insert(key, picture);
        }
        // Back from device pixels to the painter's coordinates, where the picture covers exactly
        // its own pixels.
        const QPoint corner = QPoint(int(px), int(py)) + found->offset;
        painter.drawImage(QPointF((corner.x() - dx) / scale, (corner.y() - dy) / scale), found->image);
    }
    return true;
}

void NumberLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_rawFontValid = false;
        m_pictures.clear();
    }
    QLabel::changeEvent(event);
}
