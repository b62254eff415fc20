#pragma once
// The PDF writer behind the PDF report. The report prepares every text and number and hands
// them over in a fixed order of calls (document, survey details, each record with its points,
// then the graph section with A-scan and B-scan groups); GenerateFile lays the document out on
// A4 pages and writes the file. Every call returns 0, or a negative number when it was refused.
//
// Layout is done by Render, which draws onto any painter with a page-break callback, so the
// same pages can be written to a PDF or recorded for inspection.

#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

class PDFReport {
public:
    struct SurveyDetails {
        std::string title, client, location, assetReference, surveyCompany, startDate, endDate,
            reportNumber, extraText, notes;
        std::int32_t nRecords = 0;
    };
    struct Point {
        std::string name, notes, extra;
        std::int32_t logSource = 0, valueType = 0, pointType = 0, gaugeFlag = 0, pointIndex = 0,
                     axis2Index = 0, axis1Index = 0, radialIndex = 0;
        std::int32_t inch = 0, hasAScan = 0, layerpassOn = 0;
        std::string probeCode, mode, resolution, velocity, thickness, refThickness, minThickness,
            tempComp, time;
    };
    struct Group {
        std::string name, title, location, surveyor, extraText, createTime, gaugeName, serialNumber,
            gaugeId;
        std::int32_t inch = 0;
        std::string recordTypeText;
        std::int32_t recordType = 0;
        std::string gridTypeText, dimensions, refThickness, minThickness, maxMeasurement,
            minMeasurement;
        std::int32_t nPoints = 0, nUserFields = 0;
        std::string userFields;
        std::vector<Point> points;
    };
    struct AScan {
        std::string name;
        double xRange = 0;
        std::int32_t inch = 0;
        std::vector<std::int32_t> samples;
        std::vector<double> markers;
    };
    struct AScanGroup {
        std::string name;
        std::vector<AScan> graphs;
    };
    struct BScan {
        std::string title;
        double duration = 0, scanLength = 0, yRange = 0;
        std::int32_t inch = 0;
        std::vector<double> thicknesses;
    };
    struct BScanGroup {
        std::string name;
        std::vector<BScan> graphs;
    };

    // Statuses of the calls.
    static constexpr std::int32_t OK = 0;
    static constexpr std::int32_t ERR_ORDER = -1;   // a call out of its order (no document, ...)
    static constexpr std::int32_t ERR_WRITE = -2;   // the file could not be written

    std::int32_t CreateDocument(const std::string &surveyTitle, const std::string &reportNumber);
    std::int32_t AddSurveyDetails(const std::string &title, const std::string &client,
                                  const std::string &location, const std::string &assetReference,
                                  const std::string &surveyCompany, const std::string &startDate,
                                  const std::string &endDate, const std::string &reportNumber,
                                  const std::string &extraText, const std::string &notes,
                                  std::int32_t nRecords);
    std::int32_t AddGroupDetails(const std::string &name, const std::string &title,
                                 const std::string &location, const std::string &surveyor,
                                 const std::string &extraText, const std::string &createTime,
                                 const std::string &gaugeName, const std::string &serialNumber,
                                 const std::string &gaugeId, std::int32_t inch,
                                 const std::string &recordTypeText, std::int32_t recordType,
                                 const std::string &gridTypeText, const std::string &dimensions,
                                 const std::string &refThickness, const std::string &minThickness,
                                 const std::string &maxMeasurement,
                                 const std::string &minMeasurement, std::int32_t nPoints,
                                 std::int32_t nUserFields, const std::string &userFields);
    // Adds a point to the last record.
    std::int32_t AddMeasurementPoint(Point point);
    std::int32_t CreateGraphSection();
    std::int32_t CreateNewAScanGroup(const std::string &recordName);
    // Adds a graph to the last A-scan group.
    std::int32_t AddAScanGraph(const std::string &pointName, double xRange, std::int32_t inch,
                               std::vector<std::int32_t> samples, std::vector<double> markers);
    std::int32_t CreateNewBScanGroup(const std::string &name);
    // Adds a graph to the last B-scan group.
    std::int32_t AddBScanGraph(const std::string &title, double duration, double scanLength,
                               double yRange, std::int32_t inch, std::vector<double> thicknesses);
    // Lays out the document and writes it to `path` through a temporary file, so a failed write
    // leaves any earlier file of that name as it was. `flags` is reserved (pass 1).
    std::int32_t GenerateFile(const std::string &path, std::int32_t flags);
    // Why the last GenerateFile failed ("No space left on device").
    const std::string &lastError() const { return lastError_; }

    // Told the box of each graph, in the painter's device coordinates, just before the graph is
    // drawn into it (drawn false) and once it is drawn (drawn true), so what a graph paints can be
    // measured against the room the layout gave it.
    using GraphWatch = std::function<void(const QRectF &box, bool drawn)>;

    // The page of the written file (A4 portrait inside 15 mm margins) and the resolution it is
    // drawn at. Render lays out onto whatever device it is given; these are what GenerateFile
    // gives it.
    static QPageLayout PageLayout();
    static constexpr int kResolution = 300;

    // Draws every page onto `painter`, whose device is one page; `newPage` starts the next page
    // and answers false when it cannot. Returns the number of pages drawn.
    int Render(QPainter &painter, const std::function<bool()> &newPage,
               const GraphWatch &watch = {}) const;

    // What was handed over, for the layout and for tests.
    bool hasDocument() const { return hasDocument_; }
    const std::string &documentTitle() const { return docTitle_; }
    const std::string &documentReportNumber() const { return docReportNumber_; }
    bool hasSurveyDetails() const { return hasSurvey_; }
    const SurveyDetails &surveyDetails() const { return survey_; }
    const std::vector<Group> &groups() const { return groups_; }
    bool hasGraphSection() const { return hasGraphSection_; }
    const std::vector<AScanGroup> &ascanGroups() const { return ascanGroups_; }
    const std::vector<BScanGroup> &bscanGroups() const { return bscanGroups_; }
    // The methods called, in order, by name.
    const std::vector<std::string> &calls() const { return calls_; }

private:
    bool hasDocument_ = false;
    bool hasSurvey_ = false;
    bool hasGraphSection_ = false;
    std::string docTitle_, docReportNumber_;
    std::string lastError_;
    SurveyDetails survey_;
    std::vector<Group> groups_;
    std::vector<AScanGroup> ascanGroups_;
    std::vector<BScanGroup> bscanGroups_;
    std::vector<std::string> calls_;
};
