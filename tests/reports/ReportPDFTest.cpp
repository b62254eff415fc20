#include "reports/ReportPDF.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/convert.h"
#include "data/TsrError.h"
#include "panels/ReportUI.h"
#include "platform/ByteIO.h"
#include "reports/PDFReport.h"
#include "reports/ReportOptionsPanel.h"
#include "reports/ReportProgressPanel.h"
#include "reports/TextWrap.h"
#include "tests/reports/PdfTestSupport.h"
#include "tests/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using reporttest::DialogHook;
using reporttest::OutFolder;
using testsupport::ReadFile;

namespace {

constexpr std::uint32_t k20240301_1234 = 3918285240u; // 2024-03-01 12:34:00 UTC
constexpr std::uint32_t k20240301_1305 = 3918287100u;
constexpr std::int32_t kTime10mm = 3378;  // ns at 5920 m/s: 10.00 mm
constexpr std::int32_t kTime15mm = 5067;  // 15.00 mm

template <typename W> W *widget(QWidget &w, const char *name)
{
    W *found = w.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

SurveyMPoint point(const char *name, int valueType, std::int32_t echoTime, int nSamples = 0)
{
    SurveyMPoint p{};
    p.lSize = SURVEYMPOINT_LSIZE;
    platform::copyText(p.name, name);
    p.valueType = valueType;
    p.logSource = 2;
    p.mpointType = 1;
    p.pointIndex = 4;
    p.axis1Index = 1;
    p.axis2Index = 2;
    p.axis3Index = 3;
    p.radialIndex = 5;
    Measurement &m = p.measurement;
    m.units = 0;
    m.mode = 1;
    m.resolution = 1;
    m.valid = 1;
    m.velocity = 5920;
    m.echoTime = echoTime;
    m.refThickness = 12.5;
    m.minThickness = 0;
    m.timeStamp = k20240301_1305;
    m.nSamples = static_cast<std::uint16_t>(nSamples);
    m.ascanSpan = kTime15mm * 2;
    for (int i = 0; i < nSamples && i < 640; ++i) m.samples[i] = static_cast<std::uint8_t>(i % 200);
    m.markers[0].time = kTime10mm;
    platform::copyText(m.probeCode, "PX-05");
    return p;
}

SurveyGroup record(const char *name, int recordType, int gaugeType, std::vector<SurveyMPoint> points)
{
    SurveyGroup g{};
    g.lSize = SURVEYGROUP_LSIZE;
    platform::copyText(g.name, name);
    g.recordType = recordType;
    g.createTime = k20240301_1234;
    g.gaugeInfo.gaugeType = gaugeType;
    g.mpoints = std::make_shared<std::vector<SurveyMPoint>>(std::move(points));
    g.userFields = std::make_shared<std::vector<SurveyUserField>>();
    return g;
}

SurveyUserField userField(const char *name, const char *value)
{
    SurveyUserField u{};
    u.lSize = SURVEYUSERFIELD_LSIZE;
    platform::copyText(u.name, name);
    platform::copyText(u.value, value);
    return u;
}

SurveyBScan bscan(const char *name, int nPoints)
{
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    platform::copyText(b.name, name);
    platform::copyText(b.probeName, "PX-05");
    b.createTime = k20240301_1234;
    b.gaugeInfo.gaugeType = 6;
    b.gaugeInfo.serialNumber = 321;
    b.mode = 1;
    b.velocity = 5920;
    b.minThicknessTime = kTime10mm;
    b.nPoints = nPoints;
    b.scanTime = 2500;
    b.scanLength = 120;
    b.rangeThickness = 20;
    b.points = std::make_shared<std::vector<Measurement>>();
    for (int i = 0; i < nPoints; ++i) {
        Measurement m;
        m.velocity = 5920;
        m.resolution = 1;
        m.echoTime = i % 2 ? kTime10mm : kTime15mm;
        b.points->push_back(m);
    }
    return b;
}

// Two records: a Grid 2D one of a gauge that keeps A-scans, with user fields, and a Linear one
// of a gauge that keeps none, without reference thickness or gauge identity.
Survey smallSurvey()
{
    Survey s;
    SurveyInfo &i = s.info;
    platform::copyText(i.filename, "plant.svy");
    platform::copyText(i.title, "Tank 4");
    platform::copyText(i.client, "Acme");
    platform::copyText(i.location, "Bay 2");
    platform::copyText(i.assetReference, "T-4");
    platform::copyText(i.surveyCompany, "Inspect Ltd");
    platform::copyText(i.reportNumber, "R-17");
    platform::copyText(i.startDate, "01/03/24");
    platform::copyText(i.endDate, "02/03/24");
    platform::copyText(i.extraText, "Further words");
    platform::copyText(i.notes, "Line1\nLine2");

    SurveyGroup floor = record("Floor", 2, 6, {point("A1", 1, kTime10mm, 64), point("A2", 3, kTime15mm)});
    platform::copyText(floor.title, "Floor plate");
    platform::copyText(floor.location, "North");
    platform::copyText(floor.surveyor, "JD");
    floor.gridType = 1;
    floor.dimension1 = 3;
    floor.dimension2 = 2;
    floor.refThickness = 12.5;
    floor.gaugeInfo.serialNumber = 12345;
    floor.gaugeInfo.gaugeId = 7;
    floor.userFields->push_back(userField("Paint", "Red"));
    floor.userFields->push_back(userField("Coat", "2"));
    s.groups.push_back(floor);

    SurveyGroup shell = record("Shell", 1, 7, {point("S1", 1, kTime15mm, 32)});
    (*shell.mpoints)[0].measurement.timeStamp = 0;  // no time stamp, as every NERIT record point
    s.groups.push_back(shell);
    return s;
}

constexpr double kNsPerMm = kTime10mm / 10.0;

// An A-scan as the gauge shows it: a quiet baseline, the back-wall echo at the measured
// thickness (where the first marker sits) and its weaker repeat at twice the depth.
SurveyMPoint echoPoint(const char *name, double thicknessMm)
{
    const auto echoTime = static_cast<std::int32_t>(std::lround(thicknessMm * kNsPerMm));
    SurveyMPoint p = point(name, 1, echoTime);
    Measurement &m = p.measurement;
    m.nSamples = 400;
    m.ascanSpan = kTime15mm * 2;  // 30 mm across
    for (int i = 0; i < m.nSamples; ++i) {
        const double x = 30.0 * i / m.nSamples;
        double v = 14 + 4 * std::sin(i * 1.7);
        for (int k = 1; k <= 2; ++k) {
            const double d = x - k * thicknessMm;
            v += (k == 1 ? 220 : 110) * std::exp(-d * d / 0.05) * std::abs(std::cos(d * 12));
        }
        m.samples[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    m.markers[0].time = echoTime;
    return p;
}

// 600 readings along a 15 mm wall that thins smoothly to 9 mm in the middle of the scan.
SurveyBScan dippedBScan()
{
    constexpr int n = 600;
    SurveyBScan b = bscan("Pipe run", n);
    for (int i = 0; i < n; ++i) {
        const double d = (i - n / 2) / 40.0;
        (*b.points)[static_cast<std::size_t>(i)].echoTime =
            static_cast<std::int32_t>(std::lround((15.0 - 6.0 * std::exp(-d * d)) * kNsPerMm));
    }
    b.minThicknessTime = static_cast<std::int32_t>(std::lround(9.0 * kNsPerMm));
    return b;
}

// Two records of a gauge that keeps A-scans (one point without samples) and a B-scan with a
// wall-loss dip.
Survey graphSurvey()
{
    Survey s = smallSurvey();
    *s.groups[0].mpoints = {echoPoint("A1", 10.0), echoPoint("A2", 9.4), echoPoint("A3", 12.1),
                            point("A4", 3, kTime15mm)};
    s.groups.push_back(record("Pipe", 1, 6, {echoPoint("P1", 6.2), echoPoint("P2", 5.8)}));
    s.bscans.push_back(dippedBScan());
    return s;
}

constexpr std::uint32_t k20240305_1530 = 3918641400u;

// A 600-reading B-scan whose wall (`wall`) thins to `dip` in the middle, its range set to `range`.
SurveyBScan wallBScan(const char *name, double range, double wall, double dip)
{
    constexpr int n = 600;
    SurveyBScan b = bscan(name, n);
    b.rangeThickness = range;
    for (int i = 0; i < n; ++i) {
        const double d = (i - n / 2) / 40.0;
        (*b.points)[static_cast<std::size_t>(i)].echoTime =
            static_cast<std::int32_t>(std::lround((wall - (wall - dip) * std::exp(-d * d)) * kNsPerMm));
    }
    b.minThicknessTime = static_cast<std::int32_t>(std::lround(dip * kNsPerMm));
    return b;
}

// Texts as users and gauges give them: a title too long for the running header, notes of
// several words, a word wider than its column, a name with separators, time and date texts in a
// B-scan title that has to wrap, an A-scan whose title wraps beside one whose title does not,
// and a B-scan whose wall lies deeper than its stored range.
constexpr const char *kAwkwardNotes[] = {
    "Pitting noted near the weld toe, recheck at the next outage",
    "Coating lifted; note the blisters below the nozzle",
    "Seeattacheddrawingsheetnumber0042forlocations",
};
constexpr const char *kLongPointName = "Shell course 2 north weld toe at the nozzle reinforcement pad";

Survey awkwardSurvey()
{
    Survey s = smallSurvey();
    platform::copyText(s.info.title,
                       "North tank farm annual inspection: shell courses, floor plates and roof nozzles of tanks "
                       "T-101 to T-108, with the bund walls, the fire water ring main and the product transfer lines");
    platform::copyText(s.info.notes,
                       "Access by rope; readings near the weld toe were repeated after cleaning. See the attached drawings.");
    s.groups.clear();
    std::vector<SurveyMPoint> points;
    for (int i = 0; i < 3; ++i) {
        SurveyMPoint p = echoPoint(i == 1 ? kLongPointName : ("P" + std::to_string(i + 1)).c_str(), 10.0 - i);
        platform::copyText(p.notes, kAwkwardNotes[i]);
        p.measurement.timeStamp = k20240305_1530;
        points.push_back(p);
    }
    SurveyGroup g = record("Tank:North\\Shell/Course?2*Pit[A]-Weld-01", 1, 6, points);
    platform::copyText(g.title, "Shell course 2 north, weld line between plates 4 and 5");
    s.groups.push_back(g);
    SurveyBScan b = wallBScan("Course 2 north weld line scan", 10.0, 12.5, 9.0);
    b.createTime = k20240305_1530;
    s.bscans.push_back(b);
    return s;
}

// The y axis of a graph drawn into `box` of `image`: the longest run of near-black pixels down
// one column. Its ends are the top and the bottom of the plot.
struct AxisLine {
    int x = -1, top = 0, bottom = -1;
    int height() const { return bottom - top + 1; }
};
AxisLine yAxisLine(const QImage &image, const QRect &box)
{
    AxisLine best;
    const QRect r = box.intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x) {
        int run = 0;
        for (int y = r.top(); y <= r.bottom() + 1; ++y) {
            const QRgb c = y <= r.bottom() ? image.pixel(x, y) : qRgb(255, 255, 255);
            const bool dark = qGray(c) < 80 && qBlue(c) < 100;  // not the blue trace
            if (dark) {
                ++run;
                continue;
            }
            if (run > best.height()) best = {x, y - run, y - 1};
            run = 0;
        }
    }
    return best;
}

// Renders `report` onto content pages at the writer's resolution; `watch` sees the page (its
// number from 1) as each graph's box is about to be drawn and once it is drawn.
using GraphOnPage = std::function<void(const QImage &page, int pageNo, const QRect &box, bool drawn)>;
void renderGraphs(const PDFReport &report, const GraphOnPage &watch)
{
    QImage page = pdftest::ContentImage(PDFReport::kResolution);
    int pageNo = 1;
    QPainter painter(&page);
    report.Render(
        painter,
        [&] {
            painter.save();
            painter.resetTransform();
            painter.fillRect(page.rect(), Qt::white);
            painter.restore();
            ++pageNo;
            return true;
        },
        [&](const QRectF &box, bool drawn) { watch(page, pageNo, box.toAlignedRect(), drawn); });
    painter.end();
}

// Answers the options popup: OK with the graph boxes as given.
int answerOptions(QDialog &dlg, bool ascans, bool bscans)
{
    widget<QCheckBox>(dlg, "AScanGraphs")->setChecked(ascans);
    widget<QCheckBox>(dlg, "BScanGraphs")->setChecked(bscans);
    widget<QPushButton>(dlg, "OkButton")->click();
    return dlg.result();
}

class ReportPDF : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), 0);
        popups = reporttest::InstallPopups();
        REPORTPDF_SetReportObserver([this](const PDFReport &r) { last_ = std::make_unique<PDFReport>(r); });
    }
    void TearDown() override
    {
        REPORTPDF_SetReportObserver({});
        platform::PLATFORM_SetPopupResponder(nullptr);
    }

    // The writer of the last report made; null before any.
    const PDFReport *last() const { return last_.get(); }
    std::unique_ptr<PDFReport> last_;

    // Runs the report with the options given, saving to `path` (no save answer when empty).
    int run(const Survey *survey, bool ascans, bool bscans, const std::string &path)
    {
        DialogHook hook([&](QDialog &dlg) { return answerOptions(dlg, ascans, bscans); });
        if (!path.empty()) popups->answerFile(path);
        return REPORTPDF_GenerateReport(survey);
    }

    static QWidget *progressPanel()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ReportProgress")) return w;
        return nullptr;
    }

    std::shared_ptr<reporttest::Popups> popups;
};

std::vector<std::string> callsNamed(const PDFReport &r, const std::string &name)
{
    std::vector<std::string> out;
    for (const std::string &c : r.calls())
        if (c == name) out.push_back(c);
    return out;
}

} // namespace

TEST(ReportOptionsPDF, OpensWithAScanGraphsOnlyAndReportsTheTickedBoxes)
{
    struct Case {
        bool ascans, bscans;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {true, false, PDFREPORT_CHOICE_OK | PDFREPORT_CHOICE_ASCAN_GRAPHS},
        {false, true, PDFREPORT_CHOICE_OK | PDFREPORT_CHOICE_BSCAN_GRAPHS},
        {true, true, PDFREPORT_CHOICE_OK | PDFREPORT_CHOICE_ASCAN_GRAPHS | PDFREPORT_CHOICE_BSCAN_GRAPHS},
        {false, false, PDFREPORT_CHOICE_OK},
    };
    for (const Case &c : cases) {
        bool openedA = false, openedB = true;
        DialogHook hook([&](QDialog &dlg) {
            openedA = widget<QCheckBox>(dlg, "AScanGraphs")->isChecked();
            openedB = widget<QCheckBox>(dlg, "BScanGraphs")->isChecked();
            return answerOptions(dlg, c.ascans, c.bscans);
        });
        std::uint8_t choices = 0x80;  // bits it does not own stay as they are
        EXPECT_EQ(ReportOptions_GetPDFReportChoices(&choices), 0);
        EXPECT_EQ(choices, 0x80 | c.expected);
        EXPECT_TRUE(openedA);
        EXPECT_FALSE(openedB);
    }
}

TEST(ReportOptionsPDF, CancelAndCloseBoxLeaveTheChoicesUntouched)
{
    const std::function<void(QDialog &)> ways[] = {
        [](QDialog &d) { widget<QPushButton>(d, "CancelButton")->click(); },
        [](QDialog &d) { d.close(); },
    };
    for (const auto &way : ways) {
        DialogHook hook([&](QDialog &dlg) {
            widget<QCheckBox>(dlg, "BScanGraphs")->setChecked(true);
            way(dlg);
            return dlg.result();
        });
        std::uint8_t choices = 0;
        EXPECT_EQ(ReportOptions_GetPDFReportChoices(&choices), 1);
        EXPECT_EQ(choices, 0);
    }
}

TEST_F(ReportPDF, NullSurveyAndCancelledOptions)
{
    EXPECT_EQ(REPORTPDF_GenerateReport(nullptr), 0);
    const Survey survey = smallSurvey();
    DialogHook hook([](QDialog &dlg) {
        widget<QPushButton>(dlg, "CancelButton")->click();
        return dlg.result();
    });
    EXPECT_EQ(REPORTPDF_GenerateReport(&survey), TSR_ERR_FAILED);
    EXPECT_EQ(popups->count("file"), 0);
}

TEST_F(ReportPDF, NothingToReportIsRefusedBeforeTheSaveDialog)
{
    struct Case {
        int bscans;
        bool bscanGraphs;
        const char *message;  // null: a report is made
    };
    const Case cases[] = {
        {0, false, "There are no Records in the Survey.\rReport cancelled."},
        {2, false, "There are no Records in the Survey.\rReport cancelled."},
        {0, true, "There are no Records or B-Scans in the Survey.\rReport cancelled."},
        {1, true, nullptr},
    };
    for (const Case &c : cases) {
        OutFolder out;
        Survey survey;
        platform::copyText(survey.info.filename, "plant.svy");
        for (int i = 0; i < c.bscans; ++i) survey.bscans.push_back(bscan("Scan", 150));
        popups->seen.clear();
        const int result = run(&survey, true, c.bscanGraphs, out.file("r.pdf"));
        if (c.message) {
            EXPECT_EQ(result, TSR_ERR_NO_RECORDS);
            ASSERT_EQ(popups->seen.size(), 1u);
            EXPECT_EQ(popups->seen[0].title, "Save PDF Report");
            EXPECT_EQ(popups->seen[0].text, c.message);
            EXPECT_TRUE(out.files().empty());
            popups->answers.clear();
        } else {
            // A survey of B-scans only is reported when B-scan graphs are ticked.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out.files(), std::vector<std::string>{"r.pdf"});
            const PDFReport *r = last();
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->groups().empty());
            ASSERT_EQ(r->bscanGroups().size(), 1u);
            EXPECT_EQ(r->bscanGroups()[0].graphs.size(), 1u);
        }
    }
}

TEST_F(ReportPDF, HandsOverTheSurveyInOrderAndWritesAPdf)
{
    OutFolder out;
    const Survey survey = smallSurvey();
    ASSERT_EQ(run(&survey, true, false, out.file("tank")), 0);

    // The save dialog: My Documents, the survey's name with the time, PDF files only.
    ASSERT_EQ(popups->fileRequests.size(), 1u);
    const platform::FilePopupRequest &req = popups->fileRequests[0];
    EXPECT_EQ(req.title, "Save PDF Report");
    EXPECT_EQ(req.filter, "*.pdf");
    EXPECT_TRUE(req.save);
    EXPECT_TRUE(std::regex_match(req.defaultFile, std::regex("plant_[0-9]{6}_[0-9]{4}\\.pdf")))
        << req.defaultFile;
    EXPECT_EQ(progressPanel(), nullptr);

    const PDFReport *r = last();
    ASSERT_NE(r, nullptr);
    const std::vector<std::string> expectedCalls = {
        "CreateDocument", "AddSurveyDetails", "AddGroupDetails", "AddMeasurementPoint",
        "AddMeasurementPoint", "AddGroupDetails", "AddMeasurementPoint", "CreateGraphSection",
        "CreateNewAScanGroup", "AddAScanGraph", "AddAScanGraph", "GenerateFile"};
    EXPECT_EQ(r->calls(), expectedCalls);

    EXPECT_EQ(r->documentTitle(), "Tank 4");
    EXPECT_EQ(r->documentReportNumber(), "R-17");
    const PDFReport::SurveyDetails &s = r->surveyDetails();
    EXPECT_EQ(s.extraText, "Further words");
    EXPECT_EQ(s.notes, "Line1\nLine2");  // as stored
    EXPECT_EQ(s.nRecords, 2);

    ASSERT_EQ(r->groups().size(), 2u);
    const PDFReport::Group &floor = r->groups()[0];
    EXPECT_EQ(floor.title, "Floor plate");
    EXPECT_EQ(floor.createTime, "01/03/24 12:34");
    EXPECT_EQ(floor.serialNumber, "12345");
    EXPECT_EQ(floor.gaugeId, "7");
    EXPECT_EQ(floor.recordType, 2);
    EXPECT_EQ(floor.dimensions, "2 x 3 (Row x Col) = 6 Total");
    EXPECT_EQ(floor.refThickness, "12.50 mm");
    EXPECT_EQ(floor.minThickness, "-");
    EXPECT_EQ(floor.maxMeasurement, "10.00 mm");
    EXPECT_EQ(floor.minMeasurement, "10.00 mm");
    EXPECT_EQ(floor.nPoints, 2);
    EXPECT_EQ(floor.nUserFields, 2);
    EXPECT_EQ(floor.userFields, "Paint = Red\nCoat = 2\n");

    const PDFReport::Group &shell = r->groups()[1];
    EXPECT_EQ(shell.serialNumber, "-");
    EXPECT_EQ(shell.gaugeId, "-");
    EXPECT_EQ(shell.refThickness, "-");
    EXPECT_EQ(shell.dimensions, "");
    EXPECT_EQ(shell.maxMeasurement, "15.00 mm");  // never "-"
    ASSERT_EQ(shell.points.size(), 1u);
    EXPECT_EQ(shell.points[0].time, "-");  // not known: no moment of 1900

    ASSERT_EQ(floor.points.size(), 2u);
    const PDFReport::Point &a1 = floor.points[0];
    EXPECT_EQ(a1.name, "A1");
    EXPECT_EQ(a1.thickness, "10.00");
    EXPECT_EQ(a1.time, "13:05");
    EXPECT_EQ(a1.resolution, "Med");
    EXPECT_EQ(a1.hasAScan, 1);
    EXPECT_EQ(a1.minThickness, "0.00");  // the reading's own conversion: no dash
    EXPECT_EQ(std::vector<int>({a1.logSource, a1.pointType, a1.pointIndex, a1.axis2Index, a1.axis1Index, a1.radialIndex}),
              std::vector<int>({2, 1, 4, 2, 1, 5}));
    // Not Valid: the thickness text is still the reading's.
    EXPECT_EQ(floor.points[1].valueType, 3);
    EXPECT_EQ(floor.points[1].thickness, "15.00");
    EXPECT_EQ(floor.points[1].hasAScan, 0);

    // Only the record of the gauge that keeps A-scans gets a group; a point without samples
    // is drawn from an empty array.
    ASSERT_EQ(r->ascanGroups().size(), 1u);
    const PDFReport::AScanGroup &ag = r->ascanGroups()[0];
    EXPECT_EQ(ag.name, "Floor");
    ASSERT_EQ(ag.graphs.size(), 2u);
    EXPECT_EQ(ag.graphs[0].samples.size(), 64u);
    EXPECT_EQ(ag.graphs[0].samples[63], 63);
    EXPECT_NEAR(ag.graphs[0].xRange, 30.0, 0.01);
    ASSERT_EQ(ag.graphs[0].markers.size(), 3u);
    EXPECT_NEAR(ag.graphs[0].markers[0], 10.0, 0.01);
    EXPECT_EQ(ag.graphs[0].markers[1], 0.0);
    EXPECT_TRUE(ag.graphs[1].samples.empty());

    // The chosen name gets its extension; the file is a PDF whose pages carry the texts.
    const std::string bytes = ReadFile(out.file("tank.pdf"));
    EXPECT_TRUE(pdftest::LooksLikePdf(bytes));
    pdftest::RecordingDevice dev;
    QPainter p(&dev);
    const int pages = r->Render(p, [&] { return dev.newPage(); });
    p.end();
    EXPECT_EQ(pdftest::PdfPageCount(bytes), pages);
    EXPECT_EQ(pdftest::SavePagePictures(*r, "pdf-report"), pages);
    const QString text = dev.all();
    for (const char *t : {"Survey Details", "Acme", "Record: Floor", "Record: Shell", "Paint = Red",
                          "2 x 3 (Row x Col) = 6 Total", "A1", "S1", "Graphs", "A-Scans: Floor"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t;
}

TEST_F(ReportPDF, BScansOutsideTheirPointRangeAreLeftOutWithALogLine)
{
    OutFolder out;
    Survey survey = smallSurvey();
    for (int n : {99, 100, 5000, 5001}) survey.bscans.push_back(bscan(("B" + std::to_string(n)).c_str(), n));
    // A stored count larger than the list: only the readings present are drawn.
    SurveyBScan shortList = bscan("Short", 150);
    shortList.points->resize(120);
    survey.bscans.push_back(shortList);
    ASSERT_EQ(run(&survey, true, true, out.file("b.pdf")), 0);

    const PDFReport *r = last();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bscanGroups().size(), 1u);
    EXPECT_EQ(r->bscanGroups()[0].name, "");
    const auto &graphs = r->bscanGroups()[0].graphs;
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_EQ(graphs[0].thicknesses.size(), 100u);
    EXPECT_EQ(graphs[1].thicknesses.size(), 5000u);
    EXPECT_EQ(graphs[2].thicknesses.size(), 120u);
    EXPECT_EQ(graphs[0].title,
              "[ZEL-ORBI.321] B100 : 100 Points, Units mm, PX-05 Probe, SE Mode, Minimum 10.00, Date 01-Mar-24 12:34");
    EXPECT_DOUBLE_EQ(graphs[0].duration, 2.5);
    EXPECT_DOUBLE_EQ(graphs[0].scanLength, 120);
    EXPECT_DOUBLE_EQ(graphs[0].yRange, 20);
    EXPECT_NEAR(graphs[0].thicknesses[0], 15.0, 0.01);
    EXPECT_NEAR(graphs[0].thicknesses[1], 10.0, 0.01);

    const std::string log = ReadFile(APPLOG_GetFilenameIncPath());
    EXPECT_NE(log.find("REPORTPDF_GenerateReport : Err B-Scan 99 points"), std::string::npos);
    EXPECT_NE(log.find("REPORTPDF_GenerateReport : Err B-Scan 5001 points"), std::string::npos);
    EXPECT_TRUE(pdftest::LooksLikePdf(ReadFile(out.file("b.pdf"))));
    pdftest::SavePagePictures(*r, "pdf-report-graphs");
}

// Each graph, drawn on a page like the written one, paints inside the box the layout gave it
// and fills it; the B-scan shows its whole length, dip included. The report is also left in the
// artifacts folder as a PDF for a person to look at.
TEST_F(ReportPDF, GraphsStayInsideTheirBoxesOnTheWrittenPage)
{
    const Survey survey = graphSurvey();
    const std::string pdf = testsupport::ArtifactsFolder() + "/pdf-graphs.pdf";
    ASSERT_EQ(run(&survey, true, true, pdf), 0);
    EXPECT_TRUE(pdftest::LooksLikePdf(ReadFile(pdf)));
    const PDFReport *r = last();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->ascanGroups().size(), 2u);
    ASSERT_EQ(r->bscanGroups().size(), 1u);
    const std::size_t nAScans = r->ascanGroups()[0].graphs.size() + r->ascanGroups()[1].graphs.size();
    ASSERT_EQ(nAScans, 6u);

    struct Placed {
        int page;
        QRect box, ink;
        QImage drawn;  // the box as painted
    };
    std::vector<Placed> graphs;
    QImage before;
    renderGraphs(*r, [&](const QImage &now, int pageNo, const QRect &box, bool drawn) {
        if (!drawn) {
            before = now.copy();
            return;
        }
        graphs.push_back({pageNo, box, pdftest::ChangedRect(before, now), now.copy(box)});
    });
    ASSERT_EQ(graphs.size(), nAScans + 1);

    // The footer's line of text (12 pt) at the foot of the page.
    const QImage page = pdftest::ContentImage(PDFReport::kResolution);
    const int footerTop = page.height() - 12 * page.logicalDpiY() / 72;
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        const Placed &g = graphs[i];
        SCOPED_TRACE(testing::Message() << "graph " << i + 1 << " on page " << g.page << ", box "
                                        << g.box.x() << "," << g.box.y() << " " << g.box.width() << "x"
                                        << g.box.height() << ", ink " << g.ink.x() << "," << g.ink.y()
                                        << " " << g.ink.width() << "x" << g.ink.height());
        EXPECT_TRUE(page.rect().contains(g.box));
        EXPECT_LE(g.box.bottom(), footerTop);
        for (std::size_t j = 0; j < i; ++j) {
            if (graphs[j].page == g.page) {
                EXPECT_FALSE(graphs[j].box.intersects(g.box)) << "graph " << j + 1;
            }
        }
        // Inside its box (a pixel of smoothing aside), and using most of it.
        ASSERT_FALSE(g.ink.isNull());
        EXPECT_TRUE(g.box.adjusted(-1, -1, 1, 1).contains(g.ink));
        EXPECT_GE(g.ink.width(), g.box.width() * 9 / 10);
        EXPECT_GE(g.ink.height(), g.box.height() * 8 / 10);
    }

    // The B-scan's fill runs the width of its plot, and is shallower over the dip in the middle
    // than near the start of the scan.
    const QImage &b = graphs.back().drawn;
    auto fillHeight = [&](int x) {
        int n = 0;
        for (int y = 0; y < b.height(); ++y) n += b.pixel(x, y) == qRgb(0x90, 0xB0, 0xE0);
        return n;
    };
    int left = -1, right = -1;
    for (int x = 0; x < b.width(); ++x) {
        if (fillHeight(x) == 0) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0) << "no B-scan fill drawn";
    EXPECT_GE(right - left, b.width() * 3 / 4);
    const int nearStart = fillHeight(left + (right - left) / 10), atDip = fillHeight((left + right) / 2);
    EXPECT_GT(nearStart, 0);
    EXPECT_LT(atDip, nearStart * 3 / 4) << "near the start " << nearStart << ", at the dip " << atDip;

    // Each group's heading shares its page with the group's first graph.
    pdftest::RecordingDevice dev;
    QPainter p(&dev);
    r->Render(p, [&] { return dev.newPage(); });
    p.end();
    const std::pair<const char *, const char *> headed[] = {
        {"A-Scans: Floor\n", "A1\n"}, {"A-Scans: Pipe\n", "P1\n"}, {"B-Scans\n", "] Pipe run : 600 Points"}};
    for (const auto &[heading, first] : headed) {
        const auto onPage = std::find_if(dev.engine.pages.begin(), dev.engine.pages.end(),
                                         [&](const QString &t) { return t.contains(QLatin1String(heading)); });
        ASSERT_NE(onPage, dev.engine.pages.end()) << heading;
        EXPECT_GT(onPage->indexOf(QLatin1String(first), onPage->indexOf(QLatin1String(heading))), 0)
            << heading << "on page " << onPage - dev.engine.pages.begin() + 1;
    }
}

TEST_F(ReportPDF, CancelDuringTheMeasurementsWritesNoFile)
{
    OutFolder out;
    Survey survey;
    platform::copyText(survey.info.filename, "plant.svy");
    std::vector<SurveyMPoint> points;
    for (int i = 0; i < 10; ++i) points.push_back(point(("P" + std::to_string(i)).c_str(), 1, kTime10mm));
    survey.groups.push_back(record("R1", 1, 6, points));
    survey.groups.push_back(record("R2", 1, 6, points));

    // Press Cancel once the bar shows three points.
    QTimer presser;
    presser.setInterval(0);
    bool pressed = false;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QWidget *panel = progressPanel();
        if (!panel || pressed) return;
        if (widget<QProgressBar>(*panel, "ProgressBar")->value() >= 3) {
            widget<QPushButton>(*panel, "CancelButton")->click();
            pressed = true;
        }
    });
    presser.start();
    EXPECT_EQ(run(&survey, true, true, out.file("c.pdf")), 0);
    presser.stop();

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(out.files().empty());
    EXPECT_EQ(progressPanel(), nullptr);
    const PDFReport *r = last();
    ASSERT_NE(r, nullptr);
    // The point whose start saw the press still completes; then the report stops, still
    // formatting but adding no graphs and writing no file.
    ASSERT_EQ(r->groups().size(), 1u);
    EXPECT_EQ(r->groups()[0].points.size(), 4u);
    EXPECT_TRUE(r->hasGraphSection());
    EXPECT_TRUE(r->ascanGroups().empty());
    EXPECT_TRUE(callsNamed(*r, "GenerateFile").empty());
}

TEST_F(ReportPDF, ProgressReachesItsMaximumAtTheEndOfTheRecordsPass)
{
    OutFolder out;
    const Survey survey = smallSurvey();
    struct Seen {
        QString stage;
        int value, maximum;
    };
    std::vector<Seen> seen;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget *panel = progressPanel()) {
            const QProgressBar *bar = widget<QProgressBar>(*panel, "ProgressBar");
            const QString stage = widget<QLabel>(*panel, "ProgressStage")->text();
            if (seen.empty() || seen.back().stage != stage || seen.back().value != bar->value())
                seen.push_back({stage, bar->value(), bar->maximum()});
        }
    });
    watcher.start();
    ASSERT_EQ(run(&survey, true, false, out.file("p.pdf")), 0);
    watcher.stop();

    auto at = [&](const char *stage) {
        for (const Seen &s : seen)
            if (s.stage == QLatin1String(stage)) return s;
        return Seen{QString(), -1, -1};
    };
    EXPECT_EQ(at("Adding Survey Info").value, 0);
    EXPECT_EQ(at("Formatting").value, 3);
    EXPECT_EQ(at("Formatting").maximum, 3);
    EXPECT_EQ(at("Creating PDF File").value, 3);
}

TEST_F(ReportPDF, CancelledSaveDialogAndUnwritableFile)
{
    const Survey survey = smallSurvey();
    // The save dialog cancelled: no progress, no writer, no file.
    EXPECT_EQ(run(&survey, true, false, ""), 0);
    EXPECT_EQ(progressPanel(), nullptr);
    EXPECT_EQ(last(), nullptr);

    // A folder that does not exist: the user is told, and nothing is left behind.
    OutFolder out;
    const std::string path = out.file("missing/r.pdf");
    EXPECT_EQ(run(&survey, true, false, path), 0);
    ASSERT_EQ(popups->count("message"), 1);
    EXPECT_EQ(popups->seen.back().title, "Save PDF Report");
    EXPECT_EQ(popups->seen.back().text.rfind("Error Creating PDF File\r" + path + "\r(", 0), 0u)
        << popups->seen.back().text;
    EXPECT_TRUE(out.files().empty());
    EXPECT_EQ(progressPanel(), nullptr);
}

TEST_F(ReportPDF, DefaultFileSpecFollowsTheSurveyName)
{
    struct Case {
        const char *filename;
        const char *pattern;
    };
    const Case cases[] = {
        {"", "\\*\\.pdf"},
        {"a.svy", "\\*\\.pdf"},
        {"ab.svy", "ab_[0-9]{6}_[0-9]{4}\\.pdf"},
        {"plant.svy", "plant_[0-9]{6}_[0-9]{4}\\.pdf"},
    };
    for (const Case &c : cases) {
        Survey s;
        platform::copyText(s.info.filename, c.filename);
        const std::string path = REPORTPDF_MakeDefaultFileSpec(s);
        EXPECT_TRUE(std::regex_match(path, std::regex(c.pattern))) << c.filename << " -> " << path;
    }
}

// The writer on its own: a long record runs over several pages, each page carrying the table's
// header row again, and the written PDF holds as many pages as were laid out.
TEST(PDFReportLayout, LongRecordsBreakPagesAndRepeatTheTableHeader)
{
    PDFReport r;
    r.CreateDocument("Long", "N1");
    r.AddSurveyDetails("Long", "", "", "", "", "", "", "N1", "", "", 1);
    r.AddGroupDetails("Big", "", "", "", "", "01/03/24 12:34", "ZEL ORBI", "-", "-", 0, "Linear", 1,
                      "", "", "-", "-", "10.00 mm", "10.00 mm", 300, 0, "");
    for (int i = 0; i < 300; ++i) {
        PDFReport::Point p;
        p.name = "Point" + std::to_string(i);
        p.valueType = 1;
        p.thickness = "10.00";
        r.AddMeasurementPoint(p);
    }
    r.CreateGraphSection();

    pdftest::RecordingDevice dev;
    QPainter painter(&dev);
    const int pages = r.Render(painter, [&] { return dev.newPage(); });
    painter.end();
    ASSERT_GE(pages, 4);
    ASSERT_EQ(static_cast<int>(dev.engine.pages.size()), pages);
    for (int i = 1; i < pages; ++i) {
        const QString &page = dev.engine.pages[static_cast<std::size_t>(i)];
        EXPECT_TRUE(page.contains(QLatin1String("Thickness\n"))) << "page " << i + 1;
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1").arg(i + 1))) << "page " << i + 1;
    }
    EXPECT_TRUE(dev.all().contains(QLatin1String("Point299\n")));

    OutFolder out;
    ASSERT_EQ(r.GenerateFile(out.file("long.pdf"), 1), PDFReport::OK);
    EXPECT_EQ(pdftest::PdfPageCount(ReadFile(out.file("long.pdf"))), pages);
}

// A write that fails keeps the file that was there.
TEST(PDFReportLayout, FailedWriteKeepsTheEarlierFileAndCallsOutOfOrderAreRefused)
{
    PDFReport empty;
    EXPECT_EQ(empty.AddMeasurementPoint({}), PDFReport::ERR_ORDER);
    EXPECT_EQ(empty.AddAScanGraph("x", 1, 0, {}, {}), PDFReport::ERR_ORDER);
    EXPECT_EQ(empty.GenerateFile("/nonexistent-folder/x.pdf", 1), PDFReport::ERR_ORDER);

    OutFolder out;
    const std::string path = out.file("kept.pdf");
    ASSERT_TRUE(testsupport::WriteFile(path, "earlier"));
    PDFReport r;
    r.CreateDocument("T", "");
    // Read-only folder: the temporary file cannot be made.
    ASSERT_EQ(chmod(out.path().c_str(), 0500), 0);
    const bool rootLike = access(out.path().c_str(), W_OK) == 0;
    if (!rootLike) {
        EXPECT_EQ(r.GenerateFile(path, 1), PDFReport::ERR_WRITE);
    }
    chmod(out.path().c_str(), 0700);
    EXPECT_EQ(ReadFile(path), "earlier");
}

TEST(PdfTextWrap, LinesBreakBetweenWordsAndInsideOnlyAWordWiderThanALine)
{
    const textwrap::Measure oneEach = [](const QString &s) { return static_cast<double>(s.size()); };
    struct Case {
        const char *text;
        double width;
        QStringList lines;
    };
    const Case cases[] = {
        {"", 10, {""}},
        {"   ", 10, {""}},
        {"short", 10, {"short"}},
        {"Tank north shell", 10, {"Tank north", "shell"}},
        {"exactly10c next", 10, {"exactly10c", "next"}},
        {"note notes", 9, {"note", "notes"}},
        {"at 15:30 on 05-Mar-24", 10, {"at 15:30", "on", "05-Mar-24"}},
        // Only a word wider than the whole line is cut, where the line is full; its rest shares
        // a line with the next word.
        {"abcdefghijklmnopqrstuvwxy z", 10, {"abcdefghij", "klmnopqrst", "uvwxy z"}},
        {"ok abcdefghijklm", 10, {"ok", "abcdefghij", "klm"}},
        {"a  b\t c ", 10, {"a b c"}},
        {"Line1\nLine2", 10, {"Line1", "Line2"}},
        {"x\r\ny\rz", 10, {"x", "y", "z"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"ab c", 0, {"a", "b", "c"}},  // no room at all: one character a line, and it ends
    };
    for (const Case &c : cases) EXPECT_EQ(textwrap::Wrap(QString::fromLatin1(c.text), c.width, oneEach), c.lines) << c.text;
}

TEST(PdfTextWrap, ColumnsTakeTheirShareButNeverLessThanTheirHeading)
{
    struct Case {
        std::vector<double> least, weights;
        double total;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {{10, 10}, {1, 3}, 100, {25, 75}},
        // The first column needs 15 more than its share; the second has room to give it.
        {{40, 10}, {1, 3}, 100, {40, 60}},
        // The columns with room give in proportion to their room (15 and 40 of 55).
        {{40, 10, 10}, {1, 1, 2}, 100, {40, 25 - 15.0 * 15 / 55, 50 - 15.0 * 40 / 55}},
        // Not even the headings fit: each is scaled down alike.
        {{60, 90}, {1, 1}, 100, {40, 60}},
    };
    for (const Case &c : cases) {
        const std::vector<double> w = textwrap::ColumnWidths(c.least, c.weights, c.total);
        ASSERT_EQ(w.size(), c.widths.size());
        for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.widths[i], 1e-9) << i;
    }
}

// The written file as poppler sees it: A4 pages whose content sits inside 15 mm margins and
// reaches them, and every word of the awkward texts whole (none cut across two lines). The file
// and its pages are left in the artifacts folder for a person to look at.
TEST_F(ReportPDF, WrittenPagesAreA4WithWholeWordsInsideTheirMargins)
{
    const Survey survey = awkwardSurvey();
    const std::string pdf = testsupport::ArtifactsFolder() + "/pdf-awkward.pdf";
    ASSERT_EQ(run(&survey, true, true, pdf), 0);

    constexpr int kDpi = 100;
    const double px = kDpi / 25.4;  // pixels per millimetre
    const std::vector<QImage> pages = pdftest::RenderedPages(pdf, kDpi);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(static_cast<int>(pages.size()), pdftest::PdfPageCount(ReadFile(pdf)));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "page " << i + 1);
        const QImage &page = pages[i];
        page.save(QString::fromStdString(testsupport::ArtifactsFolder() + "/pdf-awkward-" + std::to_string(i + 1) + ".png"));
        EXPECT_NEAR(page.width(), 210 * px, 1.0);
        EXPECT_NEAR(page.height(), 297 * px, 1.0);
        // The running header's rule spans the width inside the margins; its text starts the
        // page and the page number ends it.
        const QRect ink = pdftest::InkRect(page);
        EXPECT_GE(ink.left(), 15 * px - 1);
        EXPECT_LE(ink.left(), 15 * px + 3);
        EXPECT_LE(ink.right(), 195 * px + 1);
        EXPECT_GE(ink.right(), 195 * px - 3);
        EXPECT_GE(ink.top(), 15 * px - 1);
        EXPECT_LE(ink.top(), 15 * px + 5);
        EXPECT_LE(ink.bottom(), 282 * px + 1);
        EXPECT_GE(ink.bottom(), 282 * px - 5);
    }

    QStringList words;
    for (const char *notes : kAwkwardNotes)
        if (std::strlen(notes) < 40) words += QString::fromLatin1(notes).split(QLatin1Char(' '));
    words += QString::fromLatin1(survey.info.title).split(QLatin1Char(' '));
    words += QString::fromLatin1(kLongPointName).split(QLatin1Char(' '));
    for (const char *w : {"05-Mar-24", "15:30", "Course", "weld", "Minimum", "9.00,"}) words += QLatin1String(w);
    const QStringList drawn = pdftest::ExtractedText(pdf).split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString &w : words) EXPECT_TRUE(drawn.contains(w)) << w.toStdString();
}

// Texts side by side on one line (table headings, cells, labels and values, graph titles) keep
// a blank between them, whatever their length; a word wider than its column is cut inside its
// column only.
TEST_F(ReportPDF, TextsOnOneLineNeverTouch)
{
    OutFolder out;
    const Survey survey = awkwardSurvey();
    ASSERT_EQ(run(&survey, true, true, out.file("a.pdf")), 0);
    const PDFReport *r = last();
    ASSERT_NE(r, nullptr);
    pdftest::RecordingDevice dev;
    QPainter p(&dev);
    r->Render(p, [&] { return dev.newPage(); });
    p.end();

    const QString wide = QLatin1String(kAwkwardNotes[2]);
    bool sawHeadings = false;
    QString cutWord;
    for (std::size_t page = 0; page < dev.engine.items.size(); ++page) {
        std::vector<pdftest::RecordingEngine::Item> items = dev.engine.items[page];
        // Its pieces follow each other in drawing order.
        for (const auto &item : items) {
            const bool starts = cutWord.isEmpty() && item.text.size() > 1 && wide.startsWith(item.text);
            const bool goesOn = !cutWord.isEmpty() && cutWord != wide && wide.startsWith(cutWord + item.text);
            if (!starts && !goesOn) continue;
            cutWord += item.text;
            EXPECT_LE(item.box.right(), dev.width()) << item.text.toStdString();
        }
        std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
            return std::make_pair(std::lround(a.box.bottom() * 10), a.box.left()) <
                   std::make_pair(std::lround(b.box.bottom() * 10), b.box.left());
        });
        for (std::size_t i = 0; i + 1 < items.size(); ++i) {
            const auto &a = items[i], &b = items[i + 1];
            if (a.text == QLatin1String("Thickness") && b.text == QLatin1String("Time")) sawHeadings = true;
            if (std::abs(a.box.bottom() - b.box.bottom()) > 0.01) continue;
            EXPECT_GE(b.box.left() - a.box.right(), 4.0)
                << "page " << page + 1 << ": \"" << a.text.toStdString() << "\" and \"" << b.text.toStdString() << "\"";
        }
    }
    EXPECT_TRUE(sawHeadings);
    // The word too wide for the notes column runs over lines in its pieces, in order.
    EXPECT_EQ(cutWord.toStdString(), wide.toStdString());
}

// Graphs side by side share the top and the height of their plots, when one title wraps and
// the other does not; every A-scan plot of the report has the same height.
TEST(PDFReportLayout, GraphsOfARowShareTheirTopAndHeight)
{
    PDFReport r;
    r.CreateDocument("Rows", "");
    r.CreateGraphSection();
    r.CreateNewAScanGroup("Shell");
    std::vector<std::int32_t> samples(200);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = i % 40 < 2 ? 220 : 10;
    const std::string names[] = {"P1", kLongPointName, kLongPointName, "P4", "P5", "P6"};
    for (const std::string &name : names) r.AddAScanGraph(name, 30.0, 0, samples, {10.0, 0, 0});

    std::vector<QRect> boxes;
    std::vector<AxisLine> axes;
    renderGraphs(r, [&](const QImage &page, int, const QRect &box, bool drawn) {
        if (!drawn) return;
        boxes.push_back(box);
        axes.push_back(yAxisLine(page, box));
    });
    ASSERT_EQ(axes.size(), std::size(names));
    for (std::size_t i = 0; i < axes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "graph " << i + 1);
        ASSERT_GE(axes[i].x, 0);
        EXPECT_GT(axes[i].height(), boxes[i].height() / 2);
        EXPECT_NEAR(axes[i].height(), axes[0].height(), 1);
        if (i % 2 == 1) {
            EXPECT_EQ(boxes[i].top(), boxes[i - 1].top());
            EXPECT_NEAR(axes[i].top, axes[i - 1].top, 1);
        }
    }
    // The rows with the wrapping title are the taller ones: their titles took two lines.
    EXPECT_GT(boxes[0].height(), boxes[4].height());
    EXPECT_GT(axes[0].top - boxes[0].top(), axes[4].top - boxes[4].top());
}

// A B-scan title that wraps breaks before "Date" at the latest, never between the date and its
// time, wherever the line happens to end: titles of every length around the width of a line.
TEST(PDFReportLayout, ABScanTitleKeepsItsDateAndTimeOnOneLine)
{
    int wrapped = 0;
    for (int pad = 0; pad < 160; pad += 2) {
        const std::string title = "[ZEL-ORBI.321] B" + std::string(static_cast<std::size_t>(pad), 'x') + " : 100 Points, Units mm, PX-05 Probe, SE Mode, Minimum 9.00, Date 05-Mar-24 15:30";
        PDFReport r;
        r.CreateDocument("Titles", "");
        r.CreateGraphSection();
        r.CreateNewBScanGroup("");
        r.AddBScanGraph(title, 10.0, 12.5, 9.0, 0, std::vector<double>(50, 9.0));
        pdftest::RecordingDevice dev;
        QPainter p(&dev);
        r.Render(p, [&] { return dev.newPage(); });
        p.end();
        SCOPED_TRACE(title);
        QStringList lines;
        for (const auto &page : dev.engine.items)
            for (const auto &item : page)
                if (item.text.contains(QLatin1String("05-Mar-24")) || item.text.contains(QLatin1String("15:30")) ||
                    item.text.contains(QLatin1String("Minimum")))
                    lines << item.text;
        const QStringList withDate = lines.filter(QLatin1String("05-Mar-24"));
        ASSERT_EQ(withDate.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(withDate.front().contains(QLatin1String("15:30"))) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(withDate.front().contains(QLatin1String("Date"))) << lines.join(QLatin1Char('|')).toStdString();
        if (!withDate.front().contains(QLatin1String("Minimum"))) ++wrapped;
    }
    EXPECT_GT(wrapped, 0) << "no title wrapped near its date: the case proves nothing";
}

// A B-scan's depth axis takes in its deepest reading: a wall deeper than the stored range still
// shows its back wall inside the plot with the wall-loss dip above it, and a range that covers
// the readings is kept.
TEST(PDFReportLayout, BScanAxisCoversItsDeepestReading)
{
    struct Case {
        double range, wall, dip;
        double lowestTick;  // the deepest labelled tick at least
    };
    const Case cases[] = {
        {10.0, 12.5, 9.0, 12},
        {20.0, 15.0, 9.0, 20},
        {0.0, 12.5, 9.0, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", wall " << c.wall);
        const SurveyBScan b = wallBScan("Weld line", c.range, c.wall, c.dip);
        std::vector<double> thicknesses;
        for (const Measurement &m : *b.points) thicknesses.push_back(CONVERT_TimensToThicknessValueDbl(m.echoTime, &m));
        PDFReport r;
        r.CreateDocument("B", "");
        r.CreateGraphSection();
        r.CreateNewBScanGroup("");
        r.AddBScanGraph("Weld line", 2.5, 120, c.range, 0, thicknesses);

        // The wall's fill, column by column, against the plot's height.
        int plotHeight = 0, atStart = -1, atDip = -1;
        renderGraphs(r, [&](const QImage &page, int, const QRect &box, bool drawn) {
            if (!drawn) return;
            const AxisLine axis = yAxisLine(page, box);
            plotHeight = axis.height();
            auto fill = [&](int x) {
                int n = 0;
                for (int y = axis.top; y <= axis.bottom; ++y) n += page.pixel(x, y) == qRgb(0x90, 0xB0, 0xE0);
                return n;
            };
            int left = -1, right = -1;
            for (int x = axis.x + 1; x < box.right(); ++x)
                if (fill(x) > 0) (left < 0 ? left : right) = x;
            if (left < 0 || right < 0) return;
            atStart = fill(left + (right - left) / 20);
            atDip = fill((left + right) / 2);
        });
        ASSERT_GT(plotHeight, 100);
        ASSERT_GT(atStart, 0) << "no fill drawn";
        EXPECT_LT(atStart, plotHeight - 10) << "the wall reaches the foot of the plot";
        EXPECT_NEAR(static_cast<double>(atDip) / atStart, c.dip / c.wall, 0.05);

        // The depth labels reach the wall.
        pdftest::RecordingDevice dev;
        QPainter p(&dev);
        r.Render(p, [&] { return dev.newPage(); });
        p.end();
        double deepestLabel = 0;
        for (const auto &page : dev.engine.items)
            for (const auto &item : page) {
                bool ok = false;
                const double v = item.text.toDouble(&ok);
                if (ok && item.box.left() < 60) deepestLabel = std::max(deepestLabel, v);
            }
        EXPECT_GE(deepestLabel, c.lowestTick);
    }
}
