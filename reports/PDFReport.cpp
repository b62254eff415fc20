#include "reports/PDFReport.h"

#include "data/TextStrings.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

QString q(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

QFont font(int size, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);  // in points: the painter is scaled to 72 units per inch
    f.setBold(bold);
    return f;
}

constexpr double kGap = 6;

// Draws the pages in points (1/72 inch), breaking pages as the content needs.
class Layout {
public:
    Layout(QPainter &p, const std::function<bool()> &newPage, QString header)
        : p_(p), newPage_(newPage), header_(std::move(header))
    {
        const QPaintDevice *dev = p.device();
        const double sx = dev->logicalDpiX() / 72.0, sy = dev->logicalDpiY() / 72.0;
        p_.scale(sx, sy);
        width_ = dev->width() / sx;
        height_ = dev->height() / sy;
        startPage();
    }

    int finish()
    {
        drawFooter();
        return pages_;
    }

    double width() const { return width_; }
    double y() const { return y_; }
    void advance(double dy) { y_ += dy; }
    QPainter &painter() { return p_; }

    // Starts a new page unless `height` fits below the current position (or the page is empty).
    bool ensure(double height)
    {
        if (y_ + height <= bottom() || y_ <= top()) return false;
        breakPage();
        return true;
    }
    void breakPage()
    {
        drawFooter();
        // A refused page break is the caller's to report; drawing goes on onto the same page.
        if (newPage_) newPage_();
        ++pages_;
        startPage();
    }
    bool atPageTop() const { return y_ <= top(); }

    // Text wrapped into `w`; returns the height it takes.
    double textHeight(const QString &text, const QFont &f, double w)
    {
        p_.setFont(f);
        const QRectF r = p_.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, text);
        return std::max(r.height(), f.pixelSize() * 1.2);
    }
    void drawText(double x, double w, double h, const QString &text, const QFont &f)
    {
        p_.setFont(f);
        p_.drawText(QRectF(x, y_, w, h), Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, text);
    }

    // `keepWith` is the height of what must follow the heading on its page: a heading never
    // stands alone at the foot of a page, away from its first lines or its first graphs.
    void heading(const QString &text, int size, double keepWith = 50)
    {
        const QFont f = font(size, true);
        const double h = textHeight(text, f, width_);
        ensure(h + 2 + kGap + keepWith);
        drawText(0, width_, h, text, f);
        y_ += h + 2;
        p_.setPen(QPen(Qt::black, 0.5));
        p_.drawLine(QPointF(0, y_), QPointF(width_, y_));
        y_ += kGap;
    }

    // Label and value rows; values wrap.
    void keyValues(const std::vector<std::pair<QString, QString>> &rows)
    {
        const QFont lf = font(9, true), vf = font(9);
        const double lw = 150, vw = width_ - lw;
        for (const auto &[label, value] : rows) {
            const double h = std::max(textHeight(label, lf, lw - 4), textHeight(value, vf, vw));
            ensure(h);
            drawText(0, lw - 4, h, label, lf);
            drawText(lw, vw, h, value, vf);
            y_ += h + 1;
        }
        y_ += kGap;
    }

    double top() const { return 24; }
    double bottom() const { return height_ - 20; }

private:
    void startPage()
    {
        y_ = 0;
        p_.setPen(Qt::black);
        const QFont f = font(7);
        p_.setFont(f);
        p_.drawText(QRectF(0, 0, width_, 12), Qt::AlignLeft | Qt::AlignTop, header_);
        p_.setPen(QPen(Qt::gray, 0.5));
        p_.drawLine(QPointF(0, 13), QPointF(width_, 13));
        p_.setPen(Qt::black);
        y_ = top();
    }
    void drawFooter()
    {
        p_.setPen(Qt::black);
        p_.setFont(font(7));
        p_.drawText(QRectF(0, height_ - 12, width_, 12), Qt::AlignRight | Qt::AlignBottom,
                    QStringLiteral("Page %1").arg(pages_));
    }

    QPainter &p_;
    const std::function<bool()> &newPage_;
    QString header_;
    double width_ = 0, height_ = 0, y_ = 0;
    int pages_ = 1;
};

// The measurements of one record as a table whose header repeats on every page.
void measurementTable(Layout &L, const PDFReport::Group &g)
{
    struct Col {
        const char *title;
        double weight;
    };
    static const Col cols[] = {{"No", 0.5},    {"Name", 2.0},  {"Thickness", 1.1}, {"Time", 0.8},
                               {"Mode", 0.7},  {"Velocity", 1.1}, {"Ref.", 1.1},   {"Min.", 1.1},
                               {"Probe", 0.9}, {"Notes", 2.4}};
    constexpr int n = sizeof cols / sizeof cols[0];
    double total = 0;
    for (const Col &c : cols) total += c.weight;
    double x[n + 1];
    x[0] = 0;
    for (int i = 0; i < n; ++i) x[i + 1] = x[i] + L.width() * cols[i].weight / total;

    const QFont hf = font(8, true), cf = font(8);
    auto header = [&] {
        const double h = hf.pixelSize() * 1.4;
        L.painter().fillRect(QRectF(0, L.y(), L.width(), h), QColor(0xE0, 0xE0, 0xE0));
        for (int i = 0; i < n; ++i) L.drawText(x[i] + 1, x[i + 1] - x[i] - 2, h, QString::fromLatin1(cols[i].title), hf);
        L.advance(h + 1);
    };
    L.ensure(40);
    header();
    int number = 0;
    for (const PDFReport::Point &pt : g.points) {
        ++number;
        const QString thickness = pt.valueType == VALUE_TYPE_VALID
                                      ? q(pt.thickness)
                                      : QString::fromLatin1(TEXT_Get(apcTEXT_ValueTypeShort, pt.valueType));
        const QString cells[n] = {QString::number(number), q(pt.name), thickness, q(pt.time),
                                  q(pt.mode), q(pt.velocity), q(pt.refThickness), q(pt.minThickness),
                                  q(pt.probeCode), q(pt.notes)};
        double h = 0;
        for (int i = 0; i < n; ++i) h = std::max(h, L.textHeight(cells[i], cf, x[i + 1] - x[i] - 2));
        if (L.ensure(h)) header();
        if (number % 2 == 0) L.painter().fillRect(QRectF(0, L.y(), L.width(), h), QColor(0xF4, 0xF4, 0xF4));
        for (int i = 0; i < n; ++i) L.drawText(x[i] + 1, x[i + 1] - x[i] - 2, h, cells[i], cf);
        L.advance(h);
    }
    L.advance(kGap * 2);
}

void groupSection(Layout &L, const PDFReport::Group &g)
{
    L.heading(QStringLiteral("Record: %1").arg(q(g.name)), 12);
    std::vector<std::pair<QString, QString>> rows = {
        {"Title", q(g.title)},
        {"Location", q(g.location)},
        {"Surveyor", q(g.surveyor)},
        {"Information", q(g.extraText)},
        {"Create Date", q(g.createTime)},
        {"Gauge Type", q(g.gaugeName)},
        {"Serial No.", q(g.serialNumber)},
        {"Gauge ID", q(g.gaugeId)},
        {"Units", QString::fromLatin1(g.inch ? "Inch" : "mm")},
        {"Record Type", q(g.recordTypeText)},
    };
    if (g.recordType == RECORD_TYPE_GRID2D) rows.emplace_back("Grid Type", q(g.gridTypeText));
    if (!g.dimensions.empty()) rows.emplace_back("Dimensions", q(g.dimensions));
    rows.insert(rows.end(), {{"Ref. Thickness", q(g.refThickness)},
                             {"Min. Thickness", q(g.minThickness)},
                             {"Max Measurement", q(g.maxMeasurement)},
                             {"Min Measurement", q(g.minMeasurement)},
                             {"Number of Measurements", QString::number(g.nPoints)},
                             {"Number of UserFields", QString::number(g.nUserFields)}});
    if (!g.userFields.empty()) {
        QString fields = q(g.userFields);
        if (fields.endsWith(QLatin1Char('\n'))) fields.chop(1);
        rows.emplace_back("User Fields", fields);
    }
    L.keyValues(rows);
    if (!g.points.empty()) measurementTable(L, g);
}

// One plot reused for every graph, drawn through a picture so it lands on the page as vectors.
class GraphDrawer {
public:
    explicit GraphDrawer(const PDFReport::GraphWatch &watch) : watch_(watch)
    {
        plot_.setBackground(Qt::white);
        for (QCPAxis *a : {plot_.xAxis, plot_.yAxis}) {
            a->setTickLabelFont(font(7));
            a->setLabelFont(font(7));
        }
    }

    void ascan(Layout &L, QRectF box, const PDFReport::AScan &a)
    {
        reset();
        const double range = a.xRange > 0 ? a.xRange : 1.0;
        const int n = static_cast<int>(a.samples.size());
        QVector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = range * i / n;
            ys[i] = a.samples[static_cast<std::size_t>(i)];
        }
        QCPGraph *g = plot_.addGraph();
        g->setPen(QPen(QColor(0x20, 0x40, 0xA0), 0));
        g->setData(xs, ys, true);
        for (double m : a.markers) {
            if (!(m > 0) || !std::isfinite(m)) continue;
            QCPGraph *mg = plot_.addGraph();
            mg->setPen(QPen(Qt::red, 0, Qt::DashLine));
            mg->setData(QVector<double>{m, m}, QVector<double>{0, 255}, true);
        }
        plot_.xAxis->setRange(0, range);
        plot_.yAxis->setRange(0, 255);
        plot_.yAxis->setTickLabels(false);
        plot_.xAxis->setLabel(a.inch ? QStringLiteral("Thickness (in)") : QStringLiteral("Thickness (mm)"));
        draw(L, box, q(a.name));
    }

    void bscan(Layout &L, QRectF box, const PDFReport::BScan &b)
    {
        reset();
        const int n = static_cast<int>(b.thicknesses.size());
        QVector<double> xs(n), ys(n);
        double maxThk = 0;
        for (int i = 0; i < n; ++i) {
            xs[i] = n > 1 ? b.duration * i / (n - 1) : 0;
            ys[i] = b.thicknesses[static_cast<std::size_t>(i)];
            if (std::isfinite(ys[i])) maxThk = std::max(maxThk, ys[i]);
        }
        QCPGraph *g = plot_.addGraph();
        g->setPen(QPen(QColor(0x20, 0x40, 0xA0), 0));
        g->setBrush(QColor(0x90, 0xB0, 0xE0));
        g->setData(xs, ys, true);
        const double yRange = b.yRange > 0 && std::isfinite(b.yRange) ? b.yRange : (maxThk > 0 ? maxThk * 1.1 : 1.0);
        plot_.xAxis->setRange(0, b.duration > 0 ? b.duration : 1.0);
        plot_.yAxis->setRange(0, yRange);
        plot_.yAxis->setRangeReversed(true);  // the surface at the top, the wall below it
        plot_.xAxis->setLabel(QStringLiteral("Time (s), Scan Length %1").arg(b.scanLength, 0, 'f', 1));
        plot_.yAxis->setLabel(b.inch ? QStringLiteral("Thickness (in)") : QStringLiteral("Thickness (mm)"));
        draw(L, box, q(b.title));
    }

private:
    void reset()
    {
        plot_.clearGraphs();
        plot_.yAxis->setRangeReversed(false);
        plot_.yAxis->setTickLabels(true);
        plot_.xAxis->setLabel(QString());
        plot_.yAxis->setLabel(QString());
    }

    void draw(Layout &L, QRectF box, const QString &title)
    {
        QPainter &p = L.painter();
        const QRectF deviceBox = p.transform().mapRect(box);
        if (watch_) watch_(deviceBox, false);
        drawInto(L, box, title);
        if (watch_) watch_(deviceBox, true);
    }

    void drawInto(Layout &L, QRectF box, const QString &title)
    {
        QPainter &p = L.painter();
        const QFont tf = font(8, true);
        const double th = L.textHeight(title, tf, box.width());
        p.setFont(tf);
        p.drawText(QRectF(box.left(), box.top(), box.width(), th), Qt::TextWordWrap | Qt::TextWrapAnywhere, title);
        const int w = static_cast<int>(box.width());
        const int h = static_cast<int>(box.height() - th - 2);
        if (h <= 20) return;
        QPicture picture;
        {
            QCPPainter cp(&picture);
            cp.setMode(QCPPainter::pmVectorized);
            cp.setMode(QCPPainter::pmNoCaching);
            plot_.toPainter(&cp, w, h);
        }
        // A picture plays itself back scaled by the device's resolution over its own, as if it
        // held screen pixels; this painter already maps points onto the device, so undo that.
        const QPaintDevice *dev = p.device();
        p.save();
        p.translate(box.left(), box.top() + th + 2);
        p.scale(static_cast<double>(picture.logicalDpiX()) / dev->logicalDpiX(),
                static_cast<double>(picture.logicalDpiY()) / dev->logicalDpiY());
        p.drawPicture(QPointF(0, 0), picture);
        p.restore();
        p.setPen(Qt::black);
    }

    const PDFReport::GraphWatch &watch_;
    QCustomPlot plot_;
};

} // namespace

std::int32_t PDFReport::CreateDocument(const std::string &surveyTitle, const std::string &reportNumber)
{
    calls_.emplace_back("CreateDocument");
    hasDocument_ = true;
    docTitle_ = surveyTitle;
    docReportNumber_ = reportNumber;
    return OK;
}

std::int32_t PDFReport::AddSurveyDetails(const std::string &title, const std::string &client,
                                         const std::string &location, const std::string &assetReference,
                                         const std::string &surveyCompany, const std::string &startDate,
                                         const std::string &endDate, const std::string &reportNumber,
                                         const std::string &extraText, const std::string &notes,
                                         std::int32_t nRecords)
{
    calls_.emplace_back("AddSurveyDetails");
    if (!hasDocument_) return ERR_ORDER;
    survey_ = {title, client, location, assetReference, surveyCompany, startDate, endDate,
               reportNumber, extraText, notes, nRecords};
    hasSurvey_ = true;
    return OK;
}

std::int32_t PDFReport::AddGroupDetails(
    const std::string &name, const std::string &title, const std::string &location,
    const std::string &surveyor, const std::string &extraText, const std::string &createTime,
    const std::string &gaugeName, const std::string &serialNumber, const std::string &gaugeId,
    std::int32_t inch, const std::string &recordTypeText, std::int32_t recordType,
    const std::string &gridTypeText, const std::string &dimensions, const std::string &refThickness,
    const std::string &minThickness, const std::string &maxMeasurement,
    const std::string &minMeasurement, std::int32_t nPoints, std::int32_t nUserFields,
    const std::string &userFields)
{
    calls_.emplace_back("AddGroupDetails");
    if (!hasDocument_) return ERR_ORDER;
    Group g;
    g.name = name;
    g.title = title;
    g.location = location;
    g.surveyor = surveyor;
    g.extraText = extraText;
    g.createTime = createTime;
    g.gaugeName = gaugeName;
    g.serialNumber = serialNumber;
    g.gaugeId = gaugeId;
    g.inch = inch;
    g.recordTypeText = recordTypeText;
    g.recordType = recordType;
    g.gridTypeText = gridTypeText;
    g.dimensions = dimensions;
    g.refThickness = refThickness;
    g.minThickness = minThickness;
    g.maxMeasurement = maxMeasurement;
    g.minMeasurement = minMeasurement;
    g.nPoints = nPoints;
    g.nUserFields = nUserFields;
    g.userFields = userFields;
    groups_.push_back(std::move(g));
    return OK;
}

std::int32_t PDFReport::AddMeasurementPoint(Point point)
{
    calls_.emplace_back("AddMeasurementPoint");
    if (groups_.empty()) return ERR_ORDER;
    groups_.back().points.push_back(std::move(point));
    return OK;
}

std::int32_t PDFReport::CreateGraphSection()
{
    calls_.emplace_back("CreateGraphSection");
    if (!hasDocument_) return ERR_ORDER;
    hasGraphSection_ = true;
    return OK;
}

std::int32_t PDFReport::CreateNewAScanGroup(const std::string &recordName)
{
    calls_.emplace_back("CreateNewAScanGroup");
    if (!hasGraphSection_) return ERR_ORDER;
    ascanGroups_.push_back({recordName, {}});
    return OK;
}

std::int32_t PDFReport::AddAScanGraph(const std::string &pointName, double xRange, std::int32_t inch,
                                      std::vector<std::int32_t> samples, std::vector<double> markers)
{
    calls_.emplace_back("AddAScanGraph");
    if (ascanGroups_.empty()) return ERR_ORDER;
    ascanGroups_.back().graphs.push_back({pointName, xRange, inch, std::move(samples), std::move(markers)});
    return OK;
}

std::int32_t PDFReport::CreateNewBScanGroup(const std::string &name)
{
    calls_.emplace_back("CreateNewBScanGroup");
    if (!hasGraphSection_) return ERR_ORDER;
    bscanGroups_.push_back({name, {}});
    return OK;
}

std::int32_t PDFReport::AddBScanGraph(const std::string &title, double duration, double scanLength,
                                      double yRange, std::int32_t inch, std::vector<double> thicknesses)
{
    calls_.emplace_back("AddBScanGraph");
    if (bscanGroups_.empty()) return ERR_ORDER;
    bscanGroups_.back().graphs.push_back({title, duration, scanLength, yRange, inch, std::move(thicknesses)});
    return OK;
}

int PDFReport::Render(QPainter &painter, const std::function<bool()> &newPage,
                      const GraphWatch &watch) const
{
    QString header = q(docTitle_);
    if (!docReportNumber_.empty()) header += QStringLiteral("    Report Number: %1").arg(q(docReportNumber_));
    Layout L(painter, newPage, header);

    L.heading(docTitle_.empty() ? QStringLiteral("Survey Report") : q(docTitle_), 16);
    if (hasSurvey_) {
        const SurveyDetails &s = survey_;
        L.heading(QStringLiteral("Survey Details"), 12);
        L.keyValues({{"Title", q(s.title)},
                     {"Client", q(s.client)},
                     {"Location", q(s.location)},
                     {"Asset Reference", q(s.assetReference)},
                     {"Survey Company", q(s.surveyCompany)},
                     {"Start Date", q(s.startDate)},
                     {"End Date", q(s.endDate)},
                     {"Report Number", q(s.reportNumber)},
                     {"Further Information", q(s.extraText)},
                     {"Notes", q(s.notes)},
                     {"Number of Records", QString::number(s.nRecords)}});
    }
    for (const Group &g : groups_) groupSection(L, g);

    const bool anyGraphs = std::any_of(ascanGroups_.begin(), ascanGroups_.end(), [](const AScanGroup &a) { return !a.graphs.empty(); }) ||
                           std::any_of(bscanGroups_.begin(), bscanGroups_.end(), [](const BScanGroup &b) { return !b.graphs.empty(); });
    if (hasGraphSection_ && anyGraphs) {
        std::unique_ptr<GraphDrawer> drawer = std::make_unique<GraphDrawer>(watch);
        if (!L.atPageTop()) L.breakPage();
        L.heading(QStringLiteral("Graphs"), 16);
        for (const AScanGroup &a : ascanGroups_) {
            if (a.graphs.empty()) continue;
            const double w = (L.width() - kGap) / 2, h = 170;
            L.heading(QStringLiteral("A-Scans: %1").arg(q(a.name)), 12, h);
            for (std::size_t i = 0; i < a.graphs.size(); i += 2) {
                L.ensure(h);
                for (std::size_t j = i; j < std::min(i + 2, a.graphs.size()); ++j)
                    drawer->ascan(L, QRectF((j - i) * (w + kGap), L.y(), w, h), a.graphs[j]);
                L.advance(h + kGap);
            }
        }
        for (const BScanGroup &b : bscanGroups_) {
            if (b.graphs.empty()) continue;
            const double h = 230;
            L.heading(b.name.empty() ? QStringLiteral("B-Scans") : QStringLiteral("B-Scans: %1").arg(q(b.name)), 12, h);
            for (const BScan &g : b.graphs) {
                L.ensure(h);
                drawer->bscan(L, QRectF(0, L.y(), L.width(), h), g);
                L.advance(h + kGap);
            }
        }
    }
    return L.finish();
}

std::int32_t PDFReport::GenerateFile(const std::string &path, std::int32_t)
{
    calls_.emplace_back("GenerateFile");
    if (!hasDocument_) return ERR_ORDER;
    // The document is made in memory and replaces the file only once it is whole.
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(q(docTitle_));
        writer.setCreator(QStringLiteral("Tessara v5"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            lastError_ = "the PDF could not be drawn";
            return ERR_WRITE;
        }
        bool pageFailed = false;
        Render(painter, [&] {
            if (!writer.newPage()) pageFailed = true;
            return !pageFailed;
        });
        painter.end();
        if (pageFailed) {
            lastError_ = "the PDF could not be drawn";
            return ERR_WRITE;
        }
    }
    lastError_.clear();
    return platform::WriteFileAtomically(path, document.constData(), static_cast<std::size_t>(document.size()),
                                         &lastError_, platform::Durability::Written)
               ? OK
               : ERR_WRITE;
}
