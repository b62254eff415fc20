#include "workspace/SurveyEditors.h"

#include "data/StringUtils.h"
#include "data/TextStrings.h"
#include "data/convert.h"
#include "panels/SurveyPanelUI.h"
#include "platform/CalTime.h"
#include "platform/Dialogs.h"
#include "platform/Popups.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>

#include <cstdio>
#include <cstring>

namespace {

// The edit copies of the open dialog; each opening overwrites its own.
SurveyGroup gGroupCopy{};
SurveyMPoint gMPointCopy{};
int gMPointReadOnly = 0;
SurveyInfo gInfoCopy{};
std::function<int(char *, std::size_t)> gCommentPicker;

std::string fmt(const char *format, auto... args)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// "-" for a time that is not known (0), as for the other values the tables cannot give.
std::string date(std::uint32_t t)
{
    return t == platform::CALTIME_UNKNOWN ? std::string("-") : platform::CALTIME_Format(t, "%d-%b-%y %H:%M");
}

// A text field read up to its width, whatever its last byte holds.
std::string bounded(const char *field, std::size_t size) { return std::string(field, strnlen(field, size)); }

template <std::size_t N> QString fieldText(const char (&f)[N]) { return SURVEYEDIT_FieldText(f, N); }
template <std::size_t N> void setField(char (&f)[N], const QString &t) { SURVEYEDIT_SetField(f, N, t); }

// Reads a text input into its field, filters it and shows the result in the input.
template <std::size_t N>
void commitFiltered(EditorPanelUI &panel, int control, char (&field)[N], int (*filter)(char *, unsigned))
{
    setField(field, panel.text(control));
    filter(field, N);
    panel.setText(control, fieldText(field));
}

template <std::size_t N> void commitPrintable(EditorPanelUI &panel, int control, char (&field)[N])
{
    setField(field, panel.text(control));
    STRING_RemoveAndReplaceNonPrintableChars(field, N, 0);
    panel.setText(control, fieldText(field));
}

int runModal(EditorPanelUI &panel) { return platform::PLATFORM_ExecDialog(panel) == QDialog::Accepted ? 0 : 1; }

// Sets the reference or minimum of every point of the record.
void applyToPoints(SurveyGroupEditUI &panel, bool minimum)
{
    const double v = panel.value(minimum ? SurveyGroupEditUI::CTRL_MIN : SurveyGroupEditUI::CTRL_REF);
    const std::string text = fmt(minimum ? "Apply Min. value of %1.3f to all the Measurement Points?"
                                         : "Apply Ref. value of %1.3f to all the Measurement Points?",
                                 v);
    if (platform::ConfirmPopup("Record Properties", text) != 1) return;
    if (!gGroupCopy.mpoints) return;
    // The copy shares its point list with the survey, so the points change there at once:
    // the survey is then marked as changed, or the change could be lost without a question.
    for (SurveyMPoint &p : *gGroupCopy.mpoints) (minimum ? p.measurement.minThickness : p.measurement.refThickness) = v;
    if (!gGroupCopy.mpoints->empty() && SURVEY_Get()) SURVEY_SetNotSaved(1);
}

} // namespace

QString SURVEYEDIT_FieldText(const char *field, std::size_t size)
{
    return QString::fromLocal8Bit(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Bytes into a field, bounded and terminated.
static void setFieldBytes(char *field, std::size_t size, const QByteArray &bytes)
{
    if (size == 0) return;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), size - 1);
    // Never cut a multi-byte character in two.
    if (n < static_cast<std::size_t>(bytes.size()))
        while (n > 0 && (static_cast<unsigned char>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80) --n;
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), n);
}

void SURVEYEDIT_SetField(char *field, std::size_t size, const QString &text) { setFieldBytes(field, size, text.toLocal8Bit()); }

QString SURVEYEDIT_NotesText(const char *field, std::size_t size)
{
    QString s = SURVEYEDIT_FieldText(field, size);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

void SURVEYEDIT_SetNotes(char *field, std::size_t size, const QString &text)
{
    // The notes boxes count their limit in these same bytes, so nothing they show is cut here.
    setFieldBytes(field, size, EditorPanelUI::storedNotes(text));
}

void SURVEYEDIT_SetCommentPicker(std::function<int(char *out, std::size_t outSize)> picker) { gCommentPicker = std::move(picker); }

int SURVEYEDIT_AppendComment(char (&notes)[255], const char *picked)
{
    if (!picked) return 0;
    const int length = static_cast<int>(strnlen(notes, sizeof notes - 1));
    notes[length] = 0;
    const int room = 254 - length - 2;
    if (room <= 0) return 0;
    int added = 0;
    if (length > 0) {
        std::memcpy(notes + length, "\r\n", 2);
        added = 2;
    }
    const int take = static_cast<int>(strnlen(picked, static_cast<std::size_t>(room)));
    std::memcpy(notes + length + added, picked, static_cast<std::size_t>(take));
    added += take;
    notes[length + added] = 0;
    return added;
}

PropertyRows SurveyGroupEdit_PropertyRows(const SurveyGroup &g)
{
    SurveyGroupStats stats{};
    SURVEY_CalculateGroupStats(&g, &stats);
    const int p = CONVERT_UnitsToMeasurementPrecision(g.units);
    const char *units = TEXT_Get(apcTEXT_Units, g.units);
    auto label = [](const char (&l)[32], const char *fallback) {
        return l[0] ? bounded(l, sizeof l) : std::string(fallback);
    };
    PropertyRows rows = {
        {"Date", date(g.createTime)},
        {"Gauge Type", TEXT_Get(apcTEXT_GaugeTypeName, g.gaugeInfo.gaugeType)},
        {"Gauge ID", fmt("%d", g.gaugeInfo.gaugeId)},
        {"Serial No", fmt("%u", g.gaugeInfo.serialNumber)},
        {"Record Type", TEXT_Get(apcTEXT_RecordType, g.recordType)},
        {"Title", bounded(g.title, sizeof g.title)},
    };
    if (g.recordType == RECORD_TYPE_GRID2D) {
        rows.emplace_back("Grid Type", TEXT_Get(apcTEXT_GridType, g.gridType));
        rows.emplace_back("Dimensions", fmt("%d x %d (%s x %s) = %lld Total", g.dimension2, g.dimension1,
                                            label(g.axisLabel2, "Row").c_str(), label(g.axisLabel1, "Col").c_str(),
                                            static_cast<long long>(g.dimension1) * g.dimension2));
    } else if (g.recordType == RECORD_TYPE_MULTIPOINT) {
        rows.emplace_back("Dimensions",
                          fmt("%d x %d x %d (%s x %s x %s) = %lld Total", g.dimension2, g.dimension1, g.dimension3,
                              label(g.axisLabel2, "Lev").c_str(), label(g.axisLabel1, "Pos").c_str(),
                              label(g.axisLabel3, "Pnt").c_str(),
                              static_cast<long long>(g.dimension1) * g.dimension2 * g.dimension3));
    }
    const int total = g.mpoints ? static_cast<int>(g.mpoints->size()) : 0;
    const int fields = g.userFields ? static_cast<int>(g.userFields->size()) : 0;
    rows.emplace_back("Units", units);
    rows.emplace_back("Source", TEXT_Get(apcTEXT_LogSource, g.logSource));
    rows.emplace_back("Protection State", TEXT_Get(apcTEXT_GroupProtect, g.protect));
    rows.emplace_back("Number of Points", fmt("%d Measurements (%d in Total)", stats.nValid, total));
    rows.emplace_back("Minimum Thickness", fmt("%1.*f %s", p, stats.min, units));
    rows.emplace_back("Maximum Thickness", fmt("%1.*f %s", p, stats.max, units));
    rows.emplace_back("Mean Thickness", fmt("%1.*f %s", p, stats.mean, units));
    rows.emplace_back("Thickness Range", fmt("%1.*f %s", p, stats.range, units));
    rows.emplace_back("User Fields", fields == 0 ? std::string(pcTEXT_No) : fmt("%d %s", fields, fields == 1 ? "Field" : "Fields"));
    return rows;
}

PropertyRows SurveyMPointEdit_PropertyRows(const SurveyMPoint &pt)
{
    const Measurement &m = pt.measurement;
    std::string thickness = TEXT_Get(apcTEXT_ValueTypeShort, pt.valueType);
    if (pt.valueType == VALUE_TYPE_VALID) {
        ThicknessValueObj t;
        CONVERT_TimeToThicknessValueObj(m.echoTime, m.units, m.velocity, m.resolution, &t);
        thickness = fmt("%s %s", bounded(t.acText, sizeof t.acText).c_str(), TEXT_Get(apcTEXT_Units, m.units));
    }
    return {
        {"Point Type", TEXT_Get(apcTEXT_MPointType, pt.mpointType)},
        {"Source", TEXT_Get(apcTEXT_LogSource, pt.logSource)},
        {"Date", date(m.timeStamp)},
        {"Thickness", thickness},
        {"Units", TEXT_Get(apcTEXT_Units, m.units)},
        {"Measurement Mode", TEXT_Get(apcTEXT_MeasureMode, m.mode)},
        {"Resolution", TEXT_Get(apcTEXT_ResolutionMode, m.resolution)},
        {"Velocity", m.velocity == 0 ? std::string("-") : std::string(CONVERT_VelocityToString(m.velocity, m.units))},
        {"Layer Pass", TEXT_Get(apcTEXT_LayerpassOnOff, m.layerpassMode)},
        {"Temp. Comp.", m.tempComp == 0 ? std::string(pcTEXT_Non) : fmt("%d Celsius", m.tempComp)},
        {"Probe Type", bounded(m.probeCode, sizeof m.probeCode)},
        {"Has A-Scan", MEASUREMENT_SampleCount(m) != 0 ? pcTEXT_Yes : pcTEXT_No},
        {"Gain", fmt("%d dB", MEASUREMENT_GainDb(m))},
    };
}

static void fillTable(QTableWidget *table, const PropertyRows &rows)
{
    std::vector<std::pair<QString, QString>> q;
    for (const auto &[l, v] : rows) q.emplace_back(QString::fromLocal8Bit(l), QString::fromLocal8Bit(v));
    EditorPanelUI::fillTable(table, q);
}

// --- record properties ---------------------------------------------------------------------------

static void SurveyGroupEdit_PopulatePanel(SurveyGroupEditUI &panel)
{
    using UI = SurveyGroupEditUI;
    const SurveyGroup &g = gGroupCopy;
    panel.setText(UI::CTRL_NAME, fieldText(g.name));
    panel.setText(UI::CTRL_TITLE, fieldText(g.title));
    panel.setText(UI::CTRL_EXTRA_TEXT, fieldText(g.extraText));
    panel.setText(UI::CTRL_LOCATION, fieldText(g.location));
    panel.setText(UI::CTRL_SURVEYOR, fieldText(g.surveyor));
    panel.setText(UI::CTRL_NOTES, SURVEYEDIT_NotesText(g.comments, sizeof g.comments));
    panel.setValue(UI::CTRL_REF, g.refThickness);
    panel.setValue(UI::CTRL_MIN, g.minThickness);
    {
        // Filling is not an edit: the box reports only the user's changes.
        const QSignalBlocker block(panel.protectedBox);
        panel.setValue(UI::CTRL_PROTECTED, g.protect == GROUP_PROTECTED);
    }
    fillTable(panel.table, SurveyGroupEdit_PropertyRows(g));
}

int cbSurveyGroupControlls(SurveyGroupEditUI &panel, int control, int event)
{
    using UI = SurveyGroupEditUI;
    SurveyGroup &g = gGroupCopy;
    if (event == UI::EVENT_LOST_FOCUS) {
        if (control == UI::CTRL_NOTES) SURVEYEDIT_SetNotes(g.comments, sizeof g.comments, panel.text(control));
        return 0;
    }
    if (event != UI::EVENT_COMMIT) return 0;
    switch (control) {
    case UI::CTRL_NAME: commitFiltered(panel, control, g.name, STRING_RemoveNonFilenameChars); break;
    case UI::CTRL_TITLE: commitFiltered(panel, control, g.title, STRING_RemoveNonFilenameChars); break;
    case UI::CTRL_EXTRA_TEXT: commitFiltered(panel, control, g.extraText, STRING_RemoveNonFilenameChars); break;
    case UI::CTRL_LOCATION: commitFiltered(panel, control, g.location, STRING_RemoveNonFilenameChars); break;
    case UI::CTRL_SURVEYOR: commitFiltered(panel, control, g.surveyor, STRING_RemoveNonFilenameChars); break;
    case UI::CTRL_NOTES: SURVEYEDIT_SetNotes(g.comments, sizeof g.comments, panel.text(control)); break;
    case UI::CTRL_REF: g.refThickness = panel.value(control); break;
    case UI::CTRL_MIN: g.minThickness = panel.value(control); break;
    case UI::CTRL_PROTECTED:
        if (panel.value(control) != 0) g.protect = GROUP_PROTECTED;
        else g.protect = g.logSource == LOG_SOURCE_GAUGE ? GROUP_UPLOADED : GROUP_OPEN;
        break;
    case UI::CTRL_APPLY_MIN: applyToPoints(panel, true); break;
    case UI::CTRL_APPLY_REF: applyToPoints(panel, false); break;
    case UI::CTRL_OK:
        // What is still in an input the user never left counts as typed.
        for (int c : {UI::CTRL_NAME, UI::CTRL_TITLE, UI::CTRL_EXTRA_TEXT, UI::CTRL_LOCATION, UI::CTRL_SURVEYOR,
                      UI::CTRL_NOTES, UI::CTRL_REF, UI::CTRL_MIN})
            cbSurveyGroupControlls(panel, c, UI::EVENT_COMMIT);
        panel.done(QDialog::Accepted);
        break;
    case UI::CTRL_CANCEL: panel.done(QDialog::Rejected); break;
    default: break;
    }
    return 0;
}

int cbSurveyGroupPanel(SurveyGroupEditUI &panel, int event)
{
    if (event == EditorPanelUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int SurveyGroupEdit_DisplayPanel(SurveyGroup *record)
{
    if (!record) return 1;
    SurveyGroupEditUI panel(QApplication::activeWindow());
    gGroupCopy = *record;
    SurveyGroupEdit_PopulatePanel(panel);
    panel.controlCallback = [&panel](int control, int event) { cbSurveyGroupControlls(panel, control, event); };
    panel.panelCallback = [&panel](int event) { cbSurveyGroupPanel(panel, event); };
    if (runModal(panel) != 0) return 1;
    *record = gGroupCopy;
    return 0;
}

// --- measurement point ---------------------------------------------------------------------------

static void SurveyMPointEdit_PopulatePanel(SurveyMPointEditUI &panel)
{
    using UI = SurveyMPointEditUI;
    const SurveyMPoint &p = gMPointCopy;
    panel.setText(UI::CTRL_NAME, fieldText(p.name));
    panel.setText(UI::CTRL_NOTES, SURVEYEDIT_NotesText(p.notes, sizeof p.notes));
    panel.setValue(UI::CTRL_REF, p.measurement.refThickness);
    panel.setValue(UI::CTRL_MIN, p.measurement.minThickness);
    panel.control(UI::CTRL_NAME)->setToolTip(QStringLiteral("Name of the Measurement Point"));
    panel.control(UI::CTRL_NOTES)->setToolTip(QStringLiteral("Newline = CTRL + Enter."));
    panel.control(UI::CTRL_PICK_COMMENT)->setToolTip(QStringLiteral("Make a selection from the Comments List\nand add to the Notes."));
    const bool readOnly = gMPointReadOnly != 0;
    for (int c : {UI::CTRL_NAME, UI::CTRL_NOTES, UI::CTRL_REF, UI::CTRL_MIN}) panel.setReadOnly(c, readOnly);
    panel.setReadOnly(UI::CTRL_PICK_COMMENT, readOnly || !gCommentPicker);
    fillTable(panel.table, SurveyMPointEdit_PropertyRows(p));
}

int cbSurveyMPointControlls(SurveyMPointEditUI &panel, int control, int event)
{
    using UI = SurveyMPointEditUI;
    SurveyMPoint &p = gMPointCopy;
    if (event == UI::EVENT_LOST_FOCUS) {
        if (control == UI::CTRL_NOTES && !gMPointReadOnly) SURVEYEDIT_SetNotes(p.notes, sizeof p.notes, panel.text(control));
        return 0;
    }
    if (event != UI::EVENT_COMMIT) return 0;
    switch (control) {
    case UI::CTRL_NAME:
        if (!gMPointReadOnly) commitFiltered(panel, control, p.name, STRING_RemoveNonFilenameChars);
        break;
    case UI::CTRL_NOTES:
        if (!gMPointReadOnly) SURVEYEDIT_SetNotes(p.notes, sizeof p.notes, panel.text(control));
        break;
    case UI::CTRL_PICK_COMMENT: {
        if (gMPointReadOnly || !gCommentPicker) break;
        char picked[255] = {};
        if (gCommentPicker(picked, sizeof picked) != 0) break;
        picked[sizeof picked - 1] = 0;
        // The notes as they stand in the box, which the user may not have left yet.
        SURVEYEDIT_SetNotes(p.notes, sizeof p.notes, panel.text(UI::CTRL_NOTES));
        SURVEYEDIT_AppendComment(p.notes, picked);
        panel.setText(UI::CTRL_NOTES, SURVEYEDIT_NotesText(p.notes, sizeof p.notes));
        break;
    }
    case UI::CTRL_OK: panel.done(QDialog::Accepted); break;
    case UI::CTRL_CANCEL: panel.done(QDialog::Rejected); break;
    default: break;
    }
    return 0;
}

int cbSurveyMPointPanel(SurveyMPointEditUI &panel, int event)
{
    if (event == EditorPanelUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int SurveyMPointEdit_DisplayPanel(SurveyMPoint *point, int readOnly)
{
    using UI = SurveyMPointEditUI;
    if (!point) return 1;
    UI panel(QApplication::activeWindow());
    gMPointCopy = *point;
    gMPointReadOnly = readOnly;
    SurveyMPointEdit_PopulatePanel(panel);
    panel.controlCallback = [&panel](int control, int event) { cbSurveyMPointControlls(panel, control, event); };
    panel.panelCallback = [&panel](int event) { cbSurveyMPointPanel(panel, event); };
    if (runModal(panel) != 0 || gMPointReadOnly) return 1;
    // The last values of the inputs, the name through its filter.
    commitFiltered(panel, UI::CTRL_NAME, gMPointCopy.name, STRING_RemoveNonFilenameChars);
    SURVEYEDIT_SetNotes(gMPointCopy.notes, sizeof gMPointCopy.notes, panel.text(UI::CTRL_NOTES));
    gMPointCopy.measurement.refThickness = panel.value(UI::CTRL_REF);
    gMPointCopy.measurement.minThickness = panel.value(UI::CTRL_MIN);
    *point = gMPointCopy;
    return 0;
}

// --- survey information --------------------------------------------------------------------------

namespace {

struct InfoField {
    int control;
    char *(*get)(SurveyInfo &);
    std::size_t size;
    int filter;  // 0 printable, 1 date/time, 2 none
};

#define INFO_FIELD(ctrl, member, filter) \
    InfoField { ctrl, [](SurveyInfo &i) -> char * { return i.member; }, sizeof(SurveyInfo::member), filter }

const InfoField kInfoFields[] = {
    INFO_FIELD(SurveyInfoEditUI::CTRL_TITLE, title, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_CLIENT, client, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_LOCATION, location, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_ASSET_REFERENCE, assetReference, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_SURVEY_COMPANY, surveyCompany, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_EXTRA_TEXT, extraText, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_REPORT_NUMBER, reportNumber, 0),
    INFO_FIELD(SurveyInfoEditUI::CTRL_START_DATE, startDate, 1),
    INFO_FIELD(SurveyInfoEditUI::CTRL_END_DATE, endDate, 1),
    INFO_FIELD(SurveyInfoEditUI::CTRL_NOTES, notes, 2),
};
#undef INFO_FIELD

} // namespace

int cbSurveyInfoControlls(SurveyInfoEditUI &panel, int control, int event)
{
    using UI = SurveyInfoEditUI;
    if (event != UI::EVENT_COMMIT && !(event == UI::EVENT_LOST_FOCUS && control == UI::CTRL_NOTES)) return 0;
    if (control == UI::CTRL_OK) {
        for (const InfoField &f : kInfoFields) cbSurveyInfoControlls(panel, f.control, UI::EVENT_COMMIT);
        panel.done(QDialog::Accepted);
        return 0;
    }
    if (control == UI::CTRL_CANCEL) {
        panel.done(QDialog::Rejected);
        return 0;
    }
    for (const InfoField &f : kInfoFields) {
        if (f.control != control) continue;
        char *field = f.get(gInfoCopy);
        if (f.filter == 2) {
            SURVEYEDIT_SetNotes(field, f.size, panel.text(control));
            return 0;
        }
        SURVEYEDIT_SetField(field, f.size, panel.text(control));
        if (f.filter == 0) STRING_RemoveAndReplaceNonPrintableChars(field, static_cast<unsigned>(f.size), 0);
        else STRING_RemoveNonDateTimeChars(field, static_cast<unsigned>(f.size));
        panel.setText(control, SURVEYEDIT_FieldText(field, f.size));
    }
    return 0;
}

int cbSurveyInfoPanel(SurveyInfoEditUI &panel, int event)
{
    if (event == EditorPanelUI::EVENT_CLOSE) panel.done(QDialog::Rejected);
    return 0;
}

int SurveyInfoEdit_DisplayPanel(SurveyInfo *info)
{
    if (!info) return 1;
    SurveyInfoEditUI panel(QApplication::activeWindow());
    gInfoCopy = *info;
    for (const InfoField &f : kInfoFields) {
        const char *field = f.get(gInfoCopy);
        panel.setText(f.control, f.filter == 2 ? SURVEYEDIT_NotesText(field, f.size) : SURVEYEDIT_FieldText(field, f.size));
    }
    panel.controlCallback = [&panel](int control, int event) { cbSurveyInfoControlls(panel, control, event); };
    panel.panelCallback = [&panel](int event) { cbSurveyInfoPanel(panel, event); };
    if (runModal(panel) != 0) return 1;
    *info = gInfoCopy;
    return 0;
}
