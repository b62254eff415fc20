#include "reports/PDFReport.h"

#include "data/TextStrings.h"
#include "platform/AtomicFile.h"
#include "reports/TextWrap.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace {

QString q(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

QFont font(int size, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);  // in points: the painter is scaled to 72 units per inch
    f.setBold(bold);
    // Plain Latin text needs no shaping; without it no ligature glyph ("fl" as one) stands in
    // for its letters, so the file's text reads and searches as written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

constexpr double kGap = 6;
// Between a graph's title and its plot.
constexpr double kTitleGap = 2;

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

    // Text broken into lines that fit `w`, between words where it can be.
    QStringList lines(const QString &text, const QFont &f, double w) const
    {
        const QFontMetricsF &fm = metrics(f);
        return textwrap::Wrap(text, w, [&fm](const QString &s) { return fm.horizontalAdvance(s); });
    }
    double linesHeight(const QStringList &lines, const QFont &f) const
    {
        return static_cast<double>(std::max<qsizetype>(lines.size(), 1)) * metrics(f).lineSpacing();
    }
    // The measures of one of the report's fonts (made by font()) on this device.
    const QFontMetricsF &metrics(const QFont &f) const
    {
        const int key = f.pixelSize() * 2 + (f.bold() ? 1 : 0);
        auto it = metrics_.find(key);
        if (it == metrics_.end()) it = metrics_.emplace(key, QFontMetricsF(f, p_.device())).first;
        return it->second;
    }
    double textHeight(const QString &text, const QFont &f, double w) const { return linesHeight(lines(text, f, w), f); }
    // Draws lines downwards from `top`, each starting at `x`.
    void drawLines(double x, double top, const QStringList &lines, const QFont &f)
    {
        p_.setFont(f);
        const QFontMetricsF &fm = metrics(f);
        double baseline = top + fm.ascent();
        for (const QString &line : lines) {
            p_.drawText(QPointF(x, baseline), line);
            baseline += fm.lineSpacing();
        }
    }

    // `keepWith` is the height of what must follow the heading on its page: a heading never
    // stands alone at the foot of a page, away from its first lines or its first graphs.
    void heading(const QString &text, int size, double keepWith = 50)
    {
        const QFont f = font(size, true);
        const QStringList l = lines(text, f, width_);
        const double h = linesHeight(l, f);
        ensure(h + 2 + kGap + keepWith);
        drawLines(0, y_, l, f);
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
            const QStringList ll = lines(label, lf, lw - 4), vl = lines(value, vf, vw);
            const double h = std::max(linesHeight(ll, lf), linesHeight(vl, vf));
            ensure(h);
            drawLines(0, y_, ll, lf);
            drawLines(lw, y_, vl, vf);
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
        // A title too long for the line ends in an ellipsis rather than cut inside a word; the
        // heading below the header carries it whole.
        const QString header = metrics(f).elidedText(header_, Qt::ElideRight, width_);
        p_.drawText(QRectF(0, 0, width_, 12), Qt::AlignLeft | Qt::AlignTop, header);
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
    mutable std::map<int, QFontMetricsF> metrics_;
    double width_ = 0, height_ = 0, y_ = 0;
    int pages_ = 1;
};

// Blank kept on either side of a table cell's text, so neighbouring cells never touch.
constexpr double kCellPad = 3;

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
    const QFont hf = font(8, true), cf = font(8);

    // Every column is at least as wide as its heading, so headings stand apart on one line.
    const QFontMetricsF &hm = L.metrics(hf);
    std::vector<double> least, weights;
    for (const Col &c : cols) {
        least.push_back(std::ceil(hm.horizontalAdvance(QString::fromLatin1(c.title))) + 2 * kCellPad);
        weights.push_back(c.weight);
    }
    const std::vector<double> widths = textwrap::ColumnWidths(least, weights, L.width());
    double x[n + 1];
    x[0] = 0;
    for (int i = 0; i < n; ++i) x[i + 1] = x[i] + widths[static_cast<std::size_t>(i)];
    auto inner = [&x](int i) { return x[i + 1] - x[i] - 2 * kCellPad; };

    // Draws a row of cells' lines from the row's top.
    auto drawRow = [&](const QStringList (&cells)[n], const QFont &f) {
        for (int i = 0; i < n; ++i) L.drawLines(x[i] + kCellPad, L.y(), cells[i], f);
    };
    auto rowHeight = [&](const QStringList (&cells)[n], const QFont &f) {
        double h = 0;
        for (int i = 0; i < n; ++i) h = std::max(h, L.linesHeight(cells[i], f));
        return h;
    };

    QStringList headings[n];
    for (int i = 0; i < n; ++i) headings[i] = L.lines(QString::fromLatin1(cols[i].title), hf, inner(i));
    const double headerHeight = rowHeight(headings, hf) + 2;
    auto header = [&] {
        L.painter().fillRect(QRectF(0, L.y(), L.width(), headerHeight), QColor(0xE0, 0xE0, 0xE0));
        L.advance(1);
        drawRow(headings, hf);
        L.advance(headerHeight);
    };
    L.ensure(40);
    header();
    int number = 0;
    for (const PDFReport::Point &pt : g.points) {
        ++number;
        const QString thickness = pt.valueType == VALUE_TYPE_VALID
                                      ? q(pt.thickness)
                                      : QString::fromLatin1(TEXT_Get(apcTEXT_ValueTypeShort, pt.valueType));
        const QString texts[n] = {QString::number(number), q(pt.name), thickness, q(pt.time),
                                  q(pt.mode), q(pt.velocity), q(pt.refThickness), q(pt.minThickness),
                                  q(pt.probeCode), q(pt.notes)};
        QStringList cells[n];
        for (int i = 0; i < n; ++i) cells[i] = L.lines(texts[i], cf, inner(i));
        const double h = rowHeight(cells, cf);
        if (L.ensure(h)) header();
        if (number % 2 == 0) L.painter().fillRect(QRectF(0, L.y(), L.width(), h), QColor(0xF4, 0xF4, 0xF4));
        drawRow(cells, cf);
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

    // The height of a graph's title above its plot, in a box `width` wide.
    static double titleHeight(const Layout &L, const std::string &title, double width)
    {
        return L.textHeight(q(title), titleFont(), width);
    }
    static double titleHeight(const Layout &L, const PDFReport::BScan &b, double width)
    {
        return L.textHeight(bscanTitle(b), titleFont(), width);
    }

    // A B-scan's title ends in its date: "Date", the date and the time stay on one line, so a
    // title that wraps breaks before "Date" and never inside the date and time.
    static QString bscanTitle(const PDFReport::BScan &b)
    {
        QString t = q(b.title);
        const qsizetype at = t.lastIndexOf(QLatin1String(", Date "));
        if (at < 0) return t;
        for (qsizetype i = at + 2; i < t.size(); ++i)
            if (t[i] == QLatin1Char(' ')) t[i] = QChar(0x00A0);
        return t;
    }

    // Each graph goes into `box` with its title in the top `titleHeight` of it (the tallest
    // title of its row) and its plot below, so the plots of a row line up.
    void ascan(Layout &L, QRectF box, double titleHeight, const PDFReport::AScan &a)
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
        draw(L, box, titleHeight, q(a.name));
    }

    void bscan(Layout &L, QRectF box, double titleHeight, const PDFReport::BScan &b)
    {
        reset();
        const int n = static_cast<int>(b.thicknesses.size());
        QVector<double> xs(n), ys(n);
        double deepest = 0;
        for (int i = 0; i < n; ++i) {
            xs[i] = n > 1 ? b.duration * i / (n - 1) : 0;
            ys[i] = b.thicknesses[static_cast<std::size_t>(i)];
            if (std::isfinite(ys[i])) deepest = std::max(deepest, ys[i]);
        }
        QCPGraph *g = plot_.addGraph();
        g->setPen(QPen(QColor(0x20, 0x40, 0xA0), 0));
        g->setBrush(QColor(0x90, 0xB0, 0xE0));
        g->setData(xs, ys, true);
        // The stored range is the gauge's display range; readings can lie deeper than it (a
        // wall thicker than the range set). The axis then reaches past the deepest reading, or
        // the plot would be a solid block with the wall loss cut off at its foot.
        double yRange = b.yRange > 0 && std::isfinite(b.yRange) ? b.yRange : 0.0;
        if (deepest >= yRange) yRange = deepest > 0 ? deepest * 1.1 : 1.0;
        plot_.xAxis->setRange(0, b.duration > 0 ? b.duration : 1.0);
        plot_.yAxis->setRange(0, yRange);
        plot_.yAxis->setRangeReversed(true);  // the surface at the top, the wall below it
        plot_.xAxis->setLabel(QStringLiteral("Time (s), Scan Length %1").arg(b.scanLength, 0, 'f', 1));
        plot_.yAxis->setLabel(b.inch ? QStringLiteral("Thickness (in)") : QStringLiteral("Thickness (mm)"));
        draw(L, box, titleHeight, bscanTitle(b));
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

    static QFont titleFont() { return font(8, true); }

    void draw(Layout &L, QRectF box, double titleHeight, const QString &title)
    {
        QPainter &p = L.painter();
        const QRectF deviceBox = p.transform().mapRect(box);
        if (watch_) watch_(deviceBox, false);
        drawInto(L, box, titleHeight, title);
        if (watch_) watch_(deviceBox, true);
    }

    void drawInto(Layout &L, QRectF box, double th, const QString &title)
    {
        QPainter &p = L.painter();
        L.drawLines(box.left(), box.top(), L.lines(title, titleFont(), box.width()), titleFont());
        const int w = static_cast<int>(box.width());
        const int h = static_cast<int>(box.height() - th - kTitleGap);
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
        p.translate(box.left(), box.top() + th + kTitleGap);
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

QPageLayout PDFReport::PageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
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
        // Plots keep one size; a row grows by the tallest title in it.
        constexpr double kAScanPlot = 157, kBScanPlot = 217;
        for (const AScanGroup &a : ascanGroups_) {
            if (a.graphs.empty()) continue;
            const double w = (L.width() - kGap) / 2;
            auto titlesHeight = [&](std::size_t first) {
                double th = 0;
                for (std::size_t j = first; j < std::min(first + 2, a.graphs.size()); ++j)
                    th = std::max(th, GraphDrawer::titleHeight(L, a.graphs[j].name, w));
                return th;
            };
            L.heading(QStringLiteral("A-Scans: %1").arg(q(a.name)), 12, titlesHeight(0) + kTitleGap + kAScanPlot);
            for (std::size_t i = 0; i < a.graphs.size(); i += 2) {
                const double th = titlesHeight(i), h = th + kTitleGap + kAScanPlot;
                L.ensure(h);
                for (std::size_t j = i; j < std::min(i + 2, a.graphs.size()); ++j)
                    drawer->ascan(L, QRectF((j - i) * (w + kGap), L.y(), w, h), th, a.graphs[j]);
                L.advance(h + kGap);
            }
        }
        for (const BScanGroup &b : bscanGroups_) {
            if (b.graphs.empty()) continue;
            auto titleHeight = [&](const BScan &g) { return GraphDrawer::titleHeight(L, g, L.width()); };
            L.heading(b.name.empty() ? QStringLiteral("B-Scans") : QStringLiteral("B-Scans: %1").arg(q(b.name)), 12,
                      titleHeight(b.graphs.front()) + kTitleGap + kBScanPlot);
            for (const BScan &g : b.graphs) {
                const double th = titleHeight(g), h = th + kTitleGap + kBScanPlot;
                L.ensure(h);
                drawer->bscan(L, QRectF(0, L.y(), L.width(), h), th, g);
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
        writer.setPageLayout(PageLayout());
        writer.setResolution(kResolution);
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
