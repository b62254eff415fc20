#include "reports/ReportPDF.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "platform/CalTime.h"
#include "platform/Popups.h"
#include "reports/PDFReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportOptionsPanel.h"
#include "reports/ReportProgressPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

namespace {

constexpr const char *kReportTitle = "Save PDF Report";
constexpr GaugeOptions kGaugeOptionAScanGraphs = 0x4000000;
constexpr std::size_t kUserFieldsTextMax = 4096;  // with its terminating zero
constexpr std::int32_t kBScanMinPoints = 100;
constexpr std::int32_t kBScanMaxPoints = 5000;

std::function<void(const PDFReport &)> gObserver;

// A fixed-width text field up to its first zero, never past its width.
template <std::size_t N> std::string field(const char (&f)[N]) { return std::string(f, strnlen(f, N)); }

std::string labelOr(const char (&label)[32], const char *fallback)
{
    std::string l = field(label);
    return l.empty() ? std::string(fallback) : l;
}

std::string number(long long v) { return std::to_string(v); }

std::string numberOrDash(long long v) { return v == 0 ? std::string("-") : number(v); }

std::string measurementText(double value, std::int32_t units)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%1.*f %s", CONVERT_UnitsToMeasurementPrecision(units), value,
                  TEXT_Get(apcTEXT_Units, units));
    return buf;
}

std::string refMinText(double value, std::int32_t units)
{
    return value == 0.0 ? std::string("-") : measurementText(value, units);
}

std::string dimensionsText(const SurveyGroup &g)
{
    char buf[256];
    if (g.recordType == RECORD_TYPE_GRID2D) {
        std::snprintf(buf, sizeof buf, "%d x %d (%s x %s) = %lld Total", g.dimension2, g.dimension1,
                      labelOr(g.axisLabel2, "Row").c_str(), labelOr(g.axisLabel1, "Col").c_str(),
                      static_cast<long long>(g.dimension2) * g.dimension1);
        return buf;
    }
    if (g.recordType == RECORD_TYPE_MULTIPOINT) {
        std::snprintf(buf, sizeof buf, "%d x %d x %d (%s x %s x %s) = %lld Total", g.dimension2,
                      g.dimension1, g.dimension3, labelOr(g.axisLabel2, "Lev").c_str(),
                      labelOr(g.axisLabel1, "Pos").c_str(), labelOr(g.axisLabel3, "Pnt").c_str(),
                      static_cast<long long>(g.dimension2) * g.dimension1 * g.dimension3);
        return buf;
    }
    return {};
}

// "name = value\n" per user field, whole fields only, within the text's limit.
std::string userFieldsText(const SurveyGroup &g)
{
    std::string out;
    if (!g.userFields) return out;
    for (const SurveyUserField &u : *g.userFields) {
        const std::string line = field(u.name) + " = " + field(u.value) + "\n";
        if (out.size() + line.size() >= kUserFieldsTextMax) break;
        out += line;
    }
    return out;
}

// "%d-%b-%y %H:%M" with English month names whatever the locale.
std::string dateMonthTime(platform::CalTime t)
{
    static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (!platform::CALTIME_ToLocal(t, tm)) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%s-%02d %02d:%02d", tm.tm_mday, kMonths[(tm.tm_mon % 12 + 12) % 12],
                  tm.tm_year % 100, tm.tm_hour, tm.tm_min);
    return buf;
}

void addGroupDetails(PDFReport &r, const SurveyGroup &g)
{
    SurveyGroupStats stats{};
    SURVEY_CalculateGroupStats(&g, &stats);
    const std::size_t nPoints = g.mpoints ? g.mpoints->size() : 0;
    const std::size_t nFields = g.userFields ? g.userFields->size() : 0;
    r.AddGroupDetails(field(g.name), field(g.title), field(g.location), field(g.surveyor),
                      field(g.extraText), platform::CALTIME_Format(g.createTime, "%d/%m/%y %H:%M"),
                      TEXT_Get(apcTEXT_GaugeTypeName, g.gaugeInfo.gaugeType),
                      numberOrDash(g.gaugeInfo.serialNumber), numberOrDash(g.gaugeInfo.gaugeId),
                      g.units == UNITS_IMPERIAL ? 1 : 0, TEXT_Get(apcTEXT_RecordType, g.recordType),
                      g.recordType, TEXT_Get(apcTEXT_GridTypeLong, g.gridType), dimensionsText(g),
                      refMinText(g.refThickness, g.units), refMinText(g.minThickness, g.units),
                      measurementText(stats.max, g.units), measurementText(stats.min, g.units),
                      static_cast<std::int32_t>(nPoints), static_cast<std::int32_t>(nFields),
                      userFieldsText(g));
}

void addMeasurementPoint(PDFReport &r, const SurveyMPoint &p)
{
    const Measurement &m = p.measurement;
    ThicknessValueObj tv;
    CONVERT_MeasurementToThicknessValueObj(&m, &tv);
    PDFReport::Point pt;
    pt.name = field(p.name);
    pt.notes = field(p.notes);
    pt.logSource = p.logSource;
    pt.valueType = p.valueType;
    pt.pointType = p.mpointType;
    pt.gaugeFlag = p.gaugeFlag;
    pt.pointIndex = p.pointIndex;
    pt.axis2Index = p.axis2Index;
    pt.axis1Index = p.axis1Index;
    pt.radialIndex = p.radialIndex;
    pt.inch = m.units == UNITS_IMPERIAL ? 1 : 0;
    pt.hasAScan = m.nSamples > 0 ? 1 : 0;
    pt.layerpassOn = m.layerpassMode == 1 ? 1 : 0;
    pt.probeCode = field(m.probeCode);
    pt.mode = TEXT_Get(apcTEXT_MeasureModeShort, m.mode);
    pt.resolution = TEXT_Get(apcTEXT_ResolutionMode, m.resolution);
    pt.velocity = CONVERT_VelocityToString(m.velocity, m.units);
    pt.thickness = field(tv.acText);
    pt.refThickness = CONVERT_RefMinRealToString(m.refThickness, m.units);
    pt.minThickness = CONVERT_RefMinRealToString(m.minThickness, m.units);
    pt.tempComp = CONVERT_TempCompToString(m.tempComp);
    pt.time = m.timeStamp == platform::CALTIME_UNKNOWN ? std::string("-")
                                                       : platform::CALTIME_Format(m.timeStamp, "%H:%M");
    r.AddMeasurementPoint(std::move(pt));
}

void addAScanGraph(PDFReport &r, const SurveyMPoint &p)
{
    const Measurement &m = p.measurement;
    // A count beyond the sample array is a damaged reading: draw what the array holds.
    const std::size_t n = MEASUREMENT_SampleCount(m);
    std::vector<std::int32_t> samples(m.samples, m.samples + n);
    std::vector<double> markers;
    for (const EchoMarker &mk : m.markers) markers.push_back(CONVERT_TimensToThicknessValueDbl(mk.time, &m));
    r.AddAScanGraph(field(p.name), CONVERT_TimensToThicknessValueDbl(m.ascanSpan, &m),
                    m.units == UNITS_IMPERIAL ? 1 : 0, std::move(samples), std::move(markers));
}

void addBScanGraph(PDFReport &r, const SurveyBScan &b)
{
    ThicknessValueObj tv;
    CONVERT_TimeToThicknessValueObj(b.minThicknessTime, b.units, b.velocity, RESOLUTION_MED, &tv);
    char title[512];
    std::snprintf(title, sizeof title, "[%s.%u] %s : %d Points, Units %s, %s Probe, %s Mode, Minimum %s, Date %s",
                  TEXT_Get(apcTEXT_GaugeType, b.gaugeInfo.gaugeType), b.gaugeInfo.serialNumber,
                  field(b.name).c_str(), b.nPoints, TEXT_Get(apcTEXT_Units, b.units),
                  field(b.probeName).c_str(), TEXT_Get(apcTEXT_MeasureModeShort, b.mode),
                  field(tv.acText).c_str(), dateMonthTime(b.createTime).c_str());
    // The stored count may claim more readings than the list holds: use those present.
    std::vector<double> thicknesses;
    const std::size_t held = b.points ? b.points->size() : 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(b.nPoints, 0)), held);
    thicknesses.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Measurement &m = (*b.points)[i];
        thicknesses.push_back(CONVERT_TimensToThicknessValueDbl(m.echoTime, &m));
    }
    r.AddBScanGraph(title, b.scanTime / 1000.0, b.scanLength, b.rangeThickness,
                    b.units == UNITS_IMPERIAL ? 1 : 0, std::move(thicknesses));
}

} // namespace

std::string REPORTPDF_MakeDefaultFileSpec(const Survey &survey)
{
    const std::string filename = field(survey.info.filename);
    if (filename.size() <= 5) return "*.pdf";
    return filename.substr(0, filename.size() - 4) + platform::CALTIME_FormatNow("_%d%m%y_%H%M") + ".pdf";
}

void REPORTPDF_SetReportObserver(std::function<void(const PDFReport &)> observer) { gObserver = std::move(observer); }

int REPORTPDF_GenerateReport(const Survey *survey)
{
    if (!survey) return TSR_ERR_NONE;
    std::uint8_t choices = 0;
    if (ReportOptions_GetPDFReportChoices(&choices) != TSR_ERR_NONE) return TSR_ERR_FAILED;
    const bool ascans = (choices & PDFREPORT_CHOICE_ASCAN_GRAPHS) != 0;
    const bool bscans = (choices & PDFREPORT_CHOICE_BSCAN_GRAPHS) != 0;

    const std::size_t nRecords = survey->groups.size();
    const std::size_t nBScans = survey->bscans.size();
    if (nRecords == 0 && !bscans) {
        platform::MessagePopup(kReportTitle, "There are no Records in the Survey.\rReport cancelled.");
        return TSR_ERR_NO_RECORDS;
    }
    if (nRecords == 0 && nBScans == 0) {
        platform::MessagePopup(kReportTitle, "There are no Records or B-Scans in the Survey.\rReport cancelled.");
        return TSR_ERR_NO_RECORDS;
    }

    const std::string path = reportfiles::ChooseSaveFile(kReportTitle, "pdf", REPORTPDF_MakeDefaultFileSpec(*survey));
    if (path.empty()) return TSR_ERR_NONE;

    ReportProgress_DisplayPanel();
    ReportProgress_SetMaximum(SURVEY_GetTotalMPointsInSurvey(survey));
    ReportProgress_UpdateProgress(0, "Creating Report");

    // One writer per report, released when the report ends.
    const auto report = std::make_unique<PDFReport>();
    PDFReport &r = *report;
    const SurveyInfo &info = survey->info;
    r.CreateDocument(field(info.title), field(info.reportNumber));

    ReportProgress_UpdateProgress(0, "Adding Survey Info");
    r.AddSurveyDetails(field(info.title), field(info.client), field(info.location),
                       field(info.assetReference), field(info.surveyCompany), field(info.startDate),
                       field(info.endDate), field(info.reportNumber), field(info.extraText),
                       field(info.notes), static_cast<std::int32_t>(nRecords));

    // A press of Cancel is seen at the start of the next item, which still completes.
    std::int32_t cancelled = 0;
    for (std::size_t i = 0; i < nRecords && !cancelled; ++i) {
        cancelled = ReportProgress_GetUserCancelled();
        const SurveyGroup g = survey->groups[i];
        addGroupDetails(r, g);
        const std::size_t nPoints = g.mpoints ? g.mpoints->size() : 0;
        for (std::size_t j = 0; j < nPoints && !cancelled; ++j) {
            cancelled = ReportProgress_GetUserCancelled();
            const SurveyMPoint p = (*g.mpoints)[j];
            addMeasurementPoint(r, p);
            ReportProgress_UpdateProgress(1, "Adding Measurements");
        }
    }

    ReportProgress_UpdateProgress(0, "Formatting");
    r.CreateGraphSection();

    if (!cancelled && ascans) {
        ReportProgress_UpdateProgress(0, "Adding A-Scan Graphs");
        for (std::size_t i = 0; i < nRecords && !cancelled; ++i) {
            cancelled = ReportProgress_GetUserCancelled();
            const SurveyGroup g = survey->groups[i];
            GaugeOptions options = 0;
            APPSETTINGS_SetGaugeOptions(g.gaugeInfo.gaugeType, &options);
            const std::size_t nPoints = g.mpoints ? g.mpoints->size() : 0;
            if (!(options & kGaugeOptionAScanGraphs) || nPoints == 0) continue;
            r.CreateNewAScanGroup(field(g.name));
            for (std::size_t j = 0; j < nPoints; ++j) addAScanGraph(r, (*g.mpoints)[j]);
        }
    }

    if (!cancelled && bscans && nBScans > 0) {
        ReportProgress_UpdateProgress(0, "Adding B-Scan Graphs");
        r.CreateNewBScanGroup("");
        for (std::size_t i = 0; i < nBScans && !cancelled; ++i) {
            cancelled = ReportProgress_GetUserCancelled();
            const SurveyBScan b = survey->bscans[i];
            if (b.nPoints < kBScanMinPoints || b.nPoints > kBScanMaxPoints) {
                LogPrintf("REPORTPDF_GenerateReport : Err B-Scan %d points", b.nPoints);
                continue;
            }
            addBScanGraph(r, b);
        }
    }

    if (!cancelled) {
        ReportProgress_UpdateProgress(0, "Creating PDF File");
        if (r.GenerateFile(path, 1) != PDFReport::OK) {
            // Tell the user: a report that silently leaves no file looks like success.
            LogPrintf("REPORTPDF_GenerateReport : Err writing %s (%s)", path.c_str(), r.lastError().c_str());
            ReportProgress_RemovePanel();
            if (gObserver) gObserver(r);
            platform::MessagePopup(kReportTitle, "Error Creating PDF File\r" + path + "\r(" + r.lastError() + ")");
            return TSR_ERR_NONE;
        }
    }
    ReportProgress_RemovePanel();
    if (gObserver) gObserver(r);
    return TSR_ERR_NONE;
}
