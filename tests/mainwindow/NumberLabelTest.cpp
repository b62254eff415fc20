#include "panels/NumberLabel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPalette>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The two labels side by side in everything but their class, the way the status bar sets up its
// message count: a small font, white on grey from the palette, filling their own background.
void dress(QLabel &l, const QString &text, Qt::Alignment align, QSize size, int pointSize, bool enabled,
           bool bold = false)
{
    QFont f = l.font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l.setFont(f);
    QPalette pal = l.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    pal.setColor(QPalette::Window, QColor(0x33, 0x33, 0x33));
    l.setPalette(pal);
    l.setAutoFillBackground(true);
    l.setTextFormat(Qt::PlainText);
    l.setAlignment(align);
    l.resize(size);
    l.setEnabled(enabled);
    l.setText(text);
}

// Pixels whose red, green or blue differ by more than `tolerance` levels.
int differingPixels(const QImage &a, const QImage &b, int tolerance = 0)
{
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return n;
}

// A glyph above 64 pixels is filled by the label once into a picture of its own: its edges
// round a few levels apart from Qt's fill of the whole text at once.
constexpr int kPictureTolerance = 8;

} // namespace

// The count has to look exactly as a QLabel would show it, wherever the label puts its text.
TEST(NumberLabel, DrawsANumberExactlyAsAQLabelWould)
{
    struct Case {
        const char *text;
        Qt::Alignment align;
        QSize size;
        int pointSize;
        bool enabled;
        bool glyphs;  // takes the glyph path
        bool bold = false;
    } cases[] = {
        {"0", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, true},
        {"85", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, true},
        {"1234567", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, true},
        {"2147483647", Qt::AlignLeft | Qt::AlignVCenter, {40, 20}, 7, true, true},  // wider than the label
        {"-2147483648", Qt::AlignLeft | Qt::AlignVCenter, {90, 20}, 7, true, true},
        {"1111", Qt::AlignLeft | Qt::AlignVCenter, {60, 21}, 7, true, true},        // odd height
        {"90817", Qt::AlignRight | Qt::AlignVCenter, {61, 20}, 7, true, true},
        {"90817", Qt::AlignCenter, {61, 23}, 7, true, true},
        {"90817", Qt::AlignLeft | Qt::AlignTop, {60, 20}, 7, true, true},
        {"90817", Qt::AlignRight | Qt::AlignBottom, {60, 20}, 7, true, true},
        {"4711", Qt::AlignLeft | Qt::AlignVCenter, {120, 40}, 20, true, true},
        {"4711", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, false, true},        // dimmed
        {"", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, false},
        {"12 of 40", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, false},
        {"1.5", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, true},
        {"1,5", Qt::AlignLeft | Qt::AlignVCenter, {60, 20}, 7, true, false},
        // The live reading: a 60-point bold text centred in its field, spaces and all, echo bars
        // in dashes.
        {" 12.30", Qt::AlignCenter, {410, 130}, 60, true, true, true},
        {"107.45", Qt::AlignCenter, {410, 130}, 60, true, true, true},
        {"0.4815", Qt::AlignCenter, {410, 131}, 60, true, true, true},
        {"12.30  ", Qt::AlignCenter, {410, 130}, 60, true, true, true},
        {"  -.--", Qt::AlignCenter, {410, 130}, 60, true, true, true},
        {"----", Qt::AlignCenter, {410, 130}, 60, true, true, true},
        {" 12.30", Qt::AlignCenter, {410, 130}, 60, false, true, true},
        {"No Probe", Qt::AlignCenter, {410, 130}, 60, true, false, true},
        {" 12.30", Qt::AlignCenter, {160, 40}, 20, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size.width()) + "x" +
                     std::to_string(c.size.height()) + ", " + std::to_string(c.pointSize) + " pt");
        NumberLabel number;
        QLabel plain;
        dress(number, QString::fromLatin1(c.text), c.align, c.size, c.pointSize, c.enabled, c.bold);
        dress(plain, QString::fromLatin1(c.text), c.align, c.size, c.pointSize, c.enabled, c.bold);
        EXPECT_EQ(number.drawsFromGlyphs(number.text()), c.glyphs);
        const QImage drawn = number.grab().toImage();
        const QImage expected = plain.grab().toImage();
        EXPECT_EQ(differingPixels(drawn, expected, c.bold ? kPictureTolerance : 0), 0);
        // The text is really there: the picture is not the bare background.
        if (*c.text) {
            QLabel empty;
            dress(empty, QString(), c.align, c.size, c.pointSize, c.enabled, c.bold);
            EXPECT_GT(differingPixels(drawn, empty.grab().toImage()), 0);
        }
    }
}

// A new font (its size set later, as the status bar does) is drawn in, not the one it had.
TEST(NumberLabel, FollowsAChangeOfFont)
{
    NumberLabel number;
    QLabel plain;
    for (QLabel *l : {static_cast<QLabel *>(&number), &plain}) dress(*l, QStringLiteral("31415"), Qt::AlignLeft | Qt::AlignVCenter, {90, 30}, 7, true);
    (void)number.grab();  // drawn once in the first font
    for (QLabel *l : {static_cast<QLabel *>(&number), &plain}) {
        QFont f = l->font();
        f.setPointSize(14);
        l->setFont(f);
    }
    EXPECT_TRUE(number.drawsFromGlyphs(number.text()));
    EXPECT_EQ(differingPixels(number.grab().toImage(), plain.grab().toImage()), 0);
}

// In a window, away from its corner (the reading sits in the main window's content), the digits
// land where a QLabel puts them in the same window, not shifted by the label's place.
TEST(NumberLabel, DrawsInPlaceInsideAWindow)
{
    const auto window = [](QLabel *l) {
        auto *w = new QWidget;
        w->resize(460, 200);
        l->setParent(w);
        l->move(17, 43);
        dress(*l, QStringLiteral(" 12.30"), Qt::AlignCenter, {410, 130}, 60, true, true);
        return std::unique_ptr<QWidget>(w);
    };
    const std::unique_ptr<QWidget> number = window(new NumberLabel);
    const std::unique_ptr<QWidget> plain = window(new QLabel);
    EXPECT_EQ(differingPixels(number->grab().toImage(), plain->grab().toImage(), kPictureTolerance), 0);
}

// On a dense display (two device pixels to a point of the layout) the reading looks as a QLabel
// shows it there too.
TEST(NumberLabel, DrawsOnADenseDisplayAsAQLabelWould)
{
    const auto render = [](QLabel &l) {
        dress(l, QStringLiteral(" 12.30"), Qt::AlignCenter, {410, 130}, 60, true, true);
        QImage image(l.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        l.render(&image);
        return image;
    };
    NumberLabel number;
    QLabel plain;
    EXPECT_EQ(differingPixels(render(number), render(plain), kPictureTolerance), 0);
}
