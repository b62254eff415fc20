#pragma once
// A paint device that keeps the texts drawn on it page by page, so a report's layout can be
// checked without reading a PDF, a page counter for written PDF files, and a page image like the
// written one for measuring what is painted where.

#include "reports/PDFReport.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace pdftest {

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawLines(const QLineF *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        pages.back() += item.text() + QLatin1Char('\n');
    }
    Type type() const override { return QPaintEngine::User; }

    // The texts of each page, one drawn line per line.
    std::vector<QString> pages{QString()};
};

// An A4 page inside 15 mm margins, at 72 units per inch.
class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 510;
        case PdmHeight: return 757;
        case PdmWidthMM: return 180;
        case PdmHeightMM: return 267;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }
    bool newPage()
    {
        engine.pages.emplace_back();
        return true;
    }
    QString all() const { return engine.pages.empty() ? QString() : QStringList(engine.pages.begin(), engine.pages.end()).join(QString()); }

    mutable RecordingEngine engine;
};

// Number of page objects in a PDF file's bytes.
inline int PdfPageCount(const std::string &bytes)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    int n = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++n;
    return n;
}

inline bool LooksLikePdf(const std::string &bytes)
{
    return bytes.rfind("%PDF-", 0) == 0 && bytes.find("%%EOF") != std::string::npos;
}

// Leaves the report's pages as pictures in the artifacts folder (<stem>-<page>.png), for a
// person to look at: A4 at 100 dpi with 15 mm margins. Returns the number of pages.
inline int SavePagePictures(const PDFReport &report, const std::string &stem)
{
    constexpr int kWidth = 827, kHeight = 1169, kMargin = 59;
    QImage area(kWidth - 2 * kMargin, kHeight - 2 * kMargin, QImage::Format_RGB32);
    area.setDotsPerMeterX(3937);
    area.setDotsPerMeterY(3937);
    area.fill(Qt::white);
    const std::string folder = testsupport::ArtifactsFolder();
    int saved = 0;
    auto save = [&] {
        QImage page(kWidth, kHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter pp(&page);
        pp.drawImage(kMargin, kMargin, area);
        pp.end();
        page.save(QString::fromStdString(folder + "/" + stem + "-" + std::to_string(++saved) + ".png"));
    };
    QPainter ap(&area);
    const int pages = report.Render(ap, [&] {
        save();
        ap.save();
        ap.resetTransform();
        ap.fillRect(area.rect(), Qt::white);
        ap.restore();
        return true;
    });
    ap.end();
    save();
    return pages;
}

// A blank page as the report's QPdfWriter gives it (A4 portrait inside 15 mm margins at
// 300 dpi), as an image of the same size and resolution to render onto.
inline QImage WriterLikePage()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(300);
    QImage page(writer.width(), writer.height(), QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(writer.logicalDpiX() / 0.0254));
    page.setDotsPerMeterY(qRound(writer.logicalDpiY() / 0.0254));
    page.fill(Qt::white);
    return page;
}

// The smallest rectangle holding every pixel that differs between two images of one size.
inline QRect ChangedRect(const QImage &before, const QImage &after)
{
    int left = after.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        bool any = false;
        for (int x = 0; x < after.width(); ++x) {
            if (a[x] == b[x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            any = true;
        }
        if (!any) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace pdftest
