#pragma once
// A paint device that keeps the texts drawn on it page by page, with where each was drawn, so a
// report's layout can be checked without reading a PDF; a page counter for written PDF files;
// page images to measure what is painted where; and the written file's pages and text as poppler
// renders and reads them.

#include "reports/PDFReport.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPaintEngine>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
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
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        pages.back() += item.text() + QLatin1Char('\n');
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        items.back().push_back({item.text(), state->transform().mapRect(box)});
    }
    Type type() const override { return QPaintEngine::User; }

    struct Item {
        QString text;
        QRectF box;  // on the page, in points
    };
    // The texts of each page, one drawn line per line, and each with its place.
    std::vector<QString> pages{QString()};
    std::vector<std::vector<Item>> items{{}};
};

// The report's page inside its margins, at 72 units per inch.
class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        static const QRect points = PDFReport::PageLayout().paintRectPoints();
        switch (m) {
        case PdmWidth: return points.width();
        case PdmHeight: return points.height();
        case PdmWidthMM: return qRound(points.width() * 25.4 / 72);
        case PdmHeightMM: return qRound(points.height() * 25.4 / 72);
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
        engine.items.emplace_back();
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

// The area inside the margins of the report's page, as an image at `dpi` to render onto.
inline QImage ContentImage(int dpi)
{
    const QRect area = PDFReport::PageLayout().paintRectPixels(dpi);
    QImage image(area.size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

// Leaves the report's pages as pictures in the artifacts folder (<stem>-<page>.png), for a
// person to look at: whole pages at 100 dpi. Returns the number of pages.
inline int SavePagePictures(const PDFReport &report, const std::string &stem)
{
    constexpr int kDpi = 100;
    const QPageLayout layout = PDFReport::PageLayout();
    const QRect page = layout.fullRectPixels(kDpi), inside = layout.paintRectPixels(kDpi);
    QImage area = ContentImage(kDpi);
    const std::string folder = testsupport::ArtifactsFolder();
    int saved = 0;
    auto save = [&] {
        QImage whole(page.size(), QImage::Format_RGB32);
        whole.fill(Qt::white);
        QPainter pp(&whole);
        pp.drawImage(inside.topLeft(), area);
        pp.end();
        whole.save(QString::fromStdString(folder + "/" + stem + "-" + std::to_string(++saved) + ".png"));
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

// Runs a poppler tool; its standard output, or a failed test when it cannot run.
inline QByteArray RunPoppler(const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed (poppler-utils, installed by tools/setup.sh): "
                      << tool.errorString().toStdString() << " " << tool.readAllStandardError().toStdString();
        return {};
    }
    return tool.readAllStandardOutput();
}

// The pages of a written PDF file as poppler draws them at `dpi`, in order.
inline std::vector<QImage> RenderedPages(const std::string &pdf, int dpi)
{
    QTemporaryDir dir;
    RunPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                            QString::fromStdString(pdf), dir.filePath(QStringLiteral("page"))});
    std::vector<QImage> pages;
    // pdftoppm numbers its pages with as many digits as the last one needs.
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    for (const QString &f : files) pages.emplace_back(dir.filePath(f));
    return pages;
}

// The text of a written PDF file as poppler reads it, in the order it was drawn.
inline QString ExtractedText(const std::string &pdf)
{
    return QString::fromUtf8(RunPoppler(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-raw"), QString::fromStdString(pdf), QStringLiteral("-")}));
}

// The smallest rectangle holding every pixel darker than near-white.
inline QRect InkRect(const QImage &image)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) >= 250) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            if (top < 0) top = y;
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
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
